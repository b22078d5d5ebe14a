/*
 * Wraps the host's Python screens and widgets: it fills a screen's entries, binds keys to methods,
 * makes timers, and reads or changes widgets. Hosted dialogs have a life cycle here:
 * open_hosted_dialogs stores each one in an attribute of its owner, keys_to_dialog and keys_back
 * pass the keys over and return them, and release_hosted_dialog stops and deletes the dialog. Text
 * for titles and labels goes through valid_text first. All of it calls into Python and needs the
 * GIL.
 */
#include "pyhost/screen.h"

#include <string>

#include "pyhost/boundary.h"
#include "pyhost/module.h"
#include "pyhost/path.h"
#include "pyhost/session.h"

namespace kiv::host {

void put(const py::object& screen, std::initializer_list<std::pair<const char*, py::object>> entries) {
    for (const auto& [name, component] : entries) screen.attr("__setitem__")(name, component);
}

py::object entry(const py::object& screen, const char* name) { return screen.attr("__getitem__")(name); }

py::object label(const py::object& text) { return py::module_::import("Components.Label").attr("Label")(text); }

py::object pixmap() { return py::module_::import("Components.Pixmap").attr("Pixmap")(); }

py::object static_text(const py::object& text) {
    return py::module_::import("Components.Sources.StaticText").attr("StaticText")(text);
}

py::str title_text(const py::handle& title) {
    if (title.is_none()) return py::str("");
    if (PyUnicode_Check(title.ptr())) {
        if (PyUnicode_AsUTF8AndSize(title.ptr(), nullptr)) return py::reinterpret_borrow<py::str>(title);
        PyErr_Clear();
        // a name's surrogate escapes: its bytes, shown as the panes show them
        if (PyObject* bytes = PyUnicode_EncodeFSDefault(title.ptr()))
            return valid_text(py::reinterpret_steal<py::bytes>(bytes));
        PyErr_Clear();  // a surrogate that escapes no byte (from JSON, say)
        return valid_text(title);
    }
    // valid_text refuses a bytearray, so both kinds are made into bytes first.
    if (PyBytes_Check(title.ptr()) || PyByteArray_Check(title.ptr())) {
        PyObject* bytes = PyBytes_FromObject(title.ptr());
        if (!bytes) throw py::error_already_set();
        return valid_text(py::reinterpret_steal<py::bytes>(bytes));
    }
    // Any other object is shown by its str(), which may itself hold surrogates and so is checked
    // as well.
    return valid_text(py::str(title));
}

void set_title(const py::object& screen, const py::handle& title) { screen.attr("setTitle")(title_text(title)); }

void say_not_installed(const py::object& session, const py::object& underscore, const std::string& label) {
    py::object box = py::module_::import("Screens.MessageBox").attr("MessageBox");
    // The placeholder is filled after translation, so the translator is asked for the constant
    // text and not for one containing the label.
    py::object text = underscore(py::str("%s is not installed")).attr("__mod__")(fs_str(label));
    session.attr("open")(box, text, box.attr("TYPE_INFO"), py::arg("timeout") = 10);
}

bool skin_has_screen(const char* name) {
    py::module_ skin = py::module_::import("skin");
    for (const char* registry : {"domScreens", "dom_screens"}) {
        py::object screens = py::getattr(skin, registry, py::none());
        // The first registry that exists decides alone, even when the name is missing from it; the
        // second is tried only if the first is absent or None.
        if (!screens.is_none()) return screens.contains(name);
    }
    return false;
}

py::object actions(const py::object& screen, const char* entry_name, MapKind kind,
                   std::initializer_list<const char*> contexts, std::initializer_list<Binding> bindings, int prio) {
    py::dict handlers;
    // Each method is looked up now, so a missing one raises while the map is built and not at a
    // key press. If an action is listed twice, the later binding wins.
    for (const auto& b : bindings) handlers[b.action] = screen.attr(b.method);
    return actions(screen, entry_name, kind, contexts, handlers, prio);
}

// The helpable map takes the screen as its first argument, and a single context goes to it as a
// plain str, several as a list. The other kinds always get a list and no screen. The map is both
// stored under entry_name and returned.
py::object actions(const py::object& screen, const char* entry_name, MapKind kind,
                   std::initializer_list<const char*> contexts, const py::dict& handlers, int prio) {
    py::module_ maps = py::module_::import("Components.ActionMap");
    py::object map;
    if (kind == HelpableActionMap) {
        py::object context_arg;
        if (contexts.size() == 1) {
            context_arg = py::str(*contexts.begin());
        } else {
            py::list l;
            for (const char* c : contexts) l.append(c);
            context_arg = l;
        }
        map = maps.attr("HelpableActionMap")(screen, context_arg, handlers, prio);
    } else {
        py::list l;
        for (const char* c : contexts) l.append(c);
        map = maps.attr(kind == NumberActionMap ? "NumberActionMap" : "ActionMap")(l, handlers, prio);
    }
    screen.attr("__setitem__")(entry_name, map);
    return map;
}

void open_hosted_dialogs(const py::object& owner, const py::object& session, std::span<const HostedDialog> table) {
    for (const auto& d : table) {
        // The attribute exists as None while the dialog is being made. If that raises,
        // release_hosted_dialog finds None and skips it, and the dialogs opened earlier in the
        // table can still be released.
        owner.attr(d.attribute) = py::none();
        owner.attr(d.attribute) = session.attr("instantiateDialog")(global(d.cls));
    }
}

namespace {
// The host binds every list widget's own keys (ListboxActions) below the screens' maps, and the
// first visible list takes them, whichever list the user works in: the screen's lists must not
// take the keys a hosted dialog leaves.
void own_list_keys(const py::object& screen, bool on) {
    py::object list_window = py::module_::import("enigma").attr("eListbox");
    // Reads the screen as a dict of its entries, which it must be. An entry without an instance
    // yields None and is passed over.
    for (auto item : py::reinterpret_borrow<py::dict>(screen)) {
        py::object instance = py::getattr(item.second, "instance", py::none());
        if (py::isinstance(instance, list_window)) instance.attr("allowNativeKeys")(on);
    }
}
}  // namespace

// Hands the keys over: the screen's own map and lists let go before the map named by map and the
// dialog's "actions" begin. Each execBegin and execEnd here has its opposite in keys_back, so the
// two calls must come in pairs with the same map and dialog.
void keys_to_dialog(const py::object& screen, const char* map, const py::object& dialog) {
    py::object own = entry(screen, "actions");
    own.attr("setEnabled")(false);
    own.attr("execEnd")();
    own_list_keys(screen, false);
    py::object taking = entry(screen, map);
    taking.attr("setEnabled")(true);
    taking.attr("execBegin")();
    entry(dialog, "actions").attr("execBegin")();
}

void keys_back(const py::object& screen, const char* map, const py::object& dialog) {
    py::object own = entry(screen, "actions");
    own.attr("setEnabled")(true);
    own.attr("execBegin")();
    // Turns native keys on for every list of the screen; which of them had the keys before is not
    // remembered.
    own_list_keys(screen, true);
    py::object giving = entry(screen, map);
    giving.attr("setEnabled")(false);
    giving.attr("execEnd")();
    entry(dialog, "actions").attr("execEnd")();
}

void release_hosted_dialog(const py::object& owner, const char* attribute, const char* where) {
    py::object dialog = py::getattr(owner, attribute, py::none());
    if (dialog.is_none()) return;
    // Cleared before the teardown, so a second call, or one made during it, finds None and
    // returns. The local reference keeps the dialog alive until deleteDialog.
    owner.attr(attribute) = py::none();
    guarded(where, [&] {
        // The dialog is read as a dict here, so one without an "actions" entry gives None instead
        // of raising KeyError.
        py::object map = dialog.attr("get")("actions");
        if (!map.is_none()) {
            map.attr("setEnabled")(false);
            map.attr("execEnd")();
        }
        py::object timer_cls = py::module_::import("enigma").attr("eTimer");
        // Stops the timers held directly as attributes, so they cannot fire into the deleted
        // dialog. A timer inside a list or another object is not found by this loop.
        for (auto item : py::dict(dialog.attr("__dict__")))
            if (py::isinstance(item.second, timer_cls)) item.second.attr("stop")();
    });
    owner.attr("session").attr("deleteDialog")(dialog);
}

void release_hosted_dialogs(const py::object& owner, std::span<const HostedDialog> table, const char* where) {
    for (const auto& d : table) release_hosted_dialog(owner, d.attribute, where);
}

// Binds the method now and holds it, so the screen lives at least as long as the callback does.
// The place named to guarded reads like "MyScreen.refresh"; a callable without __self__ passes
// None as its owner.
py::object callback(const py::object& screen, const char* method) {
    py::object bound = screen.attr(method);
    std::string where = std::string(py::str(py::type::of(screen).attr("__name__"))) + "." + method;
    return py::cpp_function(
        [bound, where] { guarded(where, py::getattr(bound, "__self__", py::none()), [&] { bound(); }); });
}

// The timer is returned unstarted, and the caller has to keep it and start it.
py::object timer(const py::object& screen, const char* method) {
    py::object t = py::module_::import("enigma").attr("eTimer")();
    t.attr("callback").attr("append")(callback(screen, method));
    return t;
}

// The receiver's widgets take their texts as UTF-8: a name that is not (a file name off a FAT
// stick, a title from the web) is shown with U+FFFD where it cannot be.
void set_text(const py::object& widget, const py::object& text) {
    // Only a str is checked; any other object reaches the widget as it was given.
    widget.attr("setText")(PyUnicode_Check(text.ptr()) ? py::object(valid_text(text)) : text);
}
py::object text_of(const py::object& widget) { return widget.attr("getText")(); }
void show(const py::object& widget) { widget.attr("show")(); }
void hide(const py::object& widget) { widget.attr("hide")(); }

// Asks the widget's native instance, so it works only once the widget has one; the same holds for
// position_of, move, resize and the pixmap setters.
Size size_of(const py::object& widget) {
    py::object s = widget.attr("instance").attr("size")();
    return {s.attr("width")().cast<int>(), s.attr("height")().cast<int>()};
}

Point position_of(const py::object& widget) {
    py::object p = widget.attr("instance").attr("position")();
    return {p.attr("x")().cast<int>(), p.attr("y")().cast<int>()};
}

py::object point(int x, int y) { return py::module_::import("enigma").attr("ePoint")(x, y); }
py::object size(int width, int height) { return py::module_::import("enigma").attr("eSize")(width, height); }

void move(const py::object& widget, int x, int y) { widget.attr("instance").attr("move")(point(x, y)); }
void resize(const py::object& widget, int width, int height) {
    widget.attr("instance").attr("resize")(size(width, height));
}
void set_pixmap(const py::object& widget, const py::object& pixmap) {
    widget.attr("instance").attr("setPixmap")(pixmap);
}
namespace {
void enable_downstream(const py::handle& element, bool on, int depth) {
    py::object down = py::getattr(element, "downstream_elements", py::none());
    // The source counts as depth 0, so the walk handles at most five layers of downstream elements
    // and ends even if the chain loops.
    if (down.is_none() || depth > 4) return;
    for (auto e : down) {
        // An element with this attribute takes the setting itself, and nothing behind it is
        // visited.
        if (py::hasattr(e, "selection_enabled")) {
            e.attr("selection_enabled") = py::bool_(on);
            continue;
        }
        py::object kept = py::getattr(e, "selectionEnabled", py::none());
        // Only a plain value is overwritten: a callable selectionEnabled is a method, and
        // assigning to it would hide it. The walk goes on behind this element in either case.
        if (!kept.is_none() && !PyCallable_Check(kept.ptr())) e.attr("selectionEnabled") = py::bool_(on);
        enable_downstream(e, on, depth + 1);
    }
}
}  // namespace

// Takes either kind of object: one whose selectionEnabled is a method is simply called with 1 or
// 0, while for any other the setting is looked for in the elements downstream of it.
void enable_selection(const py::object& source, bool on) {
    py::object own = py::getattr(source, "selectionEnabled", py::none());
    if (!own.is_none() && PyCallable_Check(own.ptr())) {
        own(on ? 1 : 0);
        return;
    }
    enable_downstream(source, on, 0);
}

void set_pixmap_file(const py::object& widget, const std::string& file) {
    widget.attr("instance").attr("setPixmapFromFile")(fs_str(file));
}

}  // namespace kiv::host
