// SimpleEntry and ExtrasList: the scheduler's row list, a multi-content list with a picture and
// a text per row whose selection passes over divider rows ("---").
#include <map>

#include "camcycle.h"
#include "core/cron/dialog_geometry.h"

namespace kiv::camcycle {
namespace {

// simple_entry builds rows as Python lists, and ExtrasList's construct hands them to the native
// content object, which post_widget_create ties to the widget. From then on a moved selection
// calls selection_changed, which looks up the row, lets step_over_divider leave a divider, and
// runs the onSelectionChanged callbacks. The attribute "last" carries the previous index from one
// notification to the next, and divider_step needs it to choose the way to go.
constexpr const char* kPictures = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/";
constexpr const char* kDivider = "---";

py::tuple pair(int a, int b) { return py::make_tuple(a, b); }

// The first element is a (name, picture) tuple, not a drawn cell. selection_changed looks for the
// divider text at position 0 of a row's elements, so the name must stay first in it.
py::list simple_entry(py::object name, host::Path picture) {
    py::list row;
    row.append(py::make_tuple(name, host::fs_str(picture.bytes)));
    const py::str path = host::fs_str(host::box(kPictures) + picture.bytes);
    const bool divider = name.equal(py::str(kDivider));
    const auto cells = kiv::cron::entry_cells(corvel_active(), divider);
    // A picture that is not on disk leaves the row with its text cell alone.
    if (host::truthy(host::global("fileExists")(path))) {
        row.append(host::global("MultiContentEntryPixmapAlphaTest")(
            py::arg("pos") = pair(cells.picture.x, cells.picture.y),
            py::arg("size") = pair(cells.picture.width, cells.picture.height),
            py::arg("png") = host::global("loadPNG")(path)));
    }
    row.append(host::global("MultiContentEntryText")(py::arg("pos") = pair(cells.text.x, cells.text.y),
                                                     py::arg("size") = pair(cells.text.width, cells.text.height),
                                                     py::arg("font") = 0, py::arg("text") = name));
    return row;
}

void construct(py::object self, py::object list, py::object wrap_around) {
    host::global("GUIComponent").attr("__init__")(self);
    self.attr("l") = host::global("eListboxPythonMultiContent")();
    self.attr("list") = list;
    self.attr("l").attr("setList")(list);
    // Font 0 is shared by all rows, so its size is asked for with divider false; the text cells in
    // simple_entry refer to it by that index.
    const auto cells = kiv::cron::entry_cells(corvel_active(), false);
    self.attr("l").attr("setFont")(0, host::global("gFont")("Regular", cells.font_size));
    self.attr("l").attr("setItemHeight")(kiv::cron::kRowHeight);
    self.attr("onSelectionChanged") = py::list();
    self.attr("enableWrapAround") = wrap_around;
    self.attr("last") = 0;
}

void post_widget_create(py::object self, py::object instance) {
    instance.attr("setContent")(self.attr("l"));
    instance.attr("selectionChanged").attr("get")().attr("append")(self.attr("selectionChanged"));
    if (host::truthy(self.attr("enableWrapAround"))) instance.attr("setWrapAround")(true);
}

// Moves over dividers still under way, by list: each move notifies again from inside the move,
// and a list of dividers only would otherwise go round for ever.
std::map<PyObject*, int>& steps_under_way() {
    static std::map<PyObject*, int> steps;
    return steps;
}

void step_over_divider(py::object self, int index) {
    const int rows = static_cast<int>(py::len(self.attr("list")));
    const int last = self.attr("last").cast<int>();
    auto& steps = steps_under_way();
    PyObject* key = self.ptr();
    const auto step =
        kiv::cron::divider_step(index, last, rows, host::truthy(self.attr("enableWrapAround")), steps[key]);
    // Reading steps[key] above created a 0 entry if none was there. Dropping it keeps idle lists
    // out of the map, so a later object at the same address does not inherit a count.
    if (step == kiv::cron::Step::None) {
        if (steps[key] == 0) steps.erase(key);
        return;
    }
    ++steps[key];
    // A destructor lowers the count, so it also falls when up or down throws. Two nested moves
    // count 1, 2, then 1, 0, and the entry goes at 0.
    struct Done {
        PyObject* key;
        ~Done() {
            auto& s = steps_under_way();
            if (--s[key] <= 0) s.erase(key);
        }
    } done{key};
    self.attr(step == kiv::cron::Step::Up ? "up" : "down")();
}

void selection_changed(py::object self) {
    bool divider = false;
    try {
        const int index = self.attr("getSelectionIndex")().cast<int>();
        py::object row = self.attr("list").attr("__getitem__")(index);
        for (py::handle element : row) {
            if (element.attr("__getitem__")(0).equal(py::str(kDivider))) {
                divider = true;
                step_over_divider(self, index);
                break;
            }
        }
    } catch (const py::error_already_set&) {
        // a row that cannot be tested is taken as it is
    } catch (const py::cast_error&) {
    }
    self.attr("last") = self.attr("getSelectionIndex")();
    // The move made its own nested notification. If row 1 is a divider and the step goes down to a
    // plain row 2, the nested call has already set "last" to 2 and run the callbacks; running them
    // here would repeat them.
    if (divider) return;
    for (py::handle fn : py::list(self.attr("onSelectionChanged"))) fn();
}

}  // namespace

void add_rows(py::module_& m) {
    m.def("SimpleEntry", &simple_entry, py::arg("name"), py::arg("picture"));

    ClassBuilder c(m, "ExtrasList",
                   {host::global("MenuList"), host::global("HTMLComponent"), host::global("GUIComponent")});
    c.attr("GUI_WIDGET", host::global("eListbox"));
    c.def("__init__", &construct, py::arg("list"), py::arg("enableWrapAround") = false)
        .def("postWidgetCreate", &post_widget_create, py::arg("instance"))
        .handler("selectionChanged", &selection_changed);
}

}  // namespace kiv::camcycle
