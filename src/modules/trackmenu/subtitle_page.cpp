// The subtitle page of AudioSelection: the service's subtitle tracks with the one the player
// shows marked (and added when the service's list lacks it), the quick-menu row, and the
// screen's three links to the player's subtitles. SubtitleSelection opens on this page.
#include "trackmenu.h"

namespace kiv::trackmenu {
namespace {

// None means there is no list at all: no service, no subtitle interface, or no answer. An empty
// list is returned as it is, and get_subtitle_list passes that difference on to the merge.
py::object service_subtitles(const py::object& self) {
    py::object service = current_service(self);
    if (!truthy(service)) return py::none();
    py::object subtitle = service.attr("subtitle")();
    if (!truthy(subtitle)) return py::none();
    py::object list = subtitle.attr("getSubtitleList")();
    return list.is_none() ? py::none() : list;
}

std::vector<tracks::SubtitleTuple> values_of(const py::object& list) {
    std::vector<tracks::SubtitleTuple> out;
    // An unreadable entry becomes an empty tuple instead of being skipped, so position n here is
    // still row n of the list.
    for (py::handle x : list) out.push_back(subtitle_value(x).value_or(tracks::SubtitleTuple{}));
    return out;
}

py::object get_subtitle_list(py::object self) {
    py::object list = service_subtitles(self);
    // Cleared before the early returns, so no mark from an earlier call survives when subtitles
    // are off or nothing is selected.
    self.attr("selectedSubtitle") = py::none();
    if (!truthy(self.attr("subtitlesEnabled")())) return list;
    py::object selected = self.attr("infobar").attr("selected_subtitle");
    // the service's list is searched in order up to the first track the same as the shown one
    const tracks::SubtitleMerge merge =
        tracks::merge_selected(!list.is_none(), true, subtitle_value(selected), [&](const tracks::SubtitleTuple& shown) {
            // Walks `list`, which fails on None, so the merge may call this only when told that a
            // list exists.
            for (py::handle x : list)
                if (tracks::same_track(subtitle_value(x).value_or(tracks::SubtitleTuple{}), shown)) return true;
            return false;
        });
    if (!merge.selected) return list;
    self.attr("selectedSubtitle") = selected;
    if (merge.only_row) {
        // the service lists nothing, yet a subtitle is shown: it is the whole list
        py::list one;
        one.append(selected);
        return one;
    }
    if (merge.append) {
        // A tuple or other sequence is copied into a list first, as it may have no append. A real
        // list is extended in place, so the service's own object grows by the shown subtitle.
        if (!PyList_Check(list.ptr())) list = py::list(list);
        list.attr("append")(selected);
    }
    return list;
}

// Any Python error on the way, such as an infobar without a subtitle window, counts as subtitles
// off.
bool subtitles_enabled_value(const py::object& self, py::object& shown) {
    try {
        shown = self.attr("infobar").attr("subtitle_window").attr("shown");
        return true;
    } catch (py::error_already_set&) {
        return false;
    }
}

py::object subtitles_enabled(py::object self) {
    py::object shown;
    if (!subtitles_enabled_value(self, shown)) return py::bool_(false);
    // Handed back as the host gave it, not turned into a bool; get_subtitle_list tests it for
    // truth.
    return shown;
}

void enable_subtitle(py::object self, py::object subtitle) {
    py::object infobar = self.attr("infobar");
    // Asking for what is already selected does nothing, which includes None when no subtitle is
    // selected.
    if (!py::object(infobar.attr("selected_subtitle")).equal(subtitle)) infobar.attr("enableSubtitle")(subtitle);
}

std::string language_of(const py::handle& x, const tracks::LanguageLookup& lookup) {
    try {
        // The language code is the fifth member. A shorter tuple raises here and is caught below,
        // so the row gets an empty language and the page is still built.
        py::object code = py::reinterpret_borrow<py::object>(x)[py::int_(4)];
        if (!PyUnicode_Check(code.ptr())) return "";
        return tracks::subtitle_language(py::str(code), lookup);
    } catch (py::error_already_set&) {
        return "";
    }
}

void add_quick_menu_row(const py::object& self, Lists& lists) {
    py::object infobar = self.attr("infobar");
    py::object selected = infobar.attr("selected_subtitle");
    // The DVD player is told by its class name in the repr, which needs no import of it; its
    // infobar gets no quick-menu row.
    const bool dvd_player = std::string(py::repr(infobar)).find(".DVDPlayer'>") != std::string::npos;
    if (tracks::quick_menu_offered(truthy(selected), equals_no_subtitle(selected)) && !dvd_player)
        lists.settings.append(global("getConfigListEntry")(tr("Subtitle Quickmenu"), global("ConfigNothing")(),
                                                            py::none()));
}

void construct_subtitle_selection(py::object self, py::object session, py::object infobar) {
    global("AudioSelection").attr("__init__")(self, session, infobar, py::arg("page") = global("PAGE_SUBTITLES"));
    // Comes after the base constructor, so this skin name is the one that stands.
    take_skin_name(self, "KIVplayerAudioSubtitlesChoose_");
}

}  // namespace

void build_subtitle_page(const py::object& self, const py::object& subtitles, Lists& lists) {
    self.attr("setTitle")(tr("Subtitle selection"));
    // Without a list only the title and perhaps the quick-menu row are set; `selected_index` keeps
    // the caller's value.
    if (!subtitles.is_none()) {
        const std::vector<tracks::SubtitleTuple> values = values_of(subtitles);
        const tracks::Marks marks = tracks::mark_rows(values, subtitle_value(self.attr("selectedSubtitle")));
        const tracks::LanguageLookup lookup = language_lookup();
        const std::string unknown = py::str(tr("unknown"));
        size_t row = 0;
        for (py::handle x : subtitles) {
            const tracks::SubtitleText text = tracks::subtitle_text(values[row], unknown);
            // The entry itself goes first because key_ok takes member 0 as the choice. `values`,
            // `marks` and the list are read by the same `row`: if row 2 is the marked one, its
            // last column is "X" and the others' is empty.
            lists.streams.append(py::make_tuple(x, "", text.number, text.description, language_of(x, lookup),
                                                marks.marked[row] ? "X" : ""));
            ++row;
        }
        lists.selected_index = marks.selected_index;
    }
    add_quick_menu_row(self, lists);
}

void add_subtitle_page(ClassBuilder& c) {
    c.def("getSubtitleList", &get_subtitle_list)
        .def("subtitlesEnabled", &subtitles_enabled)
        .def("enableSubtitle", &enable_subtitle, py::arg("subtitle"));
}

void add_subtitle_selection(ClassBuilder& c) {
    c.def("__init__", &construct_subtitle_selection, py::arg("session"), py::arg("infobar") = py::none());
}

}  // namespace kiv::trackmenu
