/*
 * Lays out the system information pages as plain text from values the caller has already
 * collected. Each page function appends labels and values line by line to one string and returns
 * it, keeping no state between calls. Labels go through tr, while most values are put in as given,
 * so a value's own line ends and spaces shape the page. A trailing space in a label is part of the
 * text handed to tr, so changing it changes what is looked up.
 */
#include "core/sysinfo/pages.h"

#include "core/sysinfo/network.h"
#include "core/sysinfo/texts.h"
#include "core/sysinfo/words.h"
#include "core/text.h"

namespace kiv::sysinfo {
namespace {

// The search resumes where the piece was cut out and does not step back, so text that joins up
// across the cut stays: "ab" taken from "aabb" leaves "ab". An empty `what` would loop for ever.
std::string remove_all(std::string s, std::string_view what) {
    size_t pos = 0;
    while ((pos = s.find(what, pos)) != std::string::npos) s.erase(pos, what.size());
    return s;
}

}  // namespace

const char* const kSupportForum = "https://forum.example.org";
const char* const kSupportSite = "https://support.example.net";

std::string team_page(const Translate& tr) {
    std::string page;
    // Label and address go to tr as one text, so a new address also changes the text to be
    // translated.
    page += tr(std::string("TarnE2 support: ") + kSupportForum) + "\n";
    page += tr(std::string("TarnE2 support: ") + kSupportSite) + "\n";
    return page;
}

std::string install_date_text(const std::string& flash_date) {
    if (flash_date.empty()) return flash_date;
    const auto parts = text::split(flash_date, '-');
    // Only the lengths of the three parts are checked, not that they are digits: "2024-03-09"
    // becomes "09.03.2024", and a text of another shape is returned as it came.
    if (parts.size() == 3 && text::length(parts[0]) == 4 && text::length(parts[1]) == 2 &&
        text::length(parts[2]) == 2)
        return parts[2] + "." + parts[1] + "." + parts[0];
    return flash_date;
}

std::string summary_page(const SummaryInputs& in, const Translate& tr) {
    std::string page;
    page += tr("Free memory: ") + in.free_memory + "\n";
    page += tr("IP address: ");
    for (const auto& [name, address] : in.addresses) page += "\t" + name + ": " + address + "\n";
    page += tr("Operating system: ") + in.os + " (kernel " + in.kernel + ") \n";
    page += "\n";
    page += tr("Installed: ") + install_date_text(in.flash_date) + "\n";
    page += "\n";
    page += tr("System uptime: ") + in.uptime + "\n";
    // This text has no label and brings its own wording; the line end after it closes its last
    // line, or leaves a blank line when it is empty.
    page += in.restarts;
    page += "\n";
    const std::string size = std::to_string(in.width) + "x" + std::to_string(in.height) + "px";
    // skin_version is called for these skins alone, so for others its cost and its result play no
    // part.
    if (in.skin.find("Corvel") != std::string::npos)
        page += tr("Default skin: ") + in.skin + " - v." + in.skin_version() + " - " + size;
    else
        page += tr("Default skin: ") + in.skin + " - " + size;
    // The skin is given with its file name, so "Corvel/skin.xml" is shown as "Corvel". The removal
    // covers the whole page, not just the skin line.
    return remove_all(std::move(page), "/skin.xml");
}

std::string network_page(const std::vector<AdapterLines>& adapters, const Translate& tr) {
    // No adapters at all is what counts as a disabled link; otherwise "Connected" stands once,
    // above the blocks of the adapters.
    if (adapters.empty()) return tr("Link: ") + tr("Disabled") + "\n";
    std::string page = tr("Link: ") + tr("Connected") + "\n";
    for (const auto& a : adapters) {
        // The interface name is turned into its display name here, but chipset and speed are
        // printed as given: driver_display_name and link_speed_text have to be applied before the
        // call.
        page += tr("Interface: ") + adapter_display_name(a.name) + "\n";
        page += tr("MAC address: ") + a.mac + "\n";
        page += "\n";
        page += tr("IP address: ") + a.ip + "\n";
        page += tr("Gateway: ") + a.gateway + "\n";
        page += tr("Subnet mask: ") + a.netmask + "\n";
        page += tr("Using DHCP: ") + a.dhcp + "\n";
        page += "\n";
        page += tr("Chipset: ") + a.chipset + "\n";
        page += tr("Link speed: ") + a.speed + "\n";
    }
    return page;
}

std::string storage_page(const std::string& root_device, const std::optional<Sizes>& flash,
                         const std::vector<ExternalDisk>& disks, const Translate& tr) {
    // Shared by the flash line and the disk lines, so both read alike. These words do not pass
    // through tr, unlike the headings.
    auto sizes = [](const std::optional<Sizes>& s) {
        return s ? "Total: " + s->total + " - Free: " + s->free : std::string("No Info");
    };
    std::string page = tr("Intern: ") + "\n";
    page += "Flash (" + root_device + ") - " + sizes(flash) + "\n\n";
    page += tr("Extern: ") + "\n";
    for (const auto& d : disks) page += d.mount_point + " (" + d.device + ") - " + sizes(d.sizes) + "\n";
    return page;
}

std::string nims_page(const std::vector<TunerSlot>& slots, const std::string& hw_type, const std::string& fallback,
                      const Translate& tr) {
    std::string page;
    for (const auto& s : slots) page += s.slot_name + ": " + s.nim_name + " (" + s.type + ")\n";
    page += "\n";
    // The type is shown only when it is known and differs from the fallback; otherwise an empty
    // line takes its place, so the page keeps its number of lines.
    if (!hw_type.empty() && hw_type != fallback)
        page += tr("HW Type: ") + hw_type + "\n";
    else
        page += "\n";
    return page;
}

std::string hardware_page(const HardwareInputs& in, const Translate& tr) {
    std::string page;
    page += tr("Box: ") + in.brand + " " + in.name + "\n";
    if (in.processor_only)
        page += tr("CPU: ") + in.processor + "\n";
    else
        page += tr("CPU: ") + in.processor + " - " + in.cores + " x " + in.cpu_speed + "\n";
    if (in.chipset) page += tr("Chipset: ") + *in.chipset;  // the entry's own line end, if any
    page += tr("Arch: ") + std::string(strip(in.arch)) + "\n";
    // Either way one blank line separates this block from the temperatures: the serial brings it
    // along, and without a serial it is added alone.
    if (in.serial)
        page += tr("HW Serial: ") + *in.serial + "\n\n";
    else
        page += "\n";
    std::string temperature = in.temperature;
    // "45 C" is shown as "45C".
    temperature = remove_all(std::move(temperature), " ");
    page += tr("CPU Temperature: ") + temperature + "\n";
    page += tr("System Temperature: ") + in.system_temperature + "\n";
    // The parentheses are needed, since + binds tighter than ?:. The default "0" carries its own
    // line end, so two blank lines follow it, where a value without one is followed by a single
    // blank line.
    page += tr("HDD Temperature: ") + (in.hdd_temperature.empty() ? std::string("0\n") : in.hdd_temperature) + "\n\n";
    page += tr("Total memory: ") + in.ram_total + "\n";
    page += tr("Free memory: ") + in.ram_free + "\n";
    return page;
}

std::string software_page(const SoftwareInputs& in, const Translate& tr) {
    std::string page;
    page += tr("Enigma2: ") + in.distro + "\n";
    page += tr("Version: ") + in.version + " - build " + in.build + " / " + tr("Type: ") + in.type + "\n";
    page += tr("Build date: ") + in.build_date + "\n";
    page += tr("OE: ") + in.oe + "\n";
    page += tr("Kernel: ") + in.kernel + "\n";
    page += tr("Driver date: ") + in.driver_date + "\n";
    page += "\n";
    page += tr("Python: ") + in.python + "\n";
    // GStreamer keeps its line even when its version is missing, while the entries below, from
    // FFmpeg to WebIf, lose theirs when empty.
    page += tr("GStreamer: ") + (in.gstreamer ? gstreamer_text(*in.gstreamer) : std::string("No Info")) + "\n";
    if (!in.ffmpeg.empty()) page += tr("FFmpeg: ") + in.ffmpeg + "\n";
    if (!in.openssl.empty()) page += tr("OpenSSL: ") + in.openssl + "\n";
    if (!in.gcc.empty()) page += tr("GCC: ") + in.gcc + "\n";
    if (!in.glibc.empty()) page += tr("Glibc: ") + in.glibc + "\n";
    // The blank line before the flash folder belongs to this entry and goes with it when there is
    // no web interface text.
    if (!in.webif.empty()) page += tr("WebIf: ") + in.webif + "\n\n";
    page += tr("Flash folder: ") + in.folder + "\n";
    page += tr("Image arch: ") + in.arch + "\n";
    return page;
}

}  // namespace kiv::sysinfo
