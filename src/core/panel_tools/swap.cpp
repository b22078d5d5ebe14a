/*
 * Decides what may be done with a swap file and builds the shell lines for it; the code itself
 * runs no command and reads no file. The text of the mount table and of the swaps table becomes
 * Place and Area values, find_swap_file picks the area to manage, and take_over derives the
 * starting location and size from it. decide_save answers whether a save may go on, and
 * space_suffices, enable_line and disable_line serve the steps after it. outcome finally judges a
 * run by the size it is given for the swap file.
 */
#include "core/panel_tools/swap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/mounts.h"
#include "core/shell.h"
#include "core/text.h"

namespace kiv::panel_tools::swap {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// As Python's int() of a field: optional sign, digits.
std::optional<long long> integer(std::string_view s) {
    // std::from_chars accepts a minus sign but no plus, so the plus is taken off first.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole field: "12kB" is refused rather than read as 12.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string without_slash(std::string_view place) {
    if (!place.empty() && place.back() == '/') place.remove_suffix(1);
    return std::string(place);
}

using kiv::shell::quote;

}  // namespace

const std::vector<Place>& known_places() {
    static const std::vector<Place> table = {
        {"/media/cf/", "COMPACT FLASH"}, {"/media/usb/", "USB"},   {"/media/hdd/", "HDD"},
        {"/media/usb1/", "USB1"},        {"/media/usb2/", "USB2"}, {"/media/usb3/", "USB3"},
        {"/media/mmc1/", "MMC"},
    };
    return table;
}

std::vector<Place> offered_places(std::string_view mount_table) {
    std::vector<Place> out;
    for (const auto& m : kiv::mounts::parse(mount_table)) {
        if (!kiv::mounts::on_local_block_device(m)) continue;
        for (const auto& p : known_places()) {
            // Known places end in a slash and are compared with the mount point without it. A
            // place mounted twice is listed once, and the order is that of the mount table.
            if (m.mount_point == without_slash(p.value) && !is_offered(out, p.value)) out.push_back(p);
        }
    }
    return out;
}

bool is_offered(const std::vector<Place>& places, std::string_view place) {
    return std::any_of(places.begin(), places.end(), [&](const Place& p) { return p.value == place; });
}

// The size is the third field, in kB. Paths are decoded before they are split, and the folder
// keeps its final slash so that it can equal a Place value: "/media/hdd/swapfile" gives
// "/media/hdd/".
std::vector<Area> active_areas(std::string_view swaps_table) {
    std::vector<Area> out;
    for (std::string_view line : text::Lines(swaps_table)) {
        const auto parts = fields(line);
        if (parts.size() < 4) continue;
        const auto size = integer(parts[2]);
        if (!size) continue;  // the header, or a line that cannot be read
        const std::string path = kiv::mounts::decode_escapes(parts[0]);
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) continue;
        out.push_back(Area{path, std::string(parts[1]), *size, path.substr(0, slash) + "/"});
    }
    return out;
}

// The file named in the first line of the marker wins over any other. Only when none matches does
// a second pass take the first swap file lying directly in an offered place; partitions are never
// chosen.
std::optional<Area> find_swap_file(const std::vector<Area>& areas, std::string_view marker,
                                   const std::vector<Place>& places) {
    const std::string_view named = text::trim(marker.substr(0, marker.find('\n')));
    for (const Area& a : areas)
        if (a.type == "file" && !named.empty() && a.path == named) return a;
    for (const Area& a : areas)
        if (a.type == "file" && is_offered(places, a.folder)) return a;
    return std::nullopt;
}

std::optional<Area> listed(const std::vector<Area>& areas, std::string_view path) {
    for (const Area& a : areas)
        if (a.path == path) return a;
    return std::nullopt;
}

// Sizes in kB, each a multiple of 1024, so the division to MB in enable_line loses nothing.
const std::vector<SizeChoice>& size_choices() {
    static const std::vector<SizeChoice> table = {
        {8192, "8 MB"},      {16384, "16 MB"},     {32768, "32 MB"},     {65536, "64 MB"},      {131072, "128 MB"},
        {262144, "256 MB"}, {524288, "512 MB"}, {1048576, "1024 MB"}, {2097152, "2048 MB"},
    };
    return table;
}

// An active area is reported slightly smaller than its file because the swap header takes a page:
// 262140 becomes 262144 again. The strict comparison lets the smaller size win a tie, so 12288
// gives 8192.
long long nearest_size(long long kb) {
    long long best = size_choices().front().kb;
    auto distance = [kb](long long c) { return c > kb ? c - kb : kb - c; };
    auto consider = [&](long long c) {
        if (distance(c) < distance(best)) best = c;
    };
    for (const auto& c : size_choices()) consider(c.kb);
    // One more candidate that the table does not offer; sizes above 17825792, the midpoint to
    // 2097152, go here instead of down to the largest choice.
    consider(33554432);
    return best;
}

