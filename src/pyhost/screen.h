// What every screen does with the host: its entries (widgets, sources, key maps), its key maps
// as tables, timers that call its methods, and the small set of widget calls that every screen
// makes. A host call is spelt once, here.
//
//     host::put(self, {{"oktext", host::label(tr("OK"))}, {"ok", host::pixmap()}});
//     host::actions(self, "actions", host::ActionMap, {"SetupActions"},
//                   {{"ok", "keySelect"}, {"cancel", "keyCancel"}}, -2);
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <span>
#include <string>
#include <utility>

namespace kiv::host {
namespace py = pybind11;

// ---------------------------------------------------------------- entries

// Sets screen[name] = component for each row, in the order given.
void put(const py::object& screen, std::initializer_list<std::pair<const char*, py::object>> entries);
// screen[name]; a missing entry raises KeyError.
py::object entry(const py::object& screen, const char* name);

// Host components, created empty or with the given text.
py::object label(const py::object& text = py::str(""));
py::object pixmap();
py::object static_text(const py::object& text = py::str(""));

// ---------------------------------------------------------------- window titles

// A window title the host takes, whatever the caller gave. Both host families refuse a title
// that is no str, or a str that is no UTF-8, once the window exists (a crash in a handler), and
// lose it before. A str or bytes shows as the panes show a name (valid_text of its bytes: each
// sequence that is no UTF-8 as U+FFFD), None as no title, any other value as its str().
py::str title_text(const py::handle& title);
// screen.setTitle(title_text(title)).
void set_title(const py::object& screen, const py::handle& title);

// Whether the active skin (or a skin file the host loaded) defines a screen of this name; when
// not, the host lays the screen out from its own inline skin.
bool skin_has_screen(const char* name);

// Tells the user that a screen or function a key needs is missing from this image: the host's
// message box "<label> is not installed" (the template through `underscore`), for 10 seconds.
void say_not_installed(const py::object& session, const py::object& underscore, const std::string& label);

// ---------------------------------------------------------------- key maps

enum MapKind { ActionMap, NumberActionMap, HelpableActionMap };

struct Binding {
    const char* action;
    const char* method;  // a method of the screen
};

// Makes the map of `kind` over `contexts` with `bindings` and priority `prio` and stores it as
// screen[entry]; returns it. A helpable map names the screen as its parent.
py::object actions(const py::object& screen, const char* entry, MapKind kind,
                   std::initializer_list<const char*> contexts, std::initializer_list<Binding> bindings,
                   int prio = 0);
// As above, with the handlers given as callables (a widget's own method, for example
// `text.pageUp`), action -> callable.
py::object actions(const py::object& screen, const char* entry, MapKind kind,
                   std::initializer_list<const char*> contexts, const py::dict& handlers, int prio = 0);

// ---------------------------------------------------------------- hosted dialogs

// A hosted dialog of a screen: the attribute that keeps it, and the module global that names
// its class.
struct HostedDialog {
    const char* attribute;
    const char* cls;
};

// Makes each dialog of `table` with session.instantiateDialog, in the order given; the attribute
// is None first, so that a failure part way leaves no stale dialog for the close hook.
void open_hosted_dialogs(const py::object& owner, const py::object& session, std::span<const HostedDialog> table);

// While a hosted dialog is up, the screen's own `actions` map and its list widgets' own keys are
// off, and `map` (the screen's map for the dialog's keys) and the dialog's own `actions` map take
// the keys; `keys_back` undoes it (the lists' keys on again: not for a screen that keeps a list's
// own keys off for good, as the host's ConfigList does).
void keys_to_dialog(const py::object& screen, const char* map, const py::object& dialog);
void keys_back(const py::object& screen, const char* map, const py::object& dialog);

// Releases a hosted dialog kept in owner.<attribute> (nothing when it is None or absent): the
// attribute becomes None, the dialog's own `actions` map is switched off (the host leaves a
// begun map bound after the delete), its timers stop (a countdown would tick into the deleted
// dialog), then the session deletes it. Failures of the first steps are logged under `where`.
void release_hosted_dialog(const py::object& owner, const char* attribute, const char* where);
// Each dialog of `table`, as above, in the order given.
void release_hosted_dialogs(const py::object& owner, std::span<const HostedDialog> table, const char* where);

// ---------------------------------------------------------------- timers

// A callable for the host (a hook list, a signal, a service-event map) that calls
// screen.<method>() through the host boundary, logged as "<Class>.<method>".
py::object callback(const py::object& screen, const char* method);
// A host timer whose one callback is callback(screen, method).
py::object timer(const py::object& screen, const char* method);

// ---------------------------------------------------------------- widget calls

struct Size {
    int width, height;
};
struct Point {
    int x, y;
};

// A text that is no UTF-8 (a lone surrogate) is set with U+FFFD in its place (valid_text).
void set_text(const py::object& widget, const py::object& text);
py::object text_of(const py::object& widget);
void show(const py::object& widget);  // the component's show/hide (also remembered before layout)
void hide(const py::object& widget);
// Geometry of a laid-out widget or screen (its `instance`).
Size size_of(const py::object& widget);
Point position_of(const py::object& widget);
void move(const py::object& widget, int x, int y);
void resize(const py::object& widget, int width, int height);
void set_pixmap(const py::object& widget, const py::object& pixmap);
// Switches the selection bar of a list source (Components.Sources.List) on or off. The host's
// source has no switch of its own (some images add `selectionEnabled`, used when present); the
// skin's Listbox renderer behind it has `selection_enabled`, and a converter between the two
// keeps the value the renderer reads back at every change of the rows.
void enable_selection(const py::object& source, bool on);
// A picture widget shows the picture file (the host decodes it; a missing file shows nothing).
void set_pixmap_file(const py::object& widget, const std::string& file);
// The host's geometry values.
py::object point(int x, int y);
py::object size(int width, int height);

}  // namespace kiv::host
