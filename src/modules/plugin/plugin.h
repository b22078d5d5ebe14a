// Module `plugin`: the control panel's entry point (main-menu entry) and its screen `tManager`.
// One file per concern; module.cpp binds the names and lists every method in the class's order.
#pragma once

#include <string>
#include <string_view>

#include "core/panel/removal.h"
#include "pyhost/pyhost.h"

namespace kiv::panel_module {
namespace py = pybind11;
namespace host = kiv::host;

// ---------------------------------------------------------------- values (values.cpp)

// A module global as the module's own code reads it: a missing one is a NameError.
py::object name(const char* global);
py::object name(std::string_view global);
// Through the package's translation function.
py::str tr(std::string_view text);
// str(value) as bytes (surrogate escapes kept) and back.
std::string bytes_of(const py::handle& value);
py::str text(std::string_view bytes);
// A widget of the screen.
py::object widget(const py::object& self, const char* entry);
void describe(const py::object& self, const py::object& text);
// `from .<module> import <cls>` of the panel's package, at call time.
py::object import_tool(const char* module, const char* cls);
// The Python exception object for a C++ error being handled (OSError for a file error).
py::object python_error(const std::exception& e);

// ---------------------------------------------------------------- outside names (outside.cpp)

// A name of another plugin, of an optional host module or of the panel's own tools that a row
// opens (its screen, the backup functions), looked up when it is needed: NotInstalled when this
// image lacks it or it fails to load (logged once).
struct NotInstalled {
    std::string label;
};
py::object outside(std::string_view name);
// "<label> is not installed", for 10 seconds.
void say_not_installed(const py::object& self, const NotInstalled& missing);

// ---------------------------------------------------------------- screen (screen.cpp)

void construct(py::object self, py::object session, py::object args);
py::object is_protected(py::object self);
void get_current_entry(py::object self);
void sel_changed(py::object self);
void sel_extra_changed(py::object self);
void key_left(py::object self);
void key_right(py::object self);
void key_up(py::object self);
void key_down(py::object self);
void key_page_up(py::object self);
void key_page_down(py::object self);
void key_top(py::object self);
void key_bottom(py::object self);
void exit_panel(py::object self);
py::tuple build_list_entry(py::object self, py::object title, py::object description, py::object se,
                           py::object image);

// ---------------------------------------------------------------- categories (categories.cpp)

void main_menu(py::object self);
void build_category(py::object self, std::string_view id);

// ---------------------------------------------------------------- dispatch (dispatch.cpp)

void key_ok(py::object self);
void cccam_info_callback(py::object self, py::args values);
void open_setup(py::object self, py::object dialog);
void menu_closed(py::object self, py::args values);
void backup_done(py::object self, py::object retval);
void start_restore(py::object self, py::object ret);
void about(py::object self);

// ---------------------------------------------------------------- probes (probes.cpp)

void get_current_softcam(py::object self);
void check_devices(py::object self);
py::object check_softcam();

// ---------------------------------------------------------------- removal (removal.cpp)

void expand(py::object self, kiv::panel::Kind kind);
void append_removable_rows(py::object self, kiv::panel::Kind kind);
void choose(py::object self, kiv::panel::Kind kind);
void remove(py::object self, py::object answer, kiv::panel::Kind kind);

}  // namespace kiv::panel_module
