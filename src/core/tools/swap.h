// The swap-file manager's rules: the storage places a swap file may go to, the swap areas the
// kernel lists, the size choices, what a save does, the two shell lines and how a run ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::tools::swap {

// A place is a folder ending in "/"; the swap file is the place followed by "swapfile".
struct Place {
    std::string value;
    std::string label;
};
// The places the manager knows, with their labels, in the order it tests them.
const std::vector<Place>& known_places();

// The known places that a mount point of the table (escapes decoded) names exactly, each once,
// in the order of the table's lines.
std::vector<Place> offered_places(std::string_view mount_table);
bool is_offered(const std::vector<Place>& places, std::string_view place);

// One active swap area of /proc/swaps.
struct Area {
    std::string path;    // box path, escapes decoded
    std::string type;    // "file", "partition"
    long long size_kb;   // the Size column
    std::string folder;  // the path without its last element, ending in "/"
};
// The first line that names "swapfile" or "/dev/", has four fields and a path with a "/".
// Nothing when none does, or when a Size on the way is not a number.
std::optional<Area> find_area(std::string_view swaps_table);
// Every active area's path (escapes decoded).
std::vector<std::string> active_paths(std::string_view swaps_table);
// The area is a file that lies directly in one of the places.
bool is_file_in(const Area& area, const std::vector<Place>& places);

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
// `places` is not empty. An active area sets the size; its folder becomes the place only when
// it is a file in an offered place, otherwise the previous place stays if still offered, else
// the first offered place does.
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
// `marker` are the paths on this machine; `size_kb` the requested size.
std::string enable_line(const std::string& file_box, const std::string& file, const std::string& marker,
                        long long size_kb);
// The disable line: switches `area` off and all swap with it, removes `remove` when given
// (the active file) and the marker. Paths on this machine.
std::string disable_line(const std::string& area, const std::optional<std::string>& remove,
                         const std::string& marker);

enum class Outcome { Aborted, Activated, NotActivated, Deactivated, NotDeactivated };
// `file_active`: the enabled file is listed now; `any_active`: any area is.
Outcome outcome(bool aborted, bool enable_asked, bool file_active, bool any_active);

}  // namespace kiv::tools::swap