// An active area overrides the stored size, and the stored location too if its folder is offered.
// The caller must pass at least one place when the location may not be offered, as front() needs
// an element.
Loaded take_over(const std::vector<Place>& places, const std::optional<Area>& area, const std::string& loc,
                 long long size) {
    Loaded out{area.has_value(), loc, size};
    if (area) {
        out.size = nearest_size(area->size_kb);
        if (is_offered(places, area->folder)) out.loc = area->folder;
    } else if (out.size == 0) {
        out.size = kDefaultSizeKb;
    }
    if (!is_offered(places, out.loc)) out.loc = places.front().value;
    return out;
}

// The order decides which answer is given when several apply. The place is checked only for
// enabling, so an active area whose place is gone can still be disabled.
SaveStep decide_save(const SaveRequest& r) {
    if (r.working) return SaveStep::Busy;
    if (!r.want_active && !r.active_in_system) return SaveStep::AlreadyDisabled;
    if (r.want_active && r.active_in_system && r.unchanged) return SaveStep::NoChanges;
    if (r.want_active && !r.place_offered) return SaveStep::NoPlace;
    return r.want_active ? SaveStep::CheckSpace : SaveStep::Apply;
}

// Keeps 10240 kB free beyond the file: a request of 262144 needs at least 272384 free.
bool space_suffices(long long request_kb, double free_kb) {
    return !(static_cast<double>(request_kb) > free_kb - 10240);
}

// Fills the first "%d" with the free and the second with the requested MB, both rounded down for
// positive sizes; a further "%d" stays as it is, and "%%" becomes one percent sign.
std::string space_message(std::string_view tmpl, double free_kb, long long request_kb) {
    const long long values[2] = {static_cast<long long>(std::trunc(free_kb / 1024)),
                                 static_cast<long long>(std::trunc(static_cast<double>(request_kb) / 1024))};
    std::string out;
    int used = 0;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '%' && i + 1 < tmpl.size()) {
            if (tmpl[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (tmpl[i + 1] == 'd' && used < 2) {
                out += std::to_string(values[used++]);
                ++i;
                continue;
            }
        }
        out += tmpl[i];
    }
    return out;
}

// The old area is switched off before dd overwrites its file. The marker is removed early and
// written only after swapon succeeded, so a failed run leaves none; it holds file_box, while the
// commands work on file.
std::string enable_line(const std::string& file_box, const std::string& file, const std::string& marker,
                        long long size_kb, bool file_active, const std::optional<std::string>& previous) {
    const std::string mb = std::to_string(size_kb / 1024);
    const std::string f = quote(file);
    const std::string m = quote(marker);
    std::string line = "swapoff -- " + f + " > /dev/null 2>&1";
    // The braces run in the same shell, so exit ends the whole line before anything is deleted or
    // overwritten. For a file not in use, a failing swapoff is expected and ignored.
    if (file_active) line += " || { echo 'The swap file is in use and cannot be switched off.' ; exit 1 ; }";
    line += " ; ";
    if (previous) line += "swapoff -- " + quote(*previous) + " > /dev/null 2>&1 ; ";
    return line + "rm -f -- " + m +
           " ; echo 'Step 1/3: Creating " + mb + " MB file...'" +
           " ; echo '(This may take some time depending on device speed and SWAP file size)'" +
           " && dd if=/dev/zero of=" + f + " bs=1M count=" + mb +
           " && chmod 600 -- " + f +
           " && echo '' && echo 'Step 2/3: Formatting file as SWAP...'" +
           " && mkswap -- " + f +
           " && echo '' && echo 'Step 3/3: Activating swap...'" +
           " && swapon -- " + f +
           " && [ $? -eq 0 ] && printf '%s\\n' " + quote(file_box) + " > " + m +
           " && echo '' && sync && echo '--- FINISHED SUCCESSFULLY ---'";
}

// The file is deleted only if swapoff succeeded, whereas the marker is removed either way because
// of the semicolon before it.
std::string disable_line(const std::string& area, const std::string& marker) {
    const std::string a = quote(area);
    return "echo 'Stopping swap...' ; swapoff -- " + a + " > /dev/null 2>&1" +
           " && echo '' && echo 'Deleting file...' && rm -f -- " + a + " ; rm -f -- " + quote(marker) +
           " && echo '' && sync && echo '--- SWAP REMOVED ---'";
}

// Success is read from the state after the run, not from an exit code: a size still present after
// disabling means that the area stayed active. request_kb must be a value nearest_size can return,
// or no size would match it.
Outcome outcome(bool aborted, bool enable_asked, std::optional<long long> file_kb, long long request_kb) {
    if (aborted) return Outcome::Aborted;
    if (!enable_asked) return file_kb ? Outcome::NotDeactivated : Outcome::Deactivated;
    if (!file_kb) return Outcome::NotActivated;
    // the old file of a resize stays active when it could not be switched off
    return nearest_size(*file_kb) == request_kb ? Outcome::Activated : Outcome::NotResized;
}

}  // namespace kiv::panel_tools::swap
