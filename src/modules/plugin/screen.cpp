// The panel screen: construction, the parental guard's question, row making, focus and the two
// selection hooks that keep the detail list, the description, the counter and the arrows current.
#include "core/panel/rows.h"
#include "core/panel/rules.h"
#include "plugin.h"

namespace kiv::panel_module {
namespace panel = kiv::panel;

namespace {

py::object main_list(const py::object& self) { return widget(self, "mainList"); }
py::object extra_list(const py::object& self) { return widget(self, "extraList"); }

bool focused(const py::object& self, const py::object& list) { return py::object(self.attr("selectedList")).is(list); }

void select_lists(const py::object& self, panel::Focus focus) {
    const auto look = panel::look(focus);
    host::enable_selection(main_list(self), look.main_selectable);
    host::enable_selection(extra_list(self), look.detail_selectable);
}

void show_markers(const py::object& self, panel::Focus focus) {
    const auto look = panel::look(focus);
    look.main_marker ? host::show(widget(self, "myPic0")) : host::hide(widget(self, "myPic0"));
    look.detail_marker ? host::show(widget(self, "myPic1")) : host::hide(widget(self, "myPic1"));
}

// The description of a list's current row.
py::str current_description(const py::object& list) { return py::str(list.attr("getCurrent")()[py::int_(2)]); }

}  // namespace

void construct(py::object self, py::object session, py::object) {
    name("Screen").attr("__init__")(self, session);
    self.attr("session") = session;
    // the guard is initialised once in every case: a second call would ask twice on some images
    name("ProtectedScreen").attr("__init__")(self);
    self.attr("skinName") = "tManager";
    self.attr("mainList") = py::list();
    host::put(self, {{"mainList", name("List")(self.attr("mainList"))}});
    self.attr("extraList") = py::list();
    host::put(self, {{"extraList", name("List")(self.attr("extraList"))}});
    self.attr("selectedList") = py::list();  // neither source until construction ends
    main_list(self).attr("onSelectionChanged").attr("append")(self.attr("selChanged"));
    extra_list(self).attr("onSelectionChanged").attr("append")(self.attr("selExtraChanged"));
    // INFO gives "info" in SetupActions only on some images; EPGSelectActions gives it on all.
    // The host binds each list's own keys below this map and gives them to the first visible
    // list, whichever has the focus: NavigationActions gives every key of a list in both families
    // (the arrows with their repeats, which DirectionActions gives the other family as
    // "upRepeated" ...), KeyboardInputActions a held HOME or END.
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "ColorActions", "DirectionActions", "SetupActions", "MenuActions",
                   "EPGSelectActions", "NavigationActions", "KeyboardInputActions"},
                  {{"cancel", "exit"},
                   {"ok", "keyOk"},
                   {"info", "about"},
                   {"menu", "exit"},
                   {"left", "keyLeft"},
                   {"right", "keyRight"},
                   {"up", "keyUp"},
                   {"down", "keyDown"},
                   {"pageUp", "keyPageUp"},
                   {"pageDown", "keyPageDown"},
                   {"top", "keyTop"},
                   {"home", "keyTop"},
                   {"bottom", "keyBottom"},
                   {"end", "keyBottom"}},
                  -2);
    host::put(self, {{"title", host::label(py::str("tManager ") + py::str(name("version")))},
                     {"description", host::label()},
                     {"countR", host::label(py::str(""))}});
    host::put(self, {{"up", host::pixmap()}, {"down", host::pixmap()}});
    const std::string pictures(panel::kPictures);
    self.attr("uppointer") = text(pictures + "up.png");
    self.attr("downpointer") = text(pictures + "down.png");
    host::put(self, {{"myPic0", host::pixmap()}, {"myPic1", host::pixmap()}});
    self.attr("tManagerMainMenu")();
    self.attr("selectedList") = main_list(self);
    self.attr("onLayoutFinish").attr("append")(self.attr("selChanged"));
}

