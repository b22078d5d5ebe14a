// Swap: switches a swap file on or off, with its size and the storage place that holds it.
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "core/panel_tools/swap.h"
#include "tarne2swap.h"

namespace kiv::tarne2swap {
namespace {
namespace host = kiv::host;
namespace swap = kiv::panel_tools::swap;
using host::entry;
// The screen's private attributes, as its Python source names them.
constexpr host::Private own{"Swap"};

// The path as the box sees it. Reading goes through read_or_empty and the shell lines get
// host::box(kMarker), so the constant itself stays unmapped.
constexpr const char* kMarker = "/etc/enigma2/.swap";

// The widget names are keys into the screen: conn, canceltext and oktext are filled by construct,
// and config is the list that load_setting fills. A name changed here has to change there as well.
constexpr const char* kSkin =
    "<screen position=\"center,center\" size=\"620,440\">\n"
    "  <eLabel position=\"0,0\" size=\"620,2\" backgroundColor=\"#00808080\" zPosition=\"5\" />\n"
    "  <widget name=\"config\" position=\"20,20\" size=\"580,330\" scrollbarMode=\"showOnDemand\" />\n"
    "  <widget name=\"conn\" position=\"20,350\" size=\"580,30\" font=\"Regular;20\" halign=\"center\" "
    "valign=\"center\" foregroundColor=\"#00ffffff\" backgroundColor=\"#006565ff\" />\n"
    "  <eLabel position=\"0,399\" size=\"620,2\" backgroundColor=\"#00808080\" zPosition=\"5\" />\n"
    "  <widget name=\"canceltext\" position=\"20,400\" size=\"290,40\" zPosition=\"1\" font=\"Regular;20\" "
    "halign=\"center\" valign=\"center\" foregroundColor=\"#00f23d21\" transparent=\"1\" />\n"
    "  <widget name=\"oktext\" position=\"310,400\" size=\"290,40\" zPosition=\"1\" font=\"Regular;20\" "
    "halign=\"center\" valign=\"center\" foregroundColor=\"#00389416\" transparent=\"1\" />\n"
    "</screen>";

// Takes the untranslated message and looks it up through tr here, so callers pass the plain
// English text. A later call replaces the earlier message, which is why the order of calls decides
// what the user reads.
void set_status(const py::object& self, const char* text) { host::set_text(entry(self, "conn"), tr(text)); }

// Not files::read_file_or_empty: the screen only asks "is our swap file on?", and a /proc/swaps
// or marker it cannot read (no permission, an I/O error) answers "no" like a missing one, rather
// than ending the screen over a question it can still answer.
std::string read_or_empty(const std::string& box_path) {
    try {
        return kiv::files::read_file(host::box(box_path));
    } catch (const kiv::files::FsError&) {
        return {};
    }
}

// Every active area (none when /proc/swaps cannot be read).
std::vector<swap::Area> active_areas() { return swap::active_areas(read_or_empty("/proc/swaps")); }

// Declared ahead because scan_swaps needs it before its definition below.
std::vector<swap::Place> places_of(const py::object& mydev);

// The manager's own swap file among the active areas, or nothing.
std::optional<swap::Area> scan_swaps(const py::object& mydev) {
    // Reads /proc/swaps and the marker afresh at each call, so the answer fits the moment of
    // asking. With mydev None the list of places is empty, and the search has just the marker and
    // the active areas to go by.
    return swap::find_swap_file(active_areas(), read_or_empty(kMarker), places_of(mydev));
}

// Turns the (place, label) pairs of checkDev into plain structs. None, meaning no device, becomes
// an empty list, so callers need no check of their own.
std::vector<swap::Place> places_of(const py::object& mydev) {
    std::vector<swap::Place> out;
    if (mydev.is_none()) return out;
    for (auto pair : mydev) {
        py::tuple t = py::reinterpret_borrow<py::tuple>(pair);
        // The place is a file name and is taken over as bytes, while the label is display text and
        // goes through str.
        out.push_back({host::fs_bytes(t[0]), std::string(py::str(t[1]))});
    }
    return out;
}

// Each choice is a pair of size in kB and label. The kB number is what the entry's value holds,
// and save_swap and d_save read it back as an integer.
py::object size_choices() {
    py::list choices;
    for (const auto& c : swap::size_choices()) choices.append(py::make_tuple(c.kb, c.label));
    return choices;
}

// The order matters: loadSetting, called near the end, reads first_load, loc, size and the three
// config entries, so these must exist by then.
void construct(py::object self, py::object session) {
    host::global("Screen").attr("__init__")(self, session);
    // This one list object also goes to ConfigListScreen. load_setting clears and refills it in
    // place rather than making a new one.
    self.attr("list") = py::list();
    host::global("ConfigListScreen").attr("__init__")(self, self.attr("list"));
    host::put(self, {{"oktext", host::label(tr("Save"))},
                     {"canceltext", host::label(tr("Exit"))},
                     {"conn", host::label(tr("Checking status..."))}});
    // True from an accepted save until the console has answered or the apply has ended early.
    // save_swap hands it to decide_save, which can then answer Busy.
    self.attr("working") = false;
    self.attr("first_load") = true;
    self.attr("active_in_system") = false;
    self.attr("loc") = "";
    self.attr("size") = 0;
    // Runs Dsave when it fires. save_swap starts it and on_close stops it.
    self.attr("activityTimer") = host::timer(self, "Dsave");
    // The size and place last shown. While both are None, as when no device was found, no real
    // entry value equals them, so a save does not count as unchanged.
    self.attr(own("__loaded")) = py::make_tuple(py::none(), py::none());
    self.attr(own("__area")) = py::none();
    self.attr(own("__request")) = py::none();
    host::actions(self, "actions", host::ActionMap, {"WizardActions", "ColorActions"},
                  {{"red", "close"}, {"back", "close"}, {"green", "saveSwap"}});
    py::object no_save = host::global("NoSave");
    self.attr("swap_active") = no_save(host::global("ConfigYesNo")(py::arg("default") = false));
    // The default is in kB like the choices: 8192 stands for 8 MB. NoSave keeps the entry out of
    // the stored settings, since the state of the system is what counts here.
    self.attr("swap_size") =
        no_save(host::global("ConfigSelection")(py::arg("choices") = size_choices(), py::arg("default") = 8192));
    // A stand-by choice so that the selection is never built empty. load_setting replaces it with
    // the real places once a device is found.
    py::list first;
    first.append(py::make_tuple("/media/hdd/", "HDD"));
    self.attr("swap_location") =
        no_save(host::global("ConfigSelection")(py::arg("choices") = first, py::arg("default") = "/media/hdd/"));
    self.attr("loadSetting")();
    self.attr("onShown").attr("append")(self.attr("setWindowTitle"));
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));
}

