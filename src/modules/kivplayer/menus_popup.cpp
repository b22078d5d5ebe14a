// KIVplayer's popup menus: napuniPrikaziPopUpListu fills the popup list with the subtitles, frame
// rate, bookmark or settings menu and shows it above the marked infobar button (or where the
// skin's settings put it), with the row of the current value marked.
#include "core/files.h"
#include "core/player/numbers.h"
#include "menus_shared.h"

namespace kiv::player {

// The returned function captures nothing and looks `_` up at each call, so it holds no Python
// reference, but it must be called with the interpreter lock held.
menus::Translate translator() {
    return [](const std::string& text) { return std::string(py::str(global("_")(py::str(text)))); };
}

// For a Python error, what() would add the exception's type and traceback. Taking the value
// instead turns ValueError("bad") into just "bad".
py::str failure_text(const std::exception& e) {
    if (const auto* python = dynamic_cast<const py::error_already_set*>(&e)) return py::str(python->value());
    return py::str(e.what());
}

// The name is built from the running module's own package, so the import doesn't depend on what
// the package is called.
py::object package_module(const char* name) {
    return py::module_::import((host::package_of(host::this_module()) + "." + name).c_str());
}

namespace {

// Rows become (text, id) tuples with the text first, the same shape as the blank placeholder row
// in fill_and_show.
py::list as_list(const menus::Rows& rows) {
    py::list out;
    for (const auto& r : rows) out.append(py::make_tuple(host::fs_str(r.text), host::fs_str(r.id)));
    return out;
}

std::string subtitle_delay(const py::object& self) {
    // With no subtitles loaded the delay isn't asked for and the row reads "0.0".
    if (!subtitles_loaded(self)) return "0.0";
    return menus::delay_text(to_float(self.attr("getSubsDelay")()).cast<double>(), translator());
}

// The video's frame rate as a row; the row is left out when anything here fails.
std::optional<std::string> video_fps_row(const py::object& self) {
    std::optional<std::string> row;
    host::fallback("KIVplayer.popup", "a frame rate that cannot be read leaves its row out", [&] {
        py::object fps = self.attr("getVideoFps")();
        // movieFPS takes whatever came back, even None, while the row needs a truthy rate. If
        // getVideoFps raises, movieFPS keeps its earlier value. The call leaves validOnly off, so
        // the measured rate is shown and not the snapped one.
        self.attr("movieFPS") = fps;
        if (truthy(fps)) row = std::string(py::str(fps));
    });
    return row;
}

// One stored bookmark's integer value as Python's int() reads it (a text must be the decimal
// text of an integer, a number is cut toward zero).
menus::StoredMark stored_mark(const py::handle& p) {
    // A text and a number are read differently: the float 12.9 gives 12, while the text "12.9"
    // gives no mark. A float that int() refuses, such as NaN, ends in the fallback and counts as
    // none.
    if (py::isinstance<py::str>(p)) return parse_int(std::string(py::str(p)));
    if (py::isinstance<py::int_>(p) || py::isinstance<py::float_>(p)) {
        menus::StoredMark mark;
        host::fallback("KIVplayer.popup", "a mark that is no integer counts as none", [&] {
            mark = to_int(p).cast<long long>();
        });
        return mark;
    }
    return std::nullopt;
}

// An unreadable mark stays in the result as an empty entry instead of being dropped, so positions
// in the vector still match positions in the stored list. A trailer returns early, before the
// points file is read.
std::vector<menus::StoredMark> stored_bookmarks(const py::object& self) {
    std::vector<menus::StoredMark> marks;
    if (is_trailer_title(self)) return marks;
    py::object record;
    try {
        record = global("UTIL").attr("nestedJsonConfigRead")(global("_KIVPLAYER_POINTS_FILE"),
                                                             py::arg("master_key") = record_key(self));
    } catch (py::error_already_set&) {
        return marks;  // a failed read counts as nothing stored
    }
    // a record that is no mapping, or bookmarks that are no list, count as none
    if (!py::isinstance<py::dict>(record)) return marks;
    py::object list = record.attr("get")("bookmarks");
    if (!py::isinstance<py::list>(list)) return marks;
    for (const auto& p : list) marks.push_back(stored_mark(p));
    return marks;
}

bool file_exists(const char* box_path) { return kiv::files::exists(host::box(box_path)); }

bool video_enhancement_installed() {
    // One of the three forms is enough, since an installation may hold only the source or only a
    // compiled file.
    for (const char* f : {"/usr/lib/enigma2/python/Plugins/SystemPlugins/VideoEnhancement/plugin.pyo",
                          "/usr/lib/enigma2/python/Plugins/SystemPlugins/VideoEnhancement/plugin.py",
                          "/usr/lib/enigma2/python/Plugins/SystemPlugins/VideoEnhancement/plugin.pyc"})
        if (file_exists(f)) return true;
    return false;
}

// Accepts a float only when nothing is lost: 3.0 gives 3, 3.5 gives no value. None and texts give
// no value either, which the menu rules receive as an unset player number.
std::optional<long long> whole_number(const py::handle& v) {
    if (py::isinstance<py::bool_>(v) || py::isinstance<py::int_>(v)) return to_int(v).cast<long long>();
    if (py::isinstance<py::float_>(v)) {
        const double d = v.cast<double>();
        if (d == static_cast<double>(static_cast<long long>(d))) return static_cast<long long>(d);
    }
    return std::nullopt;
}

menus::Menu settings(const py::object& self) {
    py::object service = self.attr("service");
    const std::string extension =
        py::isinstance<py::str>(service) ? menus::service_extension(host::fs_bytes(service)) : std::string();
    // Building the settings menu also updates serviceExtension on the player; a service that is no
    // text sets it to the empty string.
    self.attr("serviceExtension") = host::fs_str(extension);
    py::object util = global("UTIL");
    menus::Backends b;
    b.playing = whole_number(self.attr("player"));
    // The default of false covers a UTIL module that doesn't define the flag.
    b.exteplayer3 = truthy(py::getattr(util, "EXTEPLAYER3_INSTALLED", py::bool_(false)));
    b.gstplayer = truthy(py::getattr(util, "GSTPLAYER_INSTALLED", py::bool_(false)));
    b.extension = extension;
    b.video_enhancement = video_enhancement_installed();
    return menus::settings_menu(b, translator());
}

// A placement setting: "center", "follow_buttons" or pixels (a number or its text; anything else 0).
menus::Anchor anchor(const py::object& v) {
    using menus::Anchor;
    if (py::isinstance<py::str>(v)) {
        const std::string s = py::str(v);
        if (s == "center") return {Anchor::Centre};
        if (s == "follow_buttons") return {Anchor::FollowButtons};
        // A text that is no plain integer isn't given up yet but goes on to the float conversion
        // below: "12.7" becomes 12 pixels, "abc" raises there and becomes 0.
        if (auto n = parse_int(s)) return {Anchor::Pixels, *n};
    }
    try {
        return {Anchor::Pixels, to_int(to_float(v)).cast<long long>()};
    } catch (const std::exception&) {
        return {Anchor::Pixels, 0};
    }
}

// A missing attribute, None or other unreadable value all count as no shift, so a skin may leave
// the offset out.
long long offset(const py::object& self, const char* name) {
    try {
        return to_int(py::getattr(self, name, py::int_(0))).cast<long long>();
    } catch (const std::exception&) {
        return 0;
    }
}

// The popup takes either pixels or the word "center", so a place without a value is passed on as
// that word.
py::object edge(std::optional<long long> e) { return e ? py::object(py::int_(*e)) : py::object(py::str("center")); }

void fill_and_show(py::object self, py::object menu) {
    // The popup is first started with one blank row of zero size and no mark, and cacheDialog is
    // closed, before any value is gathered. The real rows arrive with the second start at the end.
    py::list empty;
    empty.append(py::make_tuple("", ""));
    self.attr("KIVdialogPopUpMenuStart")(py::arg("rows") = 1, py::arg("text_in_rows") = empty, py::arg("height") = 0,
                                         py::arg("width") = 0, py::arg("pos_left") = 0, py::arg("pos_top") = 0,
                                         py::arg("width_offset") = 0, py::arg("markIndex") = -1);
    self.attr("KIVdialogStop")();

    // These three lists are built whichever menu was asked for, so movieFPS is refreshed on every
    // opening. The settings rows are built only in their branch because that changes
    // serviceExtension.
    const menus::Rows subtitles = menus::subtitles_menu(subtitle_delay(self), translator());
    const menus::Rows fps = menus::fps_menu(video_fps_row(self));
    const menus::Rows bookmarks = menus::bookmark_menu(stored_bookmarks(self), translator());

    // A menu that is no text becomes an empty name. An empty or unknown name matches no branch:
    // the list stays empty and markPopUpIndex keeps the value of the menu before.
    const std::string name = py::isinstance<py::str>(menu) ? std::string(py::str(menu)) : std::string();
    py::list shown;
    if (name == "subtitlesMenu") {
        shown = as_list(subtitles);
        self.attr("markPopUpIndex") = -1;
    } else if (name == "settingsMenu") {
        const menus::Menu m = settings(self);
        shown = as_list(m.rows);
        self.attr("markPopUpIndex") = m.mark;
    } else if (name == "bookmarkMenu") {
        shown = as_list(bookmarks);
        self.attr("markPopUpIndex") = -1;
    } else if (name == "subtitleChangeFPSmenu") {
        // The mark follows the subtitles' rate, although the rows were built with the video's
        // rate.
        self.attr("markPopUpIndex") = menus::fps_mark(to_float(self.attr("getSubsFps")()).cast<double>());
        shown = as_list(fps);
    }

    // With button_index 7 this is the widget "button7"; its position and width are what
    // "follow_buttons" needs.
    py::object button = entry(self, ("button" + std::string(py::str(self.attr("button_index")))).c_str());
    const host::Point at = host::position_of(button);
    const host::Size size = host::size_of(button);
    // The count has to be final before place_top is called, since the top edge depends on how many
    // rows the menu has.
    const auto rows = static_cast<long long>(py::len(shown));
    const auto left = menus::place_left(anchor(self.attr("internalSkin_context_menu_left")), at.x, size.width,
                                        offset(self, "internalSkin_context_menu_x_offset"));
    const auto top = menus::place_top(anchor(self.attr("internalSkin_context_menu_top")), at.y, rows,
                                      offset(self, "internalSkin_context_menu_y_offset"));
    self.attr("KIVdialogPopUpMenuStart")(py::arg("rows") = rows, py::arg("text_in_rows") = shown,
                                         py::arg("height") = menus::kRowHeight, py::arg("width") = menus::kRowWidth,
                                         py::arg("pos_left") = edge(left), py::arg("pos_top") = edge(top),
                                         py::arg("width_offset") = 0, py::arg("markIndex") = self.attr("markPopUpIndex"));
}

}  // namespace

void add_player_menus(ClassBuilder& c) {
    // no row is marked before the first menu
    // `lista` stays the keyword name callers may pass the menu by
    c.attr("markPopUpIndex", py::int_(-1)).def("napuniPrikaziPopUpListu", &fill_and_show, py::arg("lista"));
}

}  // namespace kiv::player
