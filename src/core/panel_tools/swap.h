// The swap-file manager's rules: the storage places a swap file may go to, the swap areas the
// kernel lists, the size choices, what a save does, the two shell lines and how a run ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::panel_tools::swap {

// A place is a folder ending in "/"; the swap file is the place followed by "swapfile".
struct Place {
    std::string value;
    std::string label;
};
// The places the manager knows, with their labels, in the order it tests them.
const std::vector<Place>& known_places();

// The known places that a mount point of the table (escapes decoded) names exactly, each once,
// in the order of the table's lines; only places on a local block device (a swap file on a
// network share would push gigabytes over the network, and a dead server freezes the screen).
std::vector<Place> offered_places(std::string_view mount_table);
bool is_offered(const std::vector<Place>& places, std::string_view place);

// One active swap area of /proc/swaps.
struct Area {
    std::string path;    // box path, escapes decoded
    std::string type;    // "file", "partition"
    long long size_kb;   // the Size column
    std::string folder;  // the path without its last element, ending in "/"
};
// Every active area of the table (lines of at least four fields whose Size is a number).
std::vector<Area> active_areas(std::string_view swaps_table);
// The manager's swap file among them: the file the marker names (its first line), else the first
// file that lies directly in an offered place. Partitions, compressed-RAM devices and files
// elsewhere belong to others and are left alone.
std::optional<Area> find_swap_file(const std::vector<Area>& areas, std::string_view marker,
                                   const std::vector<Place>& places);
// The listed area of that path, if any.
std::optional<Area> listed(const std::vector<Area>& areas, std::string_view path);

struct SizeChoice {
    long long kb;
    const char* label;
};
// The nine sizes the screen offers, smallest first.
const std::vector<SizeChoice>& size_choices();
constexpr long long kDefaultSizeKb = 8192;
// The offered size nearest to `kb` among the nine and 33554432 (32768 MB); a tie goes to the
// smaller one.
long long nearest_size(long long kb);

// What the load puts in the entries (only when it takes the system's state over).
struct Loaded {
    bool swap_active;
    std::string loc;
    long long size;
};
// `places` is not empty. The active swap file sets the size; its folder becomes the place when
// offered, otherwise the previous place stays if still offered, else the first offered place
// does.
Loaded take_over(const std::vector<Place>& places, const std::optional<Area>& area,
                 const std::string& loc, long long size);

enum class SaveStep { Busy, AlreadyDisabled, NoChanges, NoPlace, CheckSpace, Apply };
struct SaveRequest {
    bool working;
    bool want_active;       // the "Activate Swap File?" entry
    bool active_in_system;  // an area was active at the last load
    bool unchanged;         // size and place entries hold what the load put there
    bool place_offered;     // the place entry names an offered place
};
// CheckSpace: check the free space, then Apply.
SaveStep decide_save(const SaveRequest& r);

// A request needs its own size and 10240 KB more.
bool space_suffices(long long request_kb, double free_kb);
// The template's first two "%d" filled with the free and the requested MB, fractions cut off
// ("%%" gives "%").
std::string space_message(std::string_view tmpl, double free_kb, long long request_kb);

// The enable line. `file_box` is the swap file's box path (written into the marker); `file` and
// `marker` are the paths on this machine; `size_kb` the requested size. `file_active`: `file`
// is an active area now (a resize): when it cannot be switched off the line stops there, since
// writing over an active swap file would corrupt what the kernel keeps in it. `previous`: the
// manager's active file at another place, switched off first; no other area is touched.
std::string enable_line(const std::string& file_box, const std::string& file, const std::string& marker,
                        long long size_kb, bool file_active, const std::optional<std::string>& previous);
// The disable line: switches the swap file `area` off and only then removes it; removes the
// marker. Paths on this machine.
std::string disable_line(const std::string& area, const std::string& marker);

enum class Outcome { Aborted, Activated, NotActivated, NotResized, Deactivated, NotDeactivated };
// `file_kb`: the Size now listed for the file the run enabled or disabled (nothing: not
// listed); `request_kb`: the size an enable asked for.
Outcome outcome(bool aborted, bool enable_asked, std::optional<long long> file_kb, long long request_kb);

}  // namespace kiv::panel_tools::swap
