// camcycledialog and restartdaydialog: a question over a list of choices, closed with the value
// of the chosen row, or -1 on EXIT. The window is fitted around the question once laid out.
#include <string>
#include <utility>
#include <vector>

#include "camcycle.h"
#include "core/cron/dialog_geometry.h"

namespace kiv::camcycle {
namespace {

// Describes one dialog as data, so both share all the code below. The number beside each label is
// the value close() receives, and the two heights are handed to choice_layout.
struct Dialog {
    const char* name;
    std::vector<std::pair<const char*, int>> rows;
    int extra_height;  // below the question
    int list_height;
};

const Dialog kHowOften{"camcycledialog", {{"Daily", 0}, {"Weekly", 1}, {"Off", 2}}, 90, 80};
// Sunday as 0 up to Saturday as 6 is cron's own numbering of weekdays, so the order of labels and
// numbers must stay paired.
const Dialog kWeekday{"restartdaydialog",
                      {{"Sunday", 0},
                       {"Monday", 1},
                       {"Tuesday", 2},
                       {"Wednesday", 3},
                       {"Thursday", 4},
                       {"Friday", 5},
                       {"Saturday", 6}},
                      200,
                      190};

// The skin's applet runs the fit: one call, the rule itself is C++. The question picture is the
// panel's own, so the dialog opens under a skin without the host's icons.
std::string skin_of(const Dialog& d) {
    // The window height of 10 and the question height of 0 are only starting values that
    // auto_resize replaces. The applet calls it by the name registered in add_dialog, and the
    // widget names must match the entries put in construct.
    return std::string("<screen name=\"") + d.name +
           "\" position=\"60,245\" size=\"600,10\" title=\"Cam Restarter\">\n"
           "  <widget name=\"text\" position=\"65,8\" size=\"520,0\" font=\"Regular;22\" />\n"
           "  <widget name=\"QuestionPixmap\" pixmap=\"/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/input_question.png\" position=\"5,5\" "
           "size=\"53,53\" alphatest=\"on\" />\n"
           "  <widget name=\"list\" position=\"100,100\" size=\"480,375\" />\n"
           "  <applet type=\"onLayoutFinish\">self.autoResize()</applet>\n"
           "</screen>";
}

void construct(const Dialog& d, py::object self, py::object session, py::object text) {
    host::global("Screen").attr("__init__")(self, session);
    // The question is stored under two keys that differ only in case; this skin draws the
    // lower-case one. The attribute set next is separate and is what text_form prints.
    host::put(self, {{"text", host::label(text)}, {"Text", host::static_text(text)}});
    self.attr("text") = text;
    host::put(self, {{"QuestionPixmap", host::pixmap()}});
    py::list rows;
    // Each row is a pair of translated label and value. The list shows the label, and `ok` relies
    // on the value being at index 1.
    for (const auto& [row, value] : d.rows) rows.append(py::make_tuple(tr(row), value));
    self.attr("list") = rows;
    host::put(self, {{"list", host::global("MenuList")(rows)}});
    // The repeated events share the handlers of the single presses, so holding a key keeps the
    // selection moving.
    host::actions(self, "actions", host::ActionMap, {"MsgBoxActions", "DirectionActions"},
                  {{"cancel", "cancel"},
                   {"ok", "ok"},
                   {"up", "up"},
                   {"down", "down"},
                   {"left", "left"},
                   {"right", "right"},
                   {"upRepeated", "up"},
                   {"downRepeated", "down"},
                   {"leftRepeated", "left"},
                   {"rightRepeated", "right"}},
                  -1);
}

void auto_resize(const Dialog& d, py::object self) {
    py::object text = host::entry(self, "text");
    // The question's size is known only after layout, which is why the skin's onLayoutFinish
    // applet starts this. Everything is measured before the first resize, so choice_layout works
    // on the unchanged window.
    py::tuple needed = text.attr("getSize")();
    const host::Size window = host::size_of(self);
    const host::Point origin = host::position_of(self);
    const auto fit = kiv::cron::choice_layout(needed[0].cast<int>(), needed[1].cast<int>(),
                                              {origin.x, origin.y, window.width, window.height}, d.extra_height,
                                              d.list_height);
    host::resize(self, fit.window.width, fit.window.height);
    host::resize(text, fit.label.width, fit.label.height);
    py::object list = host::entry(self, "list");
    host::move(list, fit.list.x, fit.list.y);
    host::resize(list, fit.list.width, fit.list.height);
    host::move(self, fit.window.x, fit.window.y);
}

void ok(py::object self) {
    // For the row "Weekly" the pair's second item is 1, and the dialog closes with 1.
    py::object current = host::entry(self, "list").attr("getCurrent")();
    self.attr("close")(current.attr("__getitem__")(1));
}

// -1 lies outside the row values, which run from 0 to 6 at most, so the opener can tell leaving
// from choosing the first row.
void cancel(py::object self) { self.attr("close")(-1); }

void move(py::object self, py::object direction) {
    host::entry(self, "list").attr("instance").attr("moveSelection")(direction);
}

void move_by(py::object self, const char* direction) {
    // Goes through the instance's own `move`, so a subclass that overrides it also receives the
    // arrow keys; the direction is looked up by name on eListbox.
    self.attr("move")(host::global("eListbox").attr(direction));
}

py::str text_form(py::object self) {
    // Gives the class's text followed by the question in brackets, such as <class
    // 'x.camcycledialog'>(How often?).
    return py::str("{}({})").format(py::str(py::type::of(self)), self.attr("text"));
}

void add_dialog(py::module_& m, const Dialog& d) {
    ClassBuilder c(m, d.name, {host::global("Screen")});
    c.skin(skin_of(d));
    // The handlers keep a reference to `d` for as long as the class exists. That holds because
    // both dialogs are namespace constants; a temporary Dialog passed to add_dialog would leave
    // them dangling.
    c.def("__init__", [&d](py::object self, py::object session, py::object text) { construct(d, self, session, text); },
          py::arg("session"), py::arg("text"))
        .handler("autoResize", [&d](py::object self) { auto_resize(d, self); })
        .handler("ok", &ok)
        .handler("cancel", &cancel)
        .handler("up", [](py::object self) { move_by(self, "moveUp"); })
        .handler("down", [](py::object self) { move_by(self, "moveDown"); })
        .handler("left", [](py::object self) { move_by(self, "pageUp"); })
        .handler("right", [](py::object self) { move_by(self, "pageDown"); })
        .def("move", &move, py::arg("direction"))
        .def("__repr__", &text_form);
}

}  // namespace

void add_choice_dialogs(py::module_& m) {
    add_dialog(m, kWeekday);
    add_dialog(m, kHowOften);
}

}  // namespace kiv::camcycle
