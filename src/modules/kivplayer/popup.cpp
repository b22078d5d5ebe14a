// KIVpopUpMenu: the player's menu overlay, a column of up to 25 rows with a marker that up and
// down move, answering the three fields of the marked row. The rows, their size and place come
// anew with every showing.
#include <vector>

#include "core/player/popup.h"
#include "player.h"

namespace kiv::player {
namespace {

// The pair serves two failures: config.json giving no colours, and the host being unable to parse
// the ones it gave.
const char* kRowColour = "#FFFFFF";
const char* kHighlightColour = "#FFFF00";

py::object row_widget(const py::object& self, int i) { return entry(self, ("button" + std::to_string(i)).c_str()); }

// The type is tested first, so a number or None compares as different without being converted.
bool is_text(const py::handle& v, const char* text) { return py::isinstance<py::str>(v) && py::str(v).cast<std::string>() == text; }

// Field `index` of a row as the list shows or answers it; a missing field (or row) reads "".
py::object field(const py::object& rows, int row, int index) {
    // Python errors of both lookups end here: an index past the end, or a row that cannot be
    // indexed.
    try {
        return rows[py::int_(row)][py::int_(index)];
    } catch (py::error_already_set&) {
        return py::str("");
    }
}

void construct(py::object self, py::object session) {
    self.attr("session") = session;
    global("Screen").attr("__init__")(self, session);
    take_skin_name(self, "KIVplayerpopupMenuCenter_");
    // Priority -1 puts these keys ahead of maps at the host's default of 0. Only OK, up and down
    // are bound here; keyLeft and keyRight are left to callers.
    host::actions(self, "actions", host::ActionMap, {"OkCancelActions", "DirectionActions"},
                  {{"ok", "response"}, {"up", "keyUp"}, {"down", "keyDown"}}, -1);
    self.attr("Shown") = false;
    // The labels are made once and reused by each showing; start fills, sizes and moves just the
    // rows it needs.
    for (int i = 0; i < kPopupRows; ++i) self.attr("__setitem__")("button" + std::to_string(i), host::label());
    host::put(self, {{"marker", host::label()}, {"grey", host::pixmap()}});
    self.attr("button_index") = 0;
    // Until the first start, a count of 0 makes keyUp and keyDown return at once, and the empty
    // list makes response answer three empty texts.
    self.attr("count_rows") = 0;
    self.attr("text_in_rows") = py::list();
    for (const char* a : {"odgovor0", "odgovor1", "odgovor2"}) self.attr(a) = "";
    // Has to follow take_skin_name, because the colour keys are built from internalSkin. start
    // does not read config.json again, so it works with the colours stored here.
    self.attr("dajConfig")();
}

// Both colours from config.json, or both defaults.
void read_colours(py::object self) {
    // Both values are fetched before either attribute is set, so a missing highlight key also
    // discards the row colour and the defaults below apply as a pair.
    if (host::fallback<py::error_already_set>("KIVpopUpMenu", "colours that cannot be read give way to the defaults", [&] {
        py::object json = json_settings();
        self.attr("_JSON_CONFIG") = json;
        const std::string skin = py::str(self.attr("internalSkin"));
        py::object row = json[py::str(skin + "_context_menu_font_color")];
        py::object highlight = json[py::str(skin + "_context_menu_highlight_font_color")];
        self.attr("internalSkin_context_menu_font_color") = py::str(row);
        self.attr("internalSkin_context_menu_highlight_font_color") = py::str(highlight);
    }))
        return;
    self.attr("internalSkin_context_menu_font_color") = kRowColour;
    self.attr("internalSkin_context_menu_highlight_font_color") = kHighlightColour;
}

// The host colours of the two texts; a text the host cannot read gives the default pair.
std::pair<py::object, py::object> colours(const py::object& self) {
    try {
        return {global("parseColor")(self.attr("internalSkin_context_menu_font_color")),
                global("parseColor")(self.attr("internalSkin_context_menu_highlight_font_color"))};
    } catch (py::error_already_set&) {
        return {global("parseColor")(kRowColour), global("parseColor")(kHighlightColour)};
    }
}

// A side of the corner: "center", or pixels (a number or a text holding one).
Side side_of(const py::object& value) {
    // Only the exact text "center" centres. Anything else goes through Python's int(): 120 and
    // "120" both give 120, while another word raises.
    if (is_text(value, "center")) return {true, 0};
    return {false, to_int(value).cast<int>()};
}

void start(py::object self, py::object rows, py::object text_in_rows, py::object button_height, py::object button_width,
           py::object pos_left, py::object pos_top, py::object width_offset, py::object mark_index) {
    // These four numbers are converted before any attribute or widget changes, so one that int()
    // refuses leaves the previous showing as it was. The width and the corner are converted
    // further down.
    const int count = popup_rows(to_int(rows).cast<long long>(), py::len(text_in_rows));
    const int height = popup_row_height(to_int(button_height).cast<int>(), count, global("screen_height").cast<int>());
    const int offset = to_int(width_offset).cast<int>();
    const int marked = to_int(mark_index).cast<int>();
    self.attr("count_rows") = count;
    // This is the caller's own list, not a copy, and response reads its answers from it later.
    self.attr("text_in_rows") = text_in_rows;
    const auto [row_colour, highlight] = colours(self);
    for (int i = 0; i < count; ++i) {
        py::object label = field(text_in_rows, i, 0);
        py::object widget = row_widget(self, i);
        widget.attr("instance").attr("setForegroundColor")(row_colour);
        // Repeated on every pass because the line above may just have given the marked row the
        // plain colour. With markIndex 3, pass 3 paints row 3 plain and then highlights it again,
        // so it ends highlighted. The default -1 highlights nothing.
        if (marked >= 0 && marked < kPopupRows)
            row_widget(self, marked).attr("instance").attr("setForegroundColor")(highlight);
        host::set_text(widget, label);
    }
    PopupWidth kind;
    // The text test comes first because int("auto") would raise. A width of 300 becomes Given 300;
    // None or 0 leaves `kind` at its default.
    if (is_text(button_width, "auto")) {
        kind.kind = PopupWidth::Auto;
    } else if (!button_width.is_none() && to_int(button_width).cast<int>() != 0) {
        kind = {PopupWidth::Given, to_int(button_width).cast<int>()};
    }
    std::vector<int> label_widths;
    // The rows are measured only after the loop above has set their labels, since getSize reports
    // the size of the current text.
    if (kind.kind == PopupWidth::Auto)
        for (int i = 0; i < count; ++i)
            label_widths.push_back(py::tuple(row_widget(self, i).attr("getSize")())[0].cast<int>());
    const int width = popup_width(kind, host::size_of(row_widget(self, 0)).width, label_widths, offset);
    for (int i = 0; i < count; ++i) host::resize(row_widget(self, i), width, height);
    host::resize(entry(self, "marker"), width, height);

    // The marker starts on row 0 whatever markIndex says: the highlight only colours a row and
    // does not select it.
    py::object first = host::text_of(row_widget(self, 0));
    self.attr("odgovor0") = first;
    host::set_text(entry(self, "marker"), first);
    self.attr("button_index") = 0;
    self.attr("odgovor1") = field(text_in_rows, 0, 1);
    self.attr("odgovor2") = field(text_in_rows, 0, 2);
    // An earlier showing may have left the marker on a lower row, so it goes back to the top.
    host::move(entry(self, "marker"), 0, 0);
    host::move(entry(self, "grey"), 0, 0);
    self.attr("show")();
    self.attr("Shown") = true;
    host::resize(self, width, height * count);
    // The height is read back from the window, so the background and the corner follow the size it
    // really has. Five rows of 60 ask for 300, with the last row at y 240.
    const int list_height = host::size_of(self).height;
    host::resize(entry(self, "grey"), width, list_height);
    for (int i = 0; i < count; ++i) host::move(row_widget(self, i), 0, i * height);
    // Placing the window comes last because centring needs its final width and height.
    const Corner corner = popup_corner(side_of(pos_left), side_of(pos_top), width, list_height,
                                       global("screen_width").cast<int>(), global("screen_height").cast<int>());
    host::move(self, corner.x, corner.y);
}

// The marker onto row `index` with that row's label.
void mark_row(const py::object& self, int index) {
    // The position comes from the row widget itself, so start must have laid out the rows first.
    // The index is not checked here; callers pass one that has a row.
    self.attr("button_index") = index;
    py::object row = row_widget(self, index);
    host::set_text(entry(self, "marker"), host::text_of(row));
    const host::Point at = host::position_of(row);
    host::move(entry(self, "marker"), at.x, at.y);
}

std::function<bool(int)> blank_rows(const py::object& self) {
    // The lambda holds its own reference to the screen and reads the labels when asked. A label of
    // one space does not count as blank.
    return [self](int i) {
        py::object text = host::text_of(row_widget(self, i));
        return py::isinstance<py::str>(text) && py::len(text) == 0;
    };
}

void key_up(py::object self) {
    const int count = self.attr("count_rows").cast<int>();
    // With no rows there is nothing to mark, and the stepping functions are not asked.
    if (count <= 0) return;
    mark_row(self, popup_up(self.attr("button_index").cast<int>(), count, blank_rows(self)));
}

void key_down(py::object self) {
    const int count = self.attr("count_rows").cast<int>();
    if (count <= 0) return;
    mark_row(self, popup_down(self.attr("button_index").cast<int>(), count, blank_rows(self)));
}

void key_left(py::object self) {
    // The index is stored before the drawing, so response answers for the first row even if the
    // marker could not be moved.
    self.attr("button_index") = 0;
    host::guarded("KIVpopUpMenu.keyLeft", [&] { mark_row(self, 0); });
}

void key_right(py::object self) {
    // Three rows give index 2. With none it is -1, and no widget is touched.
    const int last = self.attr("count_rows").cast<int>() - 1;
    self.attr("button_index") = last;
    if (last >= 0) host::guarded("KIVpopUpMenu.keyRight", [&] { mark_row(self, last); });
}

// The three fields of the marked row, without surrounding blanks; a missing one is "".
py::tuple response(py::object self) {
    const int index = self.attr("button_index").cast<int>();
    py::object rows = self.attr("text_in_rows");
    const char* names[] = {"odgovor0", "odgovor1", "odgovor2"};
    for (int f = 0; f < 3; ++f) {
        // Each field starts empty and is tried by itself, so one failure does not cost the others.
        // A row of "Stop " and "x" answers "Stop", "x" and "". A field without strip(), such as a
        // number, also answers "".
        py::object value = py::str("");
        host::fallback<py::error_already_set>("KIVpopUpMenu", "a row without this answer shows it empty",
                                              [&] { value = rows[py::int_(index)][py::int_(f)].attr("strip")(); });
        self.attr(names[f]) = value;
    }
    return py::make_tuple(self.attr("odgovor0"), self.attr("odgovor1"), self.attr("odgovor2"));
}

// Rows and index stay in place, so response still answers for the marked row after the menu is
// hidden.
void stop(py::object self) {
    self.attr("hide")();
    self.attr("Shown") = false;
}

}  // namespace

void add_popup_menu(ClassBuilder& c) {
    // The names given here are the ones the key map in construct looks up, so both must change
    // together. The default list is created once and shared between calls, which works because
    // start only stores and reads it.
    c.def("__init__", &construct, py::arg("session"))
        .def("start", &start, py::arg("rows"), py::arg("text_in_rows") = py::list(), py::arg("button_height") = 60,
             py::arg("button_width") = 0, py::arg("pos_left") = 0, py::arg("pos_top") = 0, py::arg("width_offset") = 0,
             py::arg("markIndex") = -1)
        .handler("keyLeft", &key_left)
        .handler("keyRight", &key_right)
        .handler("keyUp", &key_up)
        .handler("keyDown", &key_down)
        .handler("response", &response)
        .def("stop", &stop)
        .def("dajConfig", &read_colours);
}

}  // namespace kiv::player