py::object is_protected(py::object) {
    py::object parental = name("config").attr("ParentalControl");
    const bool pin_active = host::truthy(parental.attr("setuppinactive").attr("value"));
    const bool main_menu = pin_active && host::truthy(parental.attr("config_sections").attr("main_menu").attr("value"));
    if (panel::guard(pin_active, main_menu) == panel::Guard::open) return py::bool_(false);
    py::object sections = parental.attr("config_sections");
    if (!py::hasattr(sections, "tmanager")) {
        // an image without the panel's own entry: reading it would fail the guard for good
        host::log_error("tManager.isProtected",
                        "config.ParentalControl.config_sections.tmanager is missing; the panel is not protected");
        return py::bool_(false);
    }
    return sections.attr("tmanager").attr("value");
}

void get_current_entry(py::object self) { describe(self, current_description(main_list(self))); }

void sel_changed(py::object self) {
    py::object main = main_list(self);
    if (focused(self, main)) {
        select_lists(self, panel::Focus::main);
        show_markers(self, panel::Focus::main);
        const std::string id = bytes_of(main.attr("getCurrent")()[py::int_(3)]);
        if (panel::is_category(id)) self.attr(id.c_str())();
        describe(self, tr("Press OK or right arrow to change the list."));
    }
    self.attr("indexLeft") = main.attr("index");
}

void sel_extra_changed(py::object self) {
    py::object extra = extra_list(self);
    if (focused(self, extra)) {
        show_markers(self, panel::Focus::detail);
        describe(self, current_description(extra));
    }
    const long rows = extra.attr("count")().cast<long>();
    host::set_text(widget(self, "countR"), py::str(std::to_string(rows)));
    host::set_pixmap_file(widget(self, "up"), host::box(host::fs_bytes(self.attr("uppointer"))));
    host::set_pixmap_file(widget(self, "down"), host::box(host::fs_bytes(self.attr("downpointer"))));
    for (const char* arrow : {"up", "down"})
        panel::arrows_shown(rows) ? host::show(widget(self, arrow)) : host::hide(widget(self, arrow));
}

void key_right(py::object self) {
    py::object extra = extra_list(self);
    self.attr("selectedList") = extra;
    extra.attr("index") = 0;  // sets off the detail hook: markers and description
    select_lists(self, panel::Focus::detail);
    describe(self, current_description(extra));
}

void key_left(py::object self) {
    py::object main = main_list(self);
    self.attr("selectedList") = main;
    main.attr("index") = self.attr("indexLeft");  // sets off the main hook: the category again
    select_lists(self, panel::Focus::main);
}

void key_up(py::object self) { self.attr("selectedList").attr("up")(); }
void key_down(py::object self) { self.attr("selectedList").attr("down")(); }
void key_page_up(py::object self) { self.attr("selectedList").attr("pageUp")(); }
void key_page_down(py::object self) { self.attr("selectedList").attr("pageDown")(); }
// The list source of the other family has no call for its ends.
void key_top(py::object self) { self.attr("selectedList").attr("index") = 0; }
void key_bottom(py::object self) {
    py::object list = self.attr("selectedList");
    const long rows = list.attr("count")().cast<long>();
    if (rows > 0) list.attr("index") = rows - 1;
}
void exit_panel(py::object self) { self.attr("close")(); }

py::tuple build_list_entry(py::object self, py::object title, py::object description, py::object se,
                           py::object image) {
    py::object picture = image;
    py::object tested = text(host::box(panel::kPictures)) + image;
    if (!host::truthy(name("fileExists")(tested))) picture = py::str(panel::kFallbackIcon);
    py::object folder = name("dirname")(name("modules")[name("__name__")].attr("__file__"));
    py::object png = name("LoadPixmap")(py::arg("cached") = true, py::arg("path") = folder + py::str("/pics/") + picture);
    return py::make_tuple(png, title, description, se);
}

}  // namespace kiv::panel_module