// Closed between the save and the apply: the apply must not run on a closed screen.
void on_close(py::object self) { self.attr("activityTimer").attr("stop")(); }

void set_window_title(py::object self) { self.attr("setTitle")(tr("Manage Swap File")); }

// Answers (folder, size in kB) or None from a new scan. It neither uses nor changes what the
// screen has loaded.
py::object find_swap(py::object) {
    auto area = scan_swaps(host::global("checkDev")());
    if (!area) return py::none();
    return py::make_tuple(host::fs_str(area->folder), area->size_kb);
}

// Runs at construction and again after each console run. The system state is read every time, but
// the values of the entries are taken from it just when first_load is set; otherwise the kept loc
// and size are shown again.
void load_setting(py::object self) {
    py::object mydev = host::global("checkDev")();
    self.attr("mydev") = mydev;
    const auto area = scan_swaps(mydev);
    const bool active = area.has_value();
    self.attr("active_in_system") = active;
    // What a disable switches off and removes, and what an enable elsewhere switches off first.
    self.attr(own("__area")) = area ? py::object(host::fs_str(area->path)) : py::object(py::none());
    // Cleared before the check for a device, so without one the screen shows an empty list instead
    // of rows from an earlier load.
    py::list rows = self.attr("list");
    rows.attr("clear")();
    set_status(self, active ? "Current Status: Swap is ACTIVE" : "Current Status: Swap is NOT active");
    py::object size_entry = self.attr("swap_size");
    py::object place_entry = self.attr("swap_location");
    // This message replaces the status set just above. first_load stays as it was, so a later load
    // that does find a device still takes the values over.
    if (mydev.is_none()) {
        set_status(self, "No storage device found!");
        entry(self, "config").attr("list") = rows;
        return;
    }
    // take_over combines the area found, the places and the kept loc and size into the starting
    // values. script_return sets first_load again, so after a run the entries follow the system
    // and not the user's last choice.
    if (host::truthy(self.attr("first_load"))) {
        const auto loaded = swap::take_over(places_of(mydev), area, host::fs_bytes(self.attr("loc")),
                                            self.attr("size").cast<long long>());
        self.attr("swap_active").attr("value") = loaded.swap_active;
        self.attr("loc") = host::fs_str(loaded.loc);
        self.attr("size") = loaded.size;
        self.attr("first_load") = false;
    }
    // The choices must be set before the value, because a selection can hold only a value that is
    // among its choices.
    place_entry.attr("setChoices")(mydev);
    place_entry.attr("value") = self.attr("loc");
    size_entry.attr("value") = self.attr("size");
    // What the entries show now is what "unchanged" means at the next save.
    self.attr(own("__loaded")) = py::make_tuple(size_entry.attr("value"), place_entry.attr("value"));
    py::object row = host::global("getConfigListEntry");
    rows.append(row(tr("Activate Swap File?"), self.attr("swap_active")));
    rows.append(row(tr("Swap file size"), size_entry));
    rows.append(row(tr("Swap file location"), place_entry));
    py::object config_list = entry(self, "config");
    config_list.attr("list") = rows;
    config_list.attr("l").attr("setList")(rows);
}

