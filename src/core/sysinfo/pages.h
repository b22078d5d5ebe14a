// The texts of the information pages, built from what the host and the box's files answered.
// Labels go through the translation function; separators and values do not.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::sysinfo {

using Translate = std::function<std::string(std::string_view)>;

// ---------------------------------------------------------------- team

// Our two support addresses: the forum first, the web site after it.
extern const char* const kSupportForum;
extern const char* const kSupportSite;
std::string team_page(const Translate& tr);

// ---------------------------------------------------------------- summary

// "2024-05-17" -> "17.05.2024"; any other form stays as the host gave it.
std::string install_date_text(const std::string& flash_date);

struct SummaryInputs {
    std::string free_memory;
    std::vector<std::pair<std::string, std::string>> addresses;  // (interface, address)
    std::string os, kernel, flash_date, uptime;
    std::string restarts;  // the restart line, already formatted with the count
    std::string skin;      // the primary skin setting ("Corvel/skin.xml")
    std::function<std::string()> skin_version;  // asked only for a Corvel skin
    long long width, height;
};
std::string summary_page(const SummaryInputs& in, const Translate& tr);

// ---------------------------------------------------------------- network

struct AdapterLines {
    std::string name;  // as the host names it; the page shows its display name
    std::string mac, ip, gateway, netmask, dhcp, chipset, speed;
};
std::string network_page(const std::vector<AdapterLines>& adapters, const Translate& tr);

// ---------------------------------------------------------------- storage and tuners

struct Sizes {
    std::string total, free;
};
struct ExternalDisk {
    std::string mount_point, device;
    std::optional<Sizes> sizes;  // nullopt: the usage could not be read
};
std::string storage_page(const std::string& root_device, const std::optional<Sizes>& flash,
                         const std::vector<ExternalDisk>& disks, const Translate& tr);

struct TunerSlot {
    std::string slot_name, nim_name, type;
};
// `hw_type` is the configuration's translated name; `fallback` the translated "Unknown".
std::string nims_page(const std::vector<TunerSlot>& slots, const std::string& hw_type, const std::string& fallback,
                      const Translate& tr);

// ---------------------------------------------------------------- hardware and software

struct HardwareInputs {
    std::string brand, name, processor, cpu_speed, cores;
    std::optional<std::string> chipset;  // the chipset entry's whole text, when it exists
    std::string arch;
    std::optional<std::string> serial;  // nullopt: the host has no serial
    std::string temperature;            // the processor record's fourth item
    std::string system_temperature, hdd_temperature, ram_total, ram_free;
    bool processor_only = false;  // the host gave the whole processor record as one text
};
std::string hardware_page(const HardwareInputs& in, const Translate& tr);

struct SoftwareInputs {
    std::string distro, version, build, type, build_date, oe, kernel, driver_date, python;
    std::optional<std::string> gstreamer;  // nullopt: the host could not tell
    std::string ffmpeg, openssl, gcc, glibc, webif;  // "" leaves the line out
    std::string folder, arch;
};
std::string software_page(const SoftwareInputs& in, const Translate& tr);

}  // namespace kiv::sysinfo
