// JBCamcycle: checks for the cron daemon and a running softcam, asks how often and when, and
// keeps the one restart line in the root crontab.
#include <atomic>
#include <cstring>
#include <ctime>

#include "camcycle.h"
#include "core/cron/crontab.h"
#include "core/files.h"
#include "core/shell.h"

namespace kiv::camcycle {
namespace {

// Control passes through a chain of dialogs, each opened with the next method as its callback: go,
// camcycle, for a weekly restart restartday, then the clock, and clock_closed, which writes the
// crontab. Switching off branches from camcycle to delrestart instead. The steps share their
// choices as attributes on the screen: the crontab tail and the clock element must be stored
// before the clock opens, because clock_closed reads them back. A dialog that is left ends the
// chain with the crontab untouched.
constexpr const char* kCrond = "/etc/init.d/crond";
constexpr const char* kCamFolder = "/usr/script/cam";
constexpr const char* kSoftcamFile = "/etc/clist.list";
constexpr const char* kInstallCron = "opkg update && opkg install cronie";

// The screen's own layout, for every skin that does not define the screen itself. Colours are
// values and the picture is the panel's own, so it opens under any skin; it also places the
// page counter and the red key's label, which the screen always has.
constexpr const char* kSkin =
    "<screen name=\"JBCamcycle\" position=\"center,center\" size=\"850,420\" title=\"JB-Cam-Restarter\" "
    "flags=\"wfNoBorder\" backgroundColor=\"#00000000\">\n"
    "  <widget name=\"menu\" position=\"45,74\" size=\"650,300\" scrollbarMode=\"showOnDemand\" "
    "backgroundColor=\"#00000000\" transparent=\"1\" />\n"
    "  <eLabel text=\"automatically restart cam\" position=\"20,8\" size=\"485,50\" font=\"Regular;28\" "
    "backgroundColor=\"#00000000\" shadowOffset=\"-3,-3\" shadowColor=\"#00000000\" transparent=\"1\" />\n"
    "  <widget source=\"global.CurrentTime\" render=\"Label\" position=\"755,20\" size=\"90,28\" "
    "font=\"Regular;23\" halign=\"right\" backgroundColor=\"#00000000\" foregroundColor=\"#00808080\" "
    "shadowOffset=\"-2,-2\" shadowColor=\"#00000000\" transparent=\"1\">\n"
    "    <convert type=\"ClockToText\">Format:%d.%b</convert>\n"
    "  </widget>\n"
    "  <widget source=\"global.CurrentTime\" render=\"Label\" position=\"675,20\" size=\"80,28\" "
    "font=\"Regular;23\" halign=\"right\" backgroundColor=\"#00000000\" shadowOffset=\"-2,-2\" "
    "shadowColor=\"#00000000\" transparent=\"1\">\n"
    "    <convert type=\"ClockToText\">Default</convert>\n"
    "  </widget>\n"
    "  <ePixmap pixmap=\"/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/jb_small.png\" "
    "position=\"680,200\" size=\"150,150\" backgroundColor=\"#00000000\" alphatest=\"blend\" />\n"
    "  <eLabel position=\"45,414\" size=\"200,4\" backgroundColor=\"#00b01010\" />\n"
    "  <widget name=\"key_red\" position=\"45,378\" size=\"200,34\" font=\"Regular;24\" halign=\"center\" "
    "valign=\"center\" foregroundColor=\"#00ffffff\" backgroundColor=\"#00000000\" transparent=\"1\" />\n"
    "  <widget name=\"page\" position=\"495,378\" size=\"200,34\" font=\"Regular;24\" halign=\"right\" "
    "valign=\"center\" foregroundColor=\"#00808080\" backgroundColor=\"#00000000\" transparent=\"1\" />\n"
    "</screen>";

// One install of the cron daemon at a time, whichever screen asked for it.
std::atomic<bool> g_installing{false};

// "no" anywhere in the file means no softcam runs; so does a missing file.
bool softcam_running() {
    const bool folder = kiv::files::is_folder(host::box(kCamFolder));
    const std::string file = host::box(kSoftcamFile);
    if (!kiv::files::is_file(file)) return false;
    const bool named = kiv::files::read_file(file).find("no") == std::string::npos;
    // The file alone is not enough: the script folder must exist as well, otherwise go reports
    // that there is no cam to restart.
    return folder && named;
}

void notice(py::object self, py::object text, int seconds) {
    py::object box = host::global("MessageBox");
    self.attr("session").attr("open")(box, text, py::arg("type") = box.attr("TYPE_INFO"),
                                      py::arg("timeout") = seconds);
}

// Unlike notice, this passes no timeout, so the message stays until the user closes it.
void error_box(py::object self, py::object text) {
    py::object box = host::global("MessageBox");
    self.attr("session").attr("open")(box, text, box.attr("TYPE_ERROR"));
}

// ---------------------------------------------------------------- construction

void construct(py::object self, py::object session, py::object /*args*/) {
    host::global("Screen").attr("__init__")(self, session);
    py::module_& m = host::this_module();
    // The flag lives in the module, not on the screen, and go reads it to decide whether the list
    // is called "list" or "menu". It must therefore match the entry created below, or go would
    // look up one that this screen does not have.
    m.attr("est") = false;
    host::put(self, {{"page", host::label()}});
    host::set_text(host::entry(self, "page"), py::str(" "));
    // Corvel's own definition of the screen draws "list"; a Corvel without one gets the
    // screen's own layout, which places "menu".
    if (corvel_active() && host::skin_has_screen("JBCamcycle")) {
        m.attr("est") = true;
        py::list rows;
        rows.append(self.attr("buildListEntry")(tr("Configure camcycle"), tr("Configure how to handle script"),
                                                "syssetup.png"));
        host::put(self, {{"list", host::global("List")(rows)}});
        // With the single row built above this reads "Items: 1". The other branch leaves the
        // counter at the blank set earlier.
        host::set_text(host::entry(self, "page"), py::str("Items: " + std::to_string(py::len(rows))));
    } else {
        m.attr("est") = false;
        py::list rows;
        // Both layouts have one row, at index 0, which is the index go tests for. A further row
        // would need its own branch there.
        rows.append(host::global("SimpleEntry")(tr("Configure camcycle"), "chip.png"));
        host::put(self, {{"menu", host::global("ExtrasList")(rows)}});
    }
    host::actions(self, "actions", host::ActionMap, {"SetupActions", "OkCancelActions", "ColorActions", "DirectionActions"},
                  {{"red", "cancel"}, {"ok", "go"}, {"cancel", "cancel"}}, -2);
    host::put(self, {{"key_red", host::global("Button")(tr("Back"))}});
}

// The picture is looked for under pics/fhd beside the module's own file, so it follows the plugin
// folder, while kSkin names its picture by a fixed path. The tuple order is picture, title,
// description.
py::tuple build_list_entry(py::object /*self*/, py::object title, py::object description, host::Path image) {
    const std::string folder = kiv::files::folder_of(host::fs_bytes(host::this_module().attr("__file__")));
    py::object picture = host::global("LoadPixmap")(py::arg("cached") = true,
                                                     py::arg("path") = host::fs_str(folder + "/pics/fhd/" + image.bytes));
    return py::make_tuple(picture, title, description);
}

// ---------------------------------------------------------------- OK: checks and the chain

// The install takes a whole download: it runs off the main loop, and only a failure comes back.
void install_cron(py::object self) {
    notice(self, tr("cronie is missing - installing it now"), 30);
    // exchange sets the flag and returns its old value in one step, so of two requests at the same
    // moment just one starts a thread. The notice comes first on purpose of order: pressing OK
    // during an install shows it again but starts nothing.
    if (g_installing.exchange(true)) return;
    host::track_screen(self);
    host::start_thread("installCronie", [self] {
        kiv::shell::Result r;
        {
            host::Unlocked unlocked;
            r = kiv::shell::run(kInstallCron, kiv::process::AtExit::Finish);
        }
        // Plain copies of the two values go to the main loop, so the posted functions do not
        // depend on the worker's Result, which ends with the thread.
        const int status = r.status;
        const std::string failure = r.failure;
        // This uses post and not post_to: the flag has to be cleared and the failure logged even
        // if the screen has closed meanwhile. Tied to the screen, a dropped call would leave
        // g_installing true and block later installs until a restart.
        host::post([status, failure] {
            g_installing = false;
            if (status != 0)
                host::log(std::string(kInstallCron) + ": " +
                          (failure.empty() ? "exit status " + std::to_string(status) : failure));
        });
        // Success is not announced. The user presses OK again, and go repeats its test for the
        // daemon's file.
        if (status == 0) return;
        // A failure text takes precedence over the exit status. With no text and status 255 the
        // box says "Installing cronie failed (exit status 255)."
        host::post_to(self, [self, status, failure] {
            py::object text = failure.empty()
                                  ? tr("Installing cronie failed (exit status %d).").attr("__mod__")(status)
                                  : tr("Installing cronie failed: %s").attr("__mod__")(host::decode_utf8(failure));
            error_box(self, text);
        });
    });
}

// The checks run again at each OK, in this order: without the cron daemon the crontab line would
// have nothing to run it, and without a softcam there is nothing to restart. The first one that
// fails ends the call.
void go(py::object self) {
    if (!kiv::files::is_file(host::box(kCrond))) {
        install_cron(self);
        return;
    }
    if (!softcam_running()) {
        notice(self, tr("There is no cam to restart - install and/or start one!"), 10);
        return;
    }
    const bool corvel = host::truthy(host::global("est"));
    py::object index = host::entry(self, corvel ? "list" : "menu").attr("getSelectedIndex")();
    // A selection of None, as from an empty list, is not equal to 0 and opens nothing.
    if (index.equal(py::int_(0)))
        self.attr("session").attr("openWithCallback")(self.attr("camcycle"), host::global("camcycledialog"),
                                                      tr("When should the cam restart?"));
}

void log_answer(const py::object& answer) { host::log("answer: " + std::string(py::str(answer))); }

// Answer 0 means daily, 1 weekly and 2 off. Anything else, including the None of a dialog that was
// left, falls through without effect.
void camcycle(py::object self, py::object answer) {
    log_answer(answer);
    if (answer.equal(py::int_(0))) {
        // The tail is stored before the clock opens because clock_closed reads it when the clock
        // returns. The 0 passed on is no time; it just satisfies the test at the start of
        // ask_time.
        self.attr("helperrestartdaily") = std::string(kiv::cron::kDailyTail);
        self.attr("setRestartTime")(0);
    } else if (answer.equal(py::int_(1))) {
        self.attr("session").attr("openWithCallback")(self.attr("restartday"), host::global("restartdaydialog"),
                                                      tr("Select day!"));
    } else if (answer.equal(py::int_(2))) {
        py::object box = host::global("MessageBox");
        self.attr("session").attr("openWithCallback")(self.attr("delrestart"), box, tr("switch off camcycle?"),
                                                      py::arg("type") = box.attr("TYPE_YESNO"));
    }
}

// The loop accepts 0 to 6, so the results of weekly_tail and weekday_name are dereferenced for
// those days alone. Answer 3, for example, stores the tail and the translated name of day 3; None
// matches no day and ends the chain.
void restartday(py::object self, py::object answer) {
    log_answer(answer);
    for (long day = 0; day <= 6; ++day) {
        if (!answer.equal(py::int_(day))) continue;
        self.attr("helperrestartday") = *kiv::cron::weekly_tail(day);
        // The translated name is for the closing message; the crontab line is made from
        // helperrestartday.
        self.attr("meshelperrestartday") = tr(std::string(*kiv::cron::weekday_name(day)).c_str());
        self.attr("setRestartTime2")(0);
        return;
    }
}

void ask_time(py::object self, py::object entry, const char* callback) {
    // None is tested first because Python 3 raises a TypeError when None is compared with a
    // number. A negative entry ends the chain too.
    if (entry.is_none() || !(entry >= py::int_(0))) return;
    const long long now = static_cast<long long>(std::time(nullptr));
    // The clock starts at the present time. The element is kept on the screen because the dialog
    // edits this same object, and chosen_time takes the hour and minute from it after the dialog
    // has closed.
    self.attr("restarttime") = host::global("ConfigClock")(py::arg("default") = now);
    py::object dialog = self.attr("session").attr("openWithCallback")(
        self.attr(callback), host::global("JBClockentry"), self.attr("restarttime"));
    dialog.attr("setTitle")(tr("Please change camcycletime"));
}

// The two entry points differ in the callback name alone, which is how clock_closed later learns
// whether the restart is daily or weekly.
void set_restart_time(py::object self, py::object entry) { ask_time(self, entry, "ClockentryClosed"); }
void set_restart_time2(py::object self, py::object entry) { ask_time(self, entry, "ClockentryClosed2"); }

// ---------------------------------------------------------------- writing the crontab

// A time input that was left, or a callback without a value, counts as a cancel.
bool confirmed(const py::object& ret) {
    if (ret.is_none() || !py::hasattr(ret, "__len__") || !py::hasattr(ret, "__getitem__")) return false;
    // JBClockentry returns (True, timestamp) on OK, which passes with length 2, and (False,) on
    // cancel, which already fails on its length of 1.
    return py::len(ret) > 1 && host::truthy(ret.attr("__getitem__")(0));
}

// The hour and minute the user set. The timestamp would give another hour on the day summer time
// begins (02:30 does not exist then), and the line would keep that hour for good.
std::pair<int, int> chosen_time(const py::object& self, const py::object& ret) {
    // ask_time sets this attribute before it opens the clock, so a value of [2, 30] gives {2, 30}
    // directly. The timestamp below serves a callback reached without that step.
    if (py::hasattr(self, "restarttime")) {
        py::object value = self.attr("restarttime").attr("value");
        return {value.attr("__getitem__")(0).cast<int>(), value.attr("__getitem__")(1).cast<int>()};
    }
    std::time_t t = ret.attr("__getitem__")(1).cast<long long>();
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_hour, tm.tm_min};
}

// Rewrites the crontab with `line` (none: switched off). On failure the old crontab stays and an
// error box says why.
bool write_crontab(py::object self, const std::string& line) {
    try {
        kiv::cron::rewrite_file(host::box(std::string(kiv::cron::kCrontab)), line);
        return true;
    } catch (const kiv::files::FsError& e) {
        // The log gets the exception's own text, the user the system's words for the error number.
        // Exceptions of other types are not caught here and pass to the caller.
        host::log(std::string("camcycle: ") + e.what());
        error_box(self, tr("The crontab %s could not be written: %s")
                            .attr("__mod__")(py::make_tuple(std::string(kiv::cron::kCrontab),
                                                            host::decode_utf8(std::strerror(e.error_number())))));
        return false;
    }
}

// Nothing is written until the answer is confirmed, and the success message depends on
// write_crontab. The daily and weekly ways share all steps except the tail they read and the
// message they show.
void clock_closed(py::object self, py::object ret, bool weekly) {
    if (!confirmed(ret)) return;
    const auto [hour, minute] = chosen_time(self, ret);
    const std::string helpstring = kiv::cron::clock_text(hour, minute);
    self.attr("helpstring") = helpstring;
    self.attr("restime") = py::str(helpstring).attr("split")(":");
    // camcycle or restartday must have stored this attribute earlier. If it is absent, the lookup
    // throws before the crontab is touched.
    const std::string tail = py::str(self.attr(weekly ? "helperrestartday" : "helperrestartdaily"));
    const std::string line = kiv::cron::restart_line(hour, minute, tail);
    // Logged before the write, so the log holds the intended line even when writing fails.
    host::log(line);
    if (!write_crontab(self, line)) return;
    if (weekly) {
        // The text has two places to fill, first the weekday and then the time; a translation must
        // keep both in that order.
        notice(self,
               tr("Cam will be restarted every week on %s at %s \n To manage auto timers go to \n - Menu \n - Timers \n - "
                  "CronTimers")
                   .attr("__mod__")(py::make_tuple(self.attr("meshelperrestartday"), helpstring)),
               20);
        host::log("restart cam woechentlich ein");
    } else {
        notice(self,
               tr("Cam will be restarted every day at %s \n To manage auto timers go to \n - Menu \n - Timers \n - "
                  "CronTimers")
                   .attr("__mod__")(py::str(helpstring)),
               20);
        host::log("restart cam taeglich ein");
    }
}

void clockentry_closed(py::object self, py::object ret) { clock_closed(self, ret, false); }
void clockentry_closed2(py::object self, py::object ret) { clock_closed(self, ret, true); }

void delrestart(py::object self, py::object answer) {
    // None, from a dialog that was left, counts as No. The box says so explicitly, unlike the
    // other cancelled steps, which end silently.
    if (answer.is_none() || answer.equal(py::bool_(false))) {
        error_box(self, tr("action canceled"));
        return;
    }
    // The empty line is what tells write_crontab to switch the restart off.
    if (!write_crontab(self, "")) return;
    notice(self, tr("Camcycle is switched to off!"), 10);
    host::log("Camcycle aus");
}

void cancel(py::object self) {
    host::log("\n[menu] cancel\n");
    self.attr("close")();
}

}  // namespace

// These names are looked up as strings at run time, by the action map, by self.attr and by
// ask_time's callback argument. Renaming one here still compiles but breaks the chain when that
// step is reached. The None defaults make a callback without a value count as a cancel.
void add_scheduler(py::module_& m) {
    ClassBuilder c(m, "JBCamcycle", {host::global("Screen")});
    c.skin(kSkin);
    c.def("__init__", &construct, py::arg("session"), py::arg("args") = 0)
        .handler("go", &go)
        .handler("cancel", &cancel)
        .handler("camcycle", &camcycle, py::arg("answer") = py::none())
        .handler("restartday", &restartday, py::arg("answer") = py::none())
        .def("setRestartTime", &set_restart_time, py::arg("entry") = py::none())
        .def("setRestartTime2", &set_restart_time2, py::arg("entry") = py::none())
        .handler("ClockentryClosed", &clockentry_closed, py::arg("ret") = py::none())
        .handler("ClockentryClosed2", &clockentry_closed2, py::arg("ret") = py::none())
        .handler("delrestart", &delrestart, py::arg("answer") = py::none())
        .def("buildListEntry", &build_list_entry, py::arg("title"), py::arg("description"), py::arg("image"));
}

}  // namespace kiv::camcycle