// The place is offered by the mount table as it is now: a device may have gone since the load.
bool place_offered(const py::object& place) {
    // Asks checkDev again instead of using self.mydev, which dates from the last load. No device
    // at all gives False.
    py::object mydev = host::global("checkDev")();
    if (mydev.is_none()) return false;
    for (auto pair : mydev)
        if (py::object(py::reinterpret_borrow<py::tuple>(pair)[0]).equal(place)) return true;
    return false;
}

// False when the space is short (the message box is open then).
bool check_space(py::object self, const py::object& place, long long request_kb) {
    // Only a measured shortage holds the save back. If the free space cannot be read, the error is
    // logged and the function ends with true, so the save goes on.
    try {
        const double available = kiv::files::free_kb(host::box(host::fs_bytes(place)));
        if (swap::space_suffices(request_kb, available)) return true;
        // Translated while the two %d places are still in it, so a translation has to keep both.
        const std::string tmpl = py::str(tr("Not enough free space on device!\n\nAvailable: %d MB\nRequested: %d MB"));
        py::object message_box = host::global("MessageBox");
        self.attr("session").attr("open")(message_box, py::str(swap::space_message(tmpl, available, request_kb)),
                                          message_box.attr("TYPE_ERROR"));
        return false;
    } catch (const std::exception& e) {
        host::log(std::string("[Swap] Error checking free space: ") + e.what());
    }
    return true;
}

// Collects the facts, lets decide_save choose, and then either shows a message or arms the timer.
// The swap file itself is not touched here; that is left to d_save.
void save_swap(py::object self) {
    py::object size_entry = self.attr("swap_size");
    py::object place_entry = self.attr("swap_location");
    py::tuple loaded = self.attr(own("__loaded"));
    swap::SaveRequest r{};
    r.working = host::truthy(self.attr("working"));
    r.want_active = host::truthy(self.attr("swap_active").attr("value"));
    r.active_in_system = host::truthy(self.attr("active_in_system"));
    // Both values must match for "unchanged": loaded as (8192, "/media/hdd/"), a new size with the
    // same place already makes this false.
    r.unchanged = py::object(size_entry.attr("value")).equal(py::object(loaded[0])) &&
                  py::object(place_entry.attr("value")).equal(py::object(loaded[1]));
    r.place_offered = place_offered(place_entry.attr("value"));
    switch (swap::decide_save(r)) {
        case swap::SaveStep::Busy: return;
        case swap::SaveStep::AlreadyDisabled: set_status(self, "Swap is already disabled."); return;
        case swap::SaveStep::NoChanges: set_status(self, "No changes detected."); return;
        case swap::SaveStep::NoPlace: set_status(self, "No storage device found!"); return;
        // When space is short, working is still false at this point, so the user can pick another
        // size and save again.
        case swap::SaveStep::CheckSpace:
            if (!check_space(self, place_entry.attr("value"), size_entry.attr("value").cast<long long>())) return;
            break;
        case swap::SaveStep::Apply: break;
    }
    // Set before the timer starts, so a second press of green during the wait is already seen as
    // busy.
    self.attr("working") = true;
    set_status(self, "Applying changes... Please wait.");
    // A single shot after 500 ms. Control goes back to the event loop first, which lets the
    // waiting message be drawn before Dsave begins.
    self.attr("activityTimer").attr("start")(500, true);
}

