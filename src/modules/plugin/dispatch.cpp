// OK on the panel: the detail row's id picks its action from the table of core/panel; every
// failure of an action ends in one handler that logs the pair ("tManager Error: ", error) as the
// interpreter prints a tuple, and shows nothing. Also the callbacks of the screens opened here.
#include "core/files.h"
#include "core/panel/rules.h"
#include "plugin.h"

namespace kiv::panel_module {
namespace panel = kiv::panel;

namespace {

py::object session_of(const py::object& self) { return self.attr("session"); }

void open(const py::object& self, const py::object& cls) { session_of(self).attr("open")(cls); }

// With a KeyError('x') as the error, the line logged is ('tManager Error: ', KeyError('x')): repr
// of the tuple keeps the exception's type, which str of the error alone would drop.
void log_pair(const py::object& error) {
    host::log(host::fs_bytes(py::repr(py::make_tuple(py::str("tManager Error: "), error))));
}

// True when currSoftcam is exactly the translated prefix plus "no", for example "Active CAM: no".
// get_current_softcam stores both attributes when the ID_cam category is built, so the answer is
// as old as that build and stays right in each language.
bool no_active_softcam(const py::object& self) {
    return py::object(self.attr("currSoftcam")).equal(py::object(self.attr("predefiniraniTXT")) + py::str("no"));
}

void info_box(const py::object& self, const char* message, int timeout) {
    py::object box = name("MessageBox");
    session_of(self).attr("open")(box, tr(message), box.attr("TYPE_INFO"), py::arg("timeout") = timeout);
}

// Looks for a saved backup and asks before anything is restored. It leaves backuppath, backupfile
// and fullbackupfilename on the screen object, and the restore itself starts only in
// start_restore, once the question is answered.
void restore_check(const py::object& self) {
    const py::object current = outside("getBackupPath")();
    self.attr("backuppath") = current;
    const std::string current_bytes = host::fs_bytes(current);
    std::string folder = current_bytes;
    // When the current path is no folder, backuppath is overwritten with the old one. The current
    // path is kept in current_bytes, because backup_folder needs both to decide which folder to
    // search.
    if (!kiv::files::is_folder(current_bytes)) {
        self.attr("backuppath") = outside("getOldBackupPath")();
        folder = panel::backup_folder(current_bytes, host::fs_bytes(self.attr("backuppath")), false);
    }
    self.attr("backupfile") = outside("getBackupFilename")();
    const std::string full = panel::backup_file_path(folder, host::fs_bytes(self.attr("backupfile")));
    self.attr("fullbackupfilename") = text(full);
    if (kiv::files::exists(full)) {
        // The default of false puts the question's cursor on No, so a second press of OK does not
        // restart the receiver by accident.
        session_of(self).attr("openWithCallback")(
            self.attr("startRestore"), name("MessageBox"),
            tr("Are you sure you want to restore the backup?\nYour receiver will restart after the backup has been "
               "restored!"),
            py::arg("default") = false);
    } else {
        info_box(self, "Sorry, no previous saved backups found!", 10);
    }
}

void local_install(const py::object& self) {
    // Made before the scanner runs, because the handler below needs it to undo what a half-opened
    // screen did to the session. A missing plugin and a main() that raises both end in that
    // handler.
    host::SessionWatch watch(self);
    try {
        host::import_name(py::module_::import("Plugins.Extensions.MediaScanner.plugin"), "main")(session_of(self));
    } catch (py::error_already_set&) {
        // a scanner screen that failed half-way has taken the panel's keys: give them back
        // before the notice opens
        watch.restore("tManager.keyOk");
        info_box(self, "Sorry MediaScanner is not installed!", 10);
    }
}

// Without a running softcam only the description text changes; that text was stored by
// build_category for ID_cam. Otherwise OrbitCC is built with the session and its action() called
// directly, with no session.open.
void restart_cam(const py::object& self) {
    if (no_active_softcam(self)) {
        describe(self, self.attr("noCamcycleDescription"));
        return;
    }
    outside("OrbitCC")(session_of(self)).attr("action")();
}

// A failed import is logged here as the bare error and the key press ends. The open stays outside
// the try, so an error from the screen itself goes on to key_ok and is logged as a pair.
void cron(const py::object& self) {
    py::object scheduler;
    try {
        scheduler = import_tool("camcycle", "JBCamcycle");
    } catch (py::error_already_set& e) {
        host::log(bytes_of(e.value()));
        return;
    }
    open(self, scheduler);
}

// The check for a running softcam comes first because get_current_softcam sets ActiveCAM only when
// it finds one. A family other than "oscam" or "cccam" leaves screen null, and OK then does
// nothing.
void softcam_info(const py::object& self) {
    if (no_active_softcam(self)) {
        describe(self, py::str(self.attr("noCamDescription")));
        return;
    }
    const std::string family = bytes_of(self.attr("ActiveCAM"));
    const char* screen = family == "oscam" ? "OscamInfoMenu" : family == "cccam" ? "CCcamInfoMain" : nullptr;
    if (screen) session_of(self).attr("openWithCallback")(self.attr("CCcamInfoCallback"), outside(screen));
}

void corvel(const py::object& self) {
    self.attr("get") = outside("Reader")().attr("getActiveUi")();
    // Compared by equality, so 0 counts as False too, while None does not and goes on to open the
    // setup.
    if (py::object(self.attr("get")).equal(py::bool_(false))) {
        describe(self, tr("There is no Corvel skin on your system or Corvel is not default skin. Please make sure you "
                          "have Corvel installed and set as default skin, then try again."));
        return;
    }
    open(self, outside("CorvelSetup"));
}

// The host's Console with its output shown safely, made when a row asks for it (anew when the
// host's class is another one than the last time).
py::object console_screen() {
    py::object base = outside("myConsole");
    py::module_ m = host::this_module();
    py::object made = py::getattr(m, "Console", py::none());
    // The class made last time is kept as the module's Console and reused while its first base is
    // the very same object as the host's class. Identity matters here: a reloaded host module has
    // an equal-looking but different class, and the old one would still run the old code.
    if (!made.is_none() && py::object(py::tuple(made.attr("__bases__"))[0]).is(base)) return made;
    return host::bind_console(m, base);
}

// Not every image's Console takes showScripts (the public OE-A and OpenPLi trees do not): there
// the keyword would fail the open, so the console opens with its own default.
bool takes_keyword(const py::object& cls, const char* keyword) {
    // Reads the signature of __init__ instead of trying the call, since a failed open could leave
    // the session half changed. A constructor ending in **kwargs also counts as taking the
    // keyword, whatever name it gives that parameter.
    py::object params = py::module_::import("inspect").attr("signature")(cls.attr("__init__")).attr("parameters");
    if (params.contains(keyword)) return true;
    const py::object var_keyword = py::module_::import("inspect").attr("Parameter").attr("VAR_KEYWORD");
    for (py::handle p : params.attr("values")())
        if (py::object(p.attr("kind")).equal(var_keyword)) return true;
    return false;
}

void console(const py::object& self, const panel::Dispatch& d) {
    // the script's box path maps under KIV_ROOT, quoted like every name in a shell line
    const std::string script = host::box(host::fs_bytes(name("netinfo_script")));
    // The console takes a list of command lines, here one: the quoted script path, a space, then
    // the row's target. The target is left unquoted, so it can hold several words for the shell to
    // split.
    py::list lines;
    // the script may not wait for a keyboard
    lines.append(text(kiv::shell::without_input(host::quote(script) + " " + std::string(d.target))));
    py::object screen = console_screen();
    if (d.no_scripts && takes_keyword(screen, "showScripts"))
        session_of(self).attr("open")(screen, tr(d.title), lines, py::arg("showScripts") = false);
    else
        session_of(self).attr("open")(screen, tr(d.title), lines);
}

// Runs the one action of the chosen row and lets errors out to key_ok: a NotInstalled from
// outside() becomes a notice, a Python error only a log line. The switch has no default, so an
// action added to the enum without a case here would do nothing when pressed.
void act(const py::object& self, const panel::Dispatch& d) {
    using A = panel::Action;
    py::object session = session_of(self);
    switch (d.action) {
        case A::nothing: return;
        case A::open: return open(self, outside(d.target));
        case A::open_mode: session.attr("open")(outside(d.target), d.mode); return;
        case A::open_plugin_dir:
            session.attr("open")(outside(d.target), py::none(),
                                 name("resolveFilename")(name("SCOPE_PLUGINS"), "SystemPlugins/NetworkBrowser"));
            return;
        // Goes through the Python method, so open_setup shows its own notice when the Setup screen
        // is missing.
        case A::setup: self.attr("openSetup")(text(d.target)); return;
        case A::backup_settings:
            session.attr("openWithCallback")(self.attr("backupDone"), outside(d.target), py::arg("runBackup") = true);
            return;
        case A::restore: return restore_check(self);
        case A::local_install: return local_install(self);
        case A::expand_plugins: return expand(self, panel::Kind::plugin);
        case A::choose_plugin: return choose(self, panel::Kind::plugin);
        case A::restart_cam: return restart_cam(self);
        // The class is called with the session as its argument and not handed to session.open,
        // unlike the tools opened through open().
        case A::install_cam: import_tool("KIVcamdInstall", "KIVcamdInstall")(session); return;
        case A::cron: return cron(self);
        case A::softcam_info: return softcam_info(self);
        case A::corvel: return corvel(self);
        case A::expand_skins: return expand(self, panel::Kind::skin);
        case A::choose_skin: return choose(self, panel::Kind::skin);
        case A::network_restart: return open(self, import_tool("netrestart", "JBNetrestart"));
        case A::console: return console(self, d);
    }
}

}  // namespace

void key_ok(py::object self) {
    py::object extra = widget(self, "extraList");
    // While the main list has the focus, OK only moves into the detail list, as the right key
    // does. The test is for the same object, not for equal contents.
    if (!py::object(self.attr("selectedList")).is(extra)) {
        self.attr("keyRight")();
        return;
    }
    // A row is the tuple (picture, title, description, id), so index 3 is the id;
    // append_removable_rows builds its rows in the same order.
    const std::string id = bytes_of(extra.attr("getCurrent")()[py::int_(3)]);
    // The order of the handlers matters: error_already_set derives from std::exception, so the
    // general handler placed before it would take the Python errors as well. NotInstalled derives
    // from nothing and needs its own.
    try {
        act(self, panel::classify(id));
    } catch (const NotInstalled& missing) {
        say_not_installed(self, missing);
    } catch (py::error_already_set& e) {
        log_pair(e.value());
    } catch (const std::exception& e) {
        log_pair(python_error(e));
    }
}

void cccam_info_callback(py::object, py::args) {}

// Only NotInstalled is handled here; a Python error raised by the dialog passes to the caller,
// which for a chosen row is key_ok.
void open_setup(py::object self, py::object dialog) {
    try {
        session_of(self).attr("openWithCallback")(self.attr("menuClosed"), outside("Setup"), dialog);
    } catch (const NotInstalled& missing) {
        say_not_installed(self, missing);
    }
}

void menu_closed(py::object, py::args) {}

void backup_done(py::object self, py::object retval) {
    // Only the object True counts as success, so None, the default when the screen closes without
    // a value, gives the other message. The temporary string lives until info_box returns, which
    // keeps the pointer valid.
    info_box(self, std::string(panel::backup_message(retval.is(py::bool_(true)))).c_str(), 10);
}

void start_restore(py::object self, py::object ret) {
    // Anything not equal to True, such as None or False from a cancelled question, ends here
    // without a restore.
    if (!ret.equal(py::bool_(true))) return;
    try {
        session_of(self).attr("open")(outside("RestoreScreen"), py::arg("runRestore") = true);
    } catch (const NotInstalled& missing) {
        say_not_installed(self, missing);
    }
}

// Called as a handler of its own and not through key_ok, so it needs its own catches; a Python
// error is logged without the "tManager Error: " pair.
void about(py::object self) {
    try {
        open(self, outside("KIVinfo"));
    } catch (const NotInstalled& missing) {
        say_not_installed(self, missing);
    } catch (py::error_already_set& e) {
        host::log(bytes_of(e.value()));
    }
}

}  // namespace kiv::panel_module
