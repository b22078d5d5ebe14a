// KIVaspectSelection and KIVresolutionSelection: the aspect-ratio and video-mode selectors. Each
// is a host screen that is never opened itself: it opens the package's chooser over the player,
// takes its answer and keeps a small state. A selector that was never opened is never closed
// either; after an answer it goes back to its hidden state.
#include <fstream>
#include <optional>
#include <sstream>

#include "core/files.h"
#include "core/player/videomode.h"
#include "player.h"

namespace kiv::player {
namespace {

// Two selectors share one pattern: a state change is logged and stored, a list is handed to the
// chooser, and the chooser's answer comes back to a method found by name. The aspect selector's
// toggle walks from hidden to aspect to resolution and back to hidden. Its answer is a number
// passed to the receiver's AV switch. The video-mode selector reads the picture size, rate and
// current mode from driver entries, builds rows from them, and writes the chosen mode back to the
// driver. It remembers the offered rows between opening the list and handling the answer, so the
// list has to come first.
void set_state(const py::object& self, const host::Private& own, const char* constant) {
    host::log(std::string("do self.") + constant);
    self.attr(own("__ExGreen_state")) = self.attr(constant);
}

// Returns as soon as the chooser is requested; the answer arrives later in the method named by the
// callback, which therefore has to be registered on the class under that exact name.
void open_chooser(const py::object& self, const char* callback, py::object title, py::list rows, int selection,
                  const std::vector<std::string>& keys) {
    py::list key_list;
    for (const std::string& k : keys) key_list.append(k);
    self.attr("session").attr("openWithCallback")(self.attr(callback), global("Choose"), py::arg("title") = title,
                                                   py::arg("list") = rows, py::arg("selection") = selection,
                                                   py::arg("keys") = key_list);
}

// ---------------------------------------------------------------- aspect ratio

constexpr host::Private aspect_own{"KIVaspectSelection"};

// The state is set here because the toggle reads it without checking that it exists.
void construct_aspect(py::object self, py::object session) {
    self.attr("session") = session;
    global("Screen").attr("__init__")(self, session);
    self.attr(aspect_own("__ExGreen_state")) = self.attr("STATE_HIDDEN");
}

void aspect_list(py::object self) {
    static const char* names[] = {"4:3 letterbox",   "4:3 panscan",   "16:9",          "16:9 always",
                                  "16:10 letterbox", "16:10 panscan", "16:9 letterbox"};
    py::list rows;
    // The row number as text is the value that comes back. Choosing "16:9", the third name,
    // returns "2", which is later converted to the number 2 for the switch.
    for (int i = 0; i < 7; ++i) rows.append(py::make_tuple(tr(names[i]), py::str(std::to_string(i))));
    std::vector<std::string> keys{"green", ""};
    for (char d = '0'; d <= '9'; ++d) keys.emplace_back(1, d);
    // Row 6, "16:9 letterbox", is the one marked when the list opens.
    open_chooser(self, "aspectSelected", tr("Please select an aspect ratio..."), rows, 6, keys);
}

// The receiver's family's AVSwitch class has no setAspectRatio: there the number goes to the C++
// switch behind it, as the class of the other family hands it on itself.
void set_aspect_ratio(const py::object& ratio) {
    // The class is asked at each call which way it supports, so one build serves both receiver
    // families.
    py::object avswitch = global("AVSwitch")();
    if (py::hasattr(avswitch, "setAspectRatio"))
        avswitch.attr("setAspectRatio")(ratio);
    else
        global("eAVSwitch").attr("getInstance")().attr("setAspectRatio")(ratio);
}

void aspect_selected(py::object self, py::object aspect) {
    // None means the chooser was left without a choice: the ratio stays as it was and only the
    // state is reset.
    if (aspect.is_none()) {
        self.attr("ExGreen_doHide")();
        return;
    }
    py::object value = aspect[py::int_(1)];
    if (!py::isinstance<py::str>(value)) return;
    const std::string text = py::str(value);
    // The empty text and the word are handled before the number conversion, which could not take
    // either of them.
    if (text.empty()) {
        self.attr("ExGreen_doHide")();
    } else if (text == "resolution") {
        self.attr("ExGreen_toggleGreen")();
    } else {
        set_aspect_ratio(to_int(value));
        self.attr("ExGreen_doHide")();
    }
}

// The state is recorded before the list opens, so a toggle that comes while the list is up already
// moves on to the resolution step.
void aspect_do_aspect(py::object self) {
    set_state(self, aspect_own, "STATE_ASPECT");
    self.attr("aspectSelection")();
}
// The video-mode list is the other selector's: the step only records the state.
void aspect_do_resolution(py::object self) { set_state(self, aspect_own, "STATE_RESOLUTION"); }
void aspect_do_hide(py::object self) { set_state(self, aspect_own, "STATE_HIDDEN"); }

// Expects a state equal to one of the three constants and does nothing for another value. The
// extra argument is accepted but not used. Each step goes through the Python method, so an
// override in a subclass takes effect.
void toggle(py::object self, py::object) {
    py::object state = self.attr(aspect_own("__ExGreen_state"));
    host::log(py::str(state));
    if (state.equal(self.attr("STATE_HIDDEN"))) {
        host::log("self.STATE_HIDDEN");
        self.attr("ExGreen_doAspect")();
    } else if (state.equal(self.attr("STATE_ASPECT"))) {
        host::log("self.STATE_ASPECT");
        self.attr("ExGreen_doResolution")();
    } else if (state.equal(self.attr("STATE_RESOLUTION"))) {
        host::log("self.STATE_RESOLUTION");
        self.attr("ExGreen_doHide")();
    }
}

// ---------------------------------------------------------------- video mode

constexpr host::Private resolution_own{"KIVresolutionSelection"};
const char* kModeFile = "/proc/stb/video/videomode";

void construct_resolution(py::object self, py::object session) {
    global("Screen").attr("__init__")(self, session);
    self.attr("session") = session;
    // The private name is built with this class's own prefix, so this state is separate from the
    // aspect selector's.
    self.attr(resolution_own("__ExGreen_state")) = self.attr("STATE_HIDDEN");
}

// A driver entry that must be read: its text, or a log line naming it.
std::optional<std::string> driver_text(const char* box_path) {
    try {
        return kiv::files::read_file(kiv::paths::box(box_path));
    } catch (const std::exception& e) {
        // The log shows the path as the receiver knows it, not the one that was opened.
        host::log(std::string("[KIVresolutionSelection] cannot read ") + box_path + ": " + e.what());
        return std::nullopt;
    }
}

// A number read from a driver entry ("780", "0x780" for base 16), or a log line naming it.
std::optional<long long> driver_number(const char* box_path, const std::string& text, int base) {
    try {
        // Python's own int does the parsing, so surrounding blanks and the line end are accepted
        // and base 16 takes an optional 0x. "780\n" and "0x780" both give 1920; "50000\n" in base
        // 10 gives 50000.
        return to_int(py::module_::import("builtins").attr("int")(py::str(text), base)).cast<long long>();
    } catch (const std::exception&) {
        host::log(std::string("[KIVresolutionSelection] ") + box_path + " holds no number");
        return std::nullopt;
    }
}

// Opening the file is the test, so an entry that exists but cannot be read counts as absent.
bool file_exists(const std::string& path) {
    std::ifstream f(path);
    return f.good();
}

void resolution_list(py::object self, py::object show_all) {
    std::string list_file = "/proc/stb/video/videomode_choices";
    if (!truthy(show_all)) {
        list_file = "/proc/stb/video/videomode_preferred";
        // The second choice is taken without a test; if it is missing too, the list of names
        // simply stays empty further down.
        if (!file_exists(kiv::paths::box(list_file))) list_file = "/proc/stb/video/videomode_edid";
    }
    self.attr("filename") = list_file;
    const auto xres = driver_text("/proc/stb/vmpeg/0/xres");
    // Without the picture size no header row can be made, so the list is not opened.
    if (!xres) return;
    const auto yres = driver_text("/proc/stb/vmpeg/0/yres");
    if (!yres) return;
    std::string rate_text = "50000";
    const std::string box_type = py::str(global("getBoxType")());
    // True for a box type that does not start with "azbox"; for those that do, the rate entry is
    // not read and the preset value is used.
    if (box_type.rfind("azbox", 0) != 0) {
        try {
            rate_text = kiv::files::read_file(kiv::paths::box("/proc/stb/vmpeg/0/framerate"));
        } catch (const std::exception&) {
            host::log("[KIVresolutionSelection] Error open /proc/stb/vmpeg/0/framerate !!");
            // A missing rate is tolerated, unlike a missing width or height. A rate that can be
            // read but is no number still ends the method below.
            rate_text = "50000";
        }
    }
    const auto width = driver_number("/proc/stb/vmpeg/0/xres", *xres, 16);
    const auto height = driver_number("/proc/stb/vmpeg/0/yres", *yres, 16);
    const auto rate = driver_number("/proc/stb/vmpeg/0/framerate", rate_text, 10);
    if (!width || !height || !rate) return;

    std::vector<std::string> names;
    if (file_exists(kiv::paths::box(list_file))) {
        std::ifstream f(kiv::paths::box(list_file));
        std::string first;
        // Only the first line of the entry is used; later lines are ignored.
        std::getline(f, first);
        names = mode_names(first);
    }
    const std::vector<ModeRow> rows = mode_rows(playing_header(*width, *height, *rate), names);
    const auto current_text = driver_text(kModeFile);
    if (!current_text) return;
    // One character is cut from the end, which for "1080p50\n" is the line end, leaving "1080p50"
    // to be matched against the row values.
    const std::string current = current_text->empty() ? "" : current_text->substr(0, current_text->size() - 1);
    host::log(current);

    py::list pairs;
    for (const ModeRow& r : rows) pairs.append(py::make_tuple(py::str(r.text), py::str(r.value)));
    // Stored before the chooser opens, because the answer handler compares the choice with exactly
    // these rows.
    self.attr(resolution_own("__offered")) = pairs;
    open_chooser(self, "ResolutionSelected", tr("Please select a resolution..."), pairs, mode_start_row(rows, current),
                 mode_keys());
}

void resolution_selected(py::object self, py::object chosen) {
    if (chosen.is_none()) {
        self.attr("ExGreen_doHide")();
        return;
    }
    py::object value = chosen[py::int_(1)];
    if (!py::isinstance<py::str>(value)) return;
    std::vector<ModeRow> offered;
    // If no list has been offered yet, the rows stay empty and the choice is judged against
    // nothing.
    if (py::hasattr(self, resolution_own("__offered")))
        for (auto row : self.attr(resolution_own("__offered"))) {
            py::tuple pair = py::reinterpret_borrow<py::tuple>(row);
            offered.push_back({py::str(pair[0]).cast<std::string>(), py::str(pair[1]).cast<std::string>()});
        }
    // The driver is written to only when the model returns a mode for this choice; otherwise the
    // method goes straight to hiding.
    if (const auto mode = mode_to_write(offered, value.cast<std::string>())) {
        const std::string path = kiv::paths::box(kModeFile);
        std::ofstream f(path, std::ios::trunc);
        f << *mode;
        // Closing comes before the check because the text sits in the stream's buffer until then;
        // a refusal by the driver may show up only when the buffer is flushed.
        f.close();
        if (!f) host::log(std::string("[KIVresolutionSelection] the driver refused the mode ") + *mode);
    }
    self.attr("ExGreen_doHide")();
}

// Passing false asks for the preferred modes, or the EDID ones when there is no preferred entry,
// rather than the full list of choices.
void resolution_do_resolution(py::object self) {
    set_state(self, resolution_own, "STATE_RESOLUTION");
    self.attr("resolutionSelection")(false);
}
// The aspect list is the other selector's: the step only records the state.
void resolution_do_aspect(py::object self) { set_state(self, resolution_own, "STATE_ASPECT"); }
void resolution_do_hide(py::object self) { set_state(self, resolution_own, "STATE_HIDDEN"); }

}  // namespace

// The chooser callback and the state steps are looked up by these names at run time, so a renamed
// entry has to be changed in the calls as well.
void add_aspect_selection(ClassBuilder& c) {
    c.def("__init__", &construct_aspect, py::arg("session"))
        .def("aspectSelection", &aspect_list)
        .handler("aspectSelected", &aspect_selected, py::arg("aspect"))
        .def("ExGreen_doAspect", &aspect_do_aspect)
        .def("ExGreen_doResolution", &aspect_do_resolution)
        .def("ExGreen_doHide", &aspect_do_hide)
        .def("ExGreen_toggleGreen", &toggle, py::arg("arg") = "");
}

void add_resolution_selection(ClassBuilder& c) {
    c.def("__init__", &construct_resolution, py::arg("session"))
        .def("resolutionSelection", &resolution_list, py::arg("showAllresolutions") = false)
        .handler("ResolutionSelected", &resolution_selected, py::arg("Resolution"))
        .def("ExGreen_doResolution", &resolution_do_resolution)
        .def("ExGreen_doHide", &resolution_do_hide)
        .def("ExGreen_doAspect", &resolution_do_aspect);
}

}  // namespace kiv::player