// Builds one shell line for the wanted state and hands it to the console. What was asked is kept
// in __request, because script_return has to compare it with the system afterwards.
void d_save(py::object self) {
    self.attr("activityTimer").attr("stop")();
    try {
        // The file name is appended directly, so a place must end in a slash: "/media/hdd/" gives
        // "/media/hdd/swapfile".
        const std::string place(kiv::text::trim(host::fs_bytes(self.attr("swap_location").attr("value"))));
        const std::string file = place + "swapfile";
        std::string line;
        py::object area = self.attr(own("__area"));
        if (host::truthy(self.attr("swap_active").attr("value"))) {
            // the device must still be there: else the file would go into its empty mount folder
            if (!place_offered(self.attr("swap_location").attr("value"))) {
                // No console opens on this path, so no callback will clear the flag; it has to be
                // done here.
                self.attr("working") = false;
                set_status(self, "No storage device found!");
                return;
            }
            set_status(self, "Processing swap file...");
            const long long size_kb = self.attr("swap_size").attr("value").cast<long long>();
            // Asks about this exact path, whatever the marker says, since the line for a file
            // already in use is built with that knowledge.
            const bool file_active = swap::listed(active_areas(), file).has_value();
            std::optional<std::string> previous;
            // Set just when the known area is another file. With "/media/usb/swapfile" active and
            // "/media/hdd/swapfile" wanted, the first is passed on to be switched off; with the
            // same path it stays empty.
            if (!area.is_none() && host::fs_bytes(area) != file) previous = host::box(host::fs_bytes(area));
            line = swap::enable_line(file, host::box(file), host::box(kMarker), size_kb, file_active, previous);
            // Kept without the host::box mapping, because script_return searches /proc/swaps for
            // this name and maps it only for the removal.
            self.attr(own("__request")) = py::make_tuple(true, host::fs_str(file), size_kb);
        } else {
            set_status(self, "Removing swap file...");
            // The area found at the last load is preferred, since the user may have moved the
            // place entry since then. Without one, the file at the chosen place is used.
            const std::string active = area.is_none() ? file : host::fs_bytes(area);
            line = swap::disable_line(host::box(active), host::box(kMarker));
            self.attr(own("__request")) = py::make_tuple(false, host::fs_str(active), 0);
        }
        // the names in the line are quoted as bytes (shell::quote): handed on as they are
        self.attr("session").attr("openWithCallback")(self.attr("scriptReturn"), host::global("TarneConsole"),
                                                      host::fs_str(line), tr("Swap Manager"));
    } catch (...) {
        self.attr("working") = false;  // a failed apply must not block every later save
        throw;
    }
}

// The console's callback. It judges the run by what /proc/swaps shows now, not by the console's
// answer alone.
void script_return(py::object self, py::args answer) {
    self.attr("working") = false;
    self.attr("first_load") = true;
    // Must come before the result is shown: load_setting writes its own status text and would
    // otherwise cover the message.
    self.attr("loadSetting")();
    // A first answer of 5 means the run was aborted. Without any answer the run counts as not
    // aborted.
    const bool aborted = answer.size() > 0 && py::object(answer[0]).equal(py::int_(5));
    py::object request = self.attr(own("__request"));
    // Taken out and cleared, so a later callback with no new save behind it cannot be judged by
    // this request.
    self.attr(own("__request")) = py::none();
    const auto areas = active_areas();
    if (request.is_none()) {  // not ours: say what the system shows
        if (aborted)
            set_status(self, "Process was aborted!");
        else
            set_status(self, host::truthy(self.attr("active_in_system")) ? "Success: Swap is now ACTIVE."
                                                                         : "Success: Swap is now DISABLED.");
        return;
    }
    // The fields are (enable, file, size in kB), as d_save stored them; a disable carries 0 as its
    // size.
    py::tuple req = request;
    const bool enable = host::truthy(req[0]);
    const std::string file = host::fs_bytes(req[1]);
    const auto now = swap::listed(areas, file);
    // Stays empty when the file is not active, which keeps "not listed" apart from any listed
    // size.
    std::optional<long long> file_kb;
    if (now) file_kb = now->size_kb;
    if (enable && !now) {
        // A file that did not become active would only fill the device.
        const std::string path = host::box(file);
        // A file that is already gone is no error and is not logged. Any other failure is logged,
        // and the outcome is still shown.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            host::log("[Swap] cannot remove " + path + ": " + kiv::files::FsError(errno, path).what());
    }
    switch (swap::outcome(aborted, enable, file_kb, req[2].cast<long long>())) {
        case swap::Outcome::Aborted: set_status(self, "Process was aborted!"); break;
        case swap::Outcome::Activated: set_status(self, "Success: Swap is now ACTIVE."); break;
        case swap::Outcome::NotActivated: set_status(self, "Error: Swap could not be activated."); break;
        case swap::Outcome::NotResized: set_status(self, "Error: Swap file could not be resized."); break;
        case swap::Outcome::Deactivated: set_status(self, "Success: Swap is now DISABLED."); break;
        case swap::Outcome::NotDeactivated: set_status(self, "Error: Swap could not be deactivated."); break;
    }
}

}  // namespace

// The names given here are looked up at run time: the timer asks for Dsave, the green key for
// saveSwap, the console for scriptReturn. Renaming one means changing its user too.
void add_swap(py::module_& m) {
    host::ClassBuilder c(m, "Swap", {host::global("Screen"), host::global("ConfigListScreen")});
    c.skin(kSkin);
    c.def("__init__", &construct, py::arg("session"))
        .handler("setWindowTitle", &set_window_title)
        .def("loadSetting", &load_setting)
        .handler("saveSwap", &save_swap)
        .handler("Dsave", &d_save)
        .handler("scriptReturn", &script_return)
        .def("findSwap", &find_swap)
        .handler("__onClose", &on_close);
}

}  // namespace kiv::tarne2swap
