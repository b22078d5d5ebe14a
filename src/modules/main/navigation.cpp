// KIVmain: moving the selection, switching the active pane, OK and EXIT, re-reading the panes,
// and the folder labels above the panes (with the module function truncatePath).
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/filemanager/labels.h"
#include "core/filemanager/panes.h"
#include "file_actions.h"
#include "main.h"

namespace kiv::fm {
namespace {
constexpr host::Private own{"KIVmain"};

// A pane's folder may lie on a share that stops answering (a NAS asleep): a worker reads it first,
// and the pane lists it (or enters it) on the main loop only once that look has come back.
// Meanwhile the pane keeps its rows and its label says that it waits, or that the folder could
// not be read. The panes' start folders are entered the same way.
constexpr const char* kListings = "_pane_listings";  // (pane, its folder) -> asked again
constexpr const char* kEntering = "_pane_entering";  // pane -> (the folder it enters, number, its start)
constexpr const char* kSays = "_pane_says";          // pane -> (kWaiting or kUnread, the folder)
constexpr const char* kWaiting = "waiting";
constexpr const char* kUnread = "unread";
// A look that takes longer is said.
constexpr long kQuietMs = 500;

py::dict state_of(const py::object& self, const char* name) {
    py::object found = py::getattr(self, name, py::none());
    if (py::isinstance<py::dict>(found)) return py::dict(found);
    py::dict made;
    self.attr(name) = made;
    return made;
}

const char* pane_name_of(const py::object& self, const py::object& pane) {
    return pane.is(entry(self, "list_right")) ? "list_right" : "list_left";
}

// What the pane's label shows: its folder, or the words for a look that waits or failed.
py::object said_of(const py::object& self, const char* pane_name, const py::object& folder) {
    py::object says = state_of(self, kSays).attr("get")(pane_name);
    if (says.is_none()) return folder;
    py::str words = py::object(py::tuple(says)[0]).equal(py::str(kWaiting)) ? tr("Waiting for the folder to answer:")
                                                                : tr("The folder could not be read:");
    py::object which = py::tuple(says)[1];
    if (which.is_none()) return words;
    return concat({words, py::str(" "), which});
}

// Forgets what the pane's label said about `folder`; true when it said something.
bool forget_said(const py::object& self, const py::str& pane_name, const py::object& folder) {
    py::dict says = state_of(self, kSays);
    py::object said = says.attr("get")(pane_name);
    if (said.is_none() || !py::object(py::tuple(said)[1]).equal(folder)) return false;
    says.attr("pop")(pane_name);
    return true;
}

py::str join(const py::str& a, const char* b) { return py::str(a.attr("__add__")(py::str(b))); }

// Both labels show their pane's folder, shortened when the setting asks for it.
void refresh_path_labels(const py::object& self) {
    const bool shorten = truthy(self.attr("_TRUNCATE_PATH"));
    for (auto [label_name, pane_name] : {std::pair{"leftPath", "list_left"}, std::pair{"rightPath", "list_right"}}) {
        py::object label = entry(self, label_name);
        py::object folder = entry(self, pane_name).attr("getCurrentDirectory")();
        if (shorten) folder = global("truncatePath")(folder, label);
        host::set_text(label, said_of(self, pane_name, folder));
    }
}

void restart_marquee(const py::object& self) {
    self.attr("start_animate")(self.attr("ACTIVE_LIST").attr("getFilename")());
}

void activate(const py::object& self, bool right) {
    py::object left_pane = entry(self, "list_left");
    py::object right_pane = entry(self, "list_right");
    left_pane.attr("selectionEnabled")(right ? 0 : 1);
    right_pane.attr("selectionEnabled")(right ? 1 : 0);
    py::object active = right ? right_pane : left_pane;
    self.attr("SOURCELIST") = active;
    self.attr("TARGETLIST") = right ? left_pane : right_pane;
    self.attr("ACTIVE_LIST") = active;
    self.attr("AKTIVNALISTA") = py::str(right ? "right" : "left");
    restart_marquee(self);
    refresh_path_labels(self);
}

void key_right(py::object self) { activate(self, true); }
void key_left(py::object self) { activate(self, false); }

// One move of the active pane, then the marquee follows the selection.
void move_in_pane(const py::object& self, const std::function<void(const py::object&)>& move) {
    py::object pane = self.attr("ACTIVE_LIST");
    move(pane);
    self.attr("start_animate")(pane.attr("getFilename")());
}
void move_in_pane(const py::object& self, const char* pane_call) {
    move_in_pane(self, [pane_call](const py::object& pane) { pane.attr(pane_call)(); });
}
// To an end of the pane, as its list's own key would take it there (the pane has no call for it).
void move_to_end(const py::object& self, const char* where) {
    move_in_pane(self, [where](const py::object& pane) {
        py::object list = pane.attr("instance");
        list.attr("moveSelection")(list.attr(where));
    });
}
void page_up(py::object self) { move_in_pane(self, "pageUp"); }
void page_down(py::object self) { move_in_pane(self, "pageDown"); }
void key_up(py::object self) { move_in_pane(self, "up"); }
void key_down(py::object self) { move_in_pane(self, "down"); }
void key_top(py::object self) { move_to_end(self, "moveTop"); }
void key_bottom(py::object self) { move_to_end(self, "moveEnd"); }

void ask_for_new_source(const py::object& self) {
    if (!truthy(global("fileExists")(host::box("/usr/bin/rclone")))) {
        self.attr("KIVdialogStart")(-1, tr("Install rclone"),
                                    tr("It seems you do not have rclone library installed. Proceed with install? After "
                                       "install please restart enigma2."),
                                    py::arg("ikona") = "question", py::arg("red") = false, py::arg("YesNo") = true);
        self.attr("popup_response1") = py::str("install_rclone");
        return;
    }
    py::list rows;
    rows.append(py::make_tuple(join(tr("Local network"), " (NFS/Samba)"), "add_local_network_path"));
    rows.append(py::make_tuple(join(tr("Remote network"), " (https, (s)ftp, WebDEV, mega...)"),
                               "add_remote_network_path"));
    self.attr("KIVdialogPopUpMenuStart")(py::arg("rows") = py::len(rows), py::arg("text_in_rows") = rows,
                                         py::arg("height") = 70, py::arg("width") = "auto",
                                         py::arg("pos_left") = "center", py::arg("pos_top") = "center",
                                         py::arg("width_offset") = 250);
}

void enter(const py::object& self, const py::object& pane);

void ok(py::object self) {
    py::object name = self.attr("ACTIVE_LIST").attr("getFilename")();
    if (name.equal(py::str("dodaj_novi_izvor"))) {
        ask_for_new_source(self);
    } else if (py::object source = self.attr("SOURCELIST"); truthy(source.attr("canDescent")())) {
        enter(self, source);
    } else {
        self.attr("onFileAction")();
    }
}

void cancel(py::object self) {
    py::object dialog = self.attr("cacheDialog");
    if (truthy(dialog.attr("Shown")))
        dialog.attr("stop")();
    else
        self.attr("close")();
}

// Periodic refresh runs on a timer of the main loop and ends with the screen.
void stop_auto_refresh(py::object self) {
    if (py::hasattr(self, "_auto_refresh_timer")) self.attr("_auto_refresh_timer").attr("stop")();
}

void say(const py::object& self, const py::str& pane_name, const char* kind, const py::object& folder) {
    state_of(self, kSays)[pane_name] = py::make_tuple(py::str(kind), folder);
}

void unread(const py::object& self, const py::str& pane_name, const py::object& folder, int error) {
    say(self, pane_name, kUnread, folder);
    host::log_error("KIVmain.doRefresh",
                    "the folder could not be read: " +
                        (folder.is_none() ? std::string("the list of devices") : host::fs_bytes(folder)) + ": " +
                        std::strerror(error));
}

// A listing of a folder a pane shows now waits: one of a folder the pane has left waits for
// nothing of ours.
bool listing_of_a_shown_folder(const py::object& self) {
    for (auto item : state_of(self, kListings)) {
        py::tuple key = py::reinterpret_borrow<py::tuple>(item.first);
        const std::string pane_name = py::str(key[0]);
        if (entry(self, pane_name.c_str()).attr("getCurrentDirectory")().equal(key[1])) return true;
    }
    return false;
}

// What waits for the panes' listings (after_panes_listed).
constexpr const char* kAfter = "_pane_after";

void run_after_listings(const py::object& self) {
    if (listing_of_a_shown_folder(self)) return;
    py::object waiting = py::getattr(self, kAfter, py::none());
    if (waiting.is_none()) return;
    self.attr(kAfter) = py::none();
    for (auto then : waiting) then();
}

// What a look reads, made on the main loop: 0 when it could be read, else the error number.
using Reader = std::function<int()>;

// The device list is what the mount table says (as the host's list has it): its look reads the
// table alone, never the places under /media, where a share may sleep. A table that cannot be read
// lists no device, which is no wait either: only the wait counts here.
Reader reader_of(const py::object& folder) {
    if (folder.is_none()) {
        const std::string table = host::box("/proc/mounts");
        return [table] {
            std::ifstream in(table);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return 0;
        };
    }
    const std::string path = host::fs_bytes(folder);
    return [path] { return kiv::filemanager::read_folder(path); };
}

// Reads on a worker; `answered` gets the error number (0: read) on the main loop. A look that takes
// a moment is said on the labels.
void look(const py::object& self, Reader read, std::function<void(int)> answered) {
    host::start_thread("listPane", [self, read, answered] {
        int error = 0;
        {
            host::Unlocked unlocked;
            error = read();
        }
        host::post_to(self, [answered, error] { host::guarded("KIVmain.doRefresh", [&] { answered(error); }); });
    });
    py::object timer = py::getattr(self, "_pane_wait_timer", py::none());
    if (timer.is_none()) {
        timer = host::timer(self, "_panesWait");
        self.attr("_pane_wait_timer") = timer;
    }
    if (!truthy(timer.attr("isActive")())) timer.attr("start")(kQuietMs, true);
}

// Where a device list's row leads: a network source is named by its box path, the device list by
// None.
py::object folder_of(const py::object& name) {
    if (name.is_none()) return name;
    const std::string path = host::fs_bytes(name);
    return path.rfind("/net/", 0) == 0 ? host::fs_str(host::box(path)) : name;
}

// Reads the pane's folder on a worker, then lists it, unless the pane has moved on meanwhile. One
// look at a pane's folder at a time: a refresh asked meanwhile (the automatic one, each period)
// lists it once more after it, so that a share that does not answer holds one worker, not one a
// period. A look at a folder the pane has left holds nothing: the pane's new folder has a look of
// its own.
void list_pane(const py::object& self, const std::string& pane_name) {
    py::object folder = entry(self, pane_name.c_str()).attr("getCurrentDirectory")();
    const py::tuple key = py::make_tuple(py::str(pane_name), folder);
    py::dict listings = state_of(self, kListings);
    if (listings.contains(key)) {
        listings[key] = py::bool_(true);
        return;
    }
    listings[key] = py::bool_(false);
    look(self, reader_of(folder), [self, pane_name, key, folder](int error) {
        py::dict listings = state_of(self, kListings);
        const bool again = truthy(listings[key]);
        listings.attr("pop")(key);
        const py::str name(pane_name);
        py::object pane = entry(self, pane_name.c_str());
        // the labels change only where a pane said something or says it now
        bool said = forget_said(self, name, folder);
        if (pane.attr("getCurrentDirectory")().equal(folder)) {
            if (error == 0) {
                pane.attr("refresh")();
            } else {
                unread(self, name, folder, error);
                said = true;
            }
        }
        if (again) list_pane(self, pane_name);
        if (said) refresh_path_labels(self);
        run_after_listings(self);
    });
}

// Where a pane stood when a move was asked: a move goes ahead only while it still stands there.
struct Place {
    py::object folder, index, name;
};

Place place_of(const py::object& pane) {
    return {pane.attr("getCurrentDirectory")(), pane.attr("getSelectionIndex")(), pane.attr("getFilename")()};
}

bool still_at(const py::object& pane, const Place& place, bool index_counts = true) {
    return pane.attr("getCurrentDirectory")().equal(place.folder) &&
           (!index_counts || pane.attr("getSelectionIndex")().equal(place.index)) &&
           pane.attr("getFilename")().equal(place.name);
}

// The pane's next move, `folder` the folder it goes to: a later one takes its place.
long begin_move(const py::object& self, const py::str& pane_name, const py::object& folder, bool start) {
    const long number = py::int_(py::getattr(self, "_pane_entered", py::int_(0))).cast<long>() + 1;
    self.attr("_pane_entered") = number;
    state_of(self, kEntering)[pane_name] = py::make_tuple(folder, number, start);
    return number;
}

// The move `number` of the pane has come back and was not replaced meanwhile: it is over.
bool end_move(const py::object& self, const py::str& pane_name, long number) {
    py::dict entering = state_of(self, kEntering);
    py::object mine = entering.attr("get")(pane_name);
    if (mine.is_none() || py::int_(py::tuple(mine)[1]).cast<long>() != number) return false;
    entering.attr("pop")(pane_name);
    return true;
}

// OK on a folder: the pane enters it once a worker has read it, unless the user has moved on
// meanwhile (another row, another folder, or another OK).
void enter(const py::object& self, const py::object& pane) {
    const std::string pane_name = pane_name_of(self, pane);
    const py::str key(pane_name);
    const Place place = place_of(pane);
    const py::object target = folder_of(place.name);
    const long number = begin_move(self, key, place.name, false);
    look(self, reader_of(target), [self, pane_name, key, place, number](int error) {
        if (!end_move(self, key, number)) return;
        forget_said(self, key, place.name);
        py::object pane = entry(self, pane_name.c_str());
        if (still_at(pane, place)) {
            // what the label said of the folder left no longer holds
            state_of(self, kSays).attr("pop")(key, py::none());
            if (error != 0) {
                unread(self, key, place.name, error);
            } else {
                pane.attr("descent")();
                self.attr("doRefresh")();
                restart_marquee(self);
            }
        }
        refresh_path_labels(self);
    });
}

// The pane goes to its start folder once a worker has read it; meanwhile it shows the device list,
// whose listing waits for no share. A folder that is not there leaves the pane there, as a start
// folder missing does; a user who has moved the pane meanwhile keeps it where it is.
void go_to_start(const py::object& self, const char* pane_name, const char* start_attribute) {
    py::object folder = self.attr(start_attribute);
    if (folder.is_none()) return;
    const py::str key(pane_name);
    const Place place = place_of(entry(self, pane_name));
    const long number = begin_move(self, key, folder, true);
    const std::string pane(pane_name), attribute(start_attribute);
    look(self, reader_of(folder), [self, pane, attribute, key, folder, place, number](int error) {
        if (!end_move(self, key, number)) return;
        forget_said(self, key, folder);
        py::object list = entry(self, pane.c_str());
        // the row's index may change as the screen is laid out: its name tells a move
        if (still_at(list, place, false)) {
            if (error == 0) {
                list.attr("changeDir")(folder);
            } else if (error == ENOENT || error == ENOTDIR) {
                self.attr(attribute.c_str()) = py::none();
            } else {
                unread(self, key, folder, error);
            }
        }
        // not laid out yet: layoutFinished fills the labels and starts the marquee
        if (!py::hasattr(self, "ACTIVE_LIST")) return;
        if (error == 0 && py::object(self.attr("ACTIVE_LIST")).is(list)) restart_marquee(self);
        refresh_path_labels(self);
    });
}

// A look that has not come back by now: its pane's label says so.
void panes_wait(py::object self) {
    py::dict says = state_of(self, kSays);
    for (auto item : state_of(self, kListings)) {
        py::tuple key = py::reinterpret_borrow<py::tuple>(item.first);
        const std::string pane_name = py::str(key[0]);
        if (entry(self, pane_name.c_str()).attr("getCurrentDirectory")().equal(key[1]))
            says[key[0]] = py::make_tuple(py::str(kWaiting), key[1]);
    }
    for (auto item : state_of(self, kEntering))
        says[item.first] = py::make_tuple(py::str(kWaiting), py::reinterpret_borrow<py::tuple>(item.second)[0]);
    if (py::hasattr(self, "ACTIVE_LIST")) refresh_path_labels(self);
}

void do_refresh(py::object self, py::object seconds, py::object auto_refresh) {
    // Panes are widgets: a worker's refresh is done by the main loop.
    if (!on_main_loop(self, [self, seconds, auto_refresh] { self.attr("doRefresh")(seconds, auto_refresh); })) return;
    list_pane(self, "list_right");
    list_pane(self, "list_left");
    if (!truthy(auto_refresh)) return;
    // A pane that fails on a later pass ends in the log, not in the main loop.
    py::object timer = host::timer(self, "doRefresh");
    stop_auto_refresh(self);
    self.attr("_auto_refresh_timer") = timer;
    py::object hook = self.attr(own("__stopAutoRefresh"));
    if (!truthy(self.attr("onClose").attr("__contains__")(hook))) self.attr("onClose").attr("append")(hook);
    timer.attr("start")(kiv::filemanager::refresh_interval_ms(py::float_(seconds).cast<double>()), false);
}

// truncatePath(path, label): anything but a text comes back as it was given.
py::object truncate_path(py::object path, py::object label) {
    if (!py::isinstance<py::str>(path)) return path;
    std::string raw;
    try {
        raw = host::fs_bytes(path);
    } catch (py::error_already_set&) {
        // A lone surrogate no file name can hold: shown whole, without its trailing "/".
        return path.attr("rstrip")("/");
    }
    auto width = [&] { return host::size_of(label).width; };
    // getStringSize: the label itself measures, so it is left holding the last text.
    auto string_width = [&](const std::string& text) {
        py::object instance = label.attr("instance");
        instance.attr("setNoWrap")(1);
        host::set_text(label, host::fs_str(text));
        return instance.attr("calculateSize")().attr("width")().cast<int>();
    };
    return host::fs_str(kiv::filemanager::truncate_path(std::move(raw), width, string_width));
}

}  // namespace

void go_to_start_folders(const py::object& self) {
    go_to_start(self, "list_left", "_LEFT_PATH");
    go_to_start(self, "list_right", "_RIGHT_PATH");
}

py::object pane_folder(const py::object& self, const char* pane_name) {
    py::object move = state_of(self, kEntering).attr("get")(pane_name);
    if (!move.is_none() && truthy(py::tuple(move)[2])) return py::tuple(move)[0];
    return entry(self, pane_name).attr("getCurrentDirectory")();
}

bool pane_answers(const py::object& self, const py::object& pane) {
    py::object says = state_of(self, kSays).attr("get")(pane_name_of(self, pane));
    if (says.is_none() || !py::object(py::tuple(says)[0]).equal(py::str(kWaiting))) return true;
    py::object which = py::tuple(says)[1];
    message(self, tr("Information"),
            which.is_none() ? py::object(tr("The folder does not answer."))
                            : py::object(concat({tr("The folder does not answer:"), py::str(" "), which})),
            "information");
    return false;
}

void after_panes_listed(const py::object& self, std::function<void()> then) {
    py::object waiting = py::getattr(self, kAfter, py::none());
    if (waiting.is_none()) {
        waiting = py::list();
        self.attr(kAfter) = waiting;
    }
    waiting.attr("append")(py::cpp_function([then] { host::guarded("KIVmain.doRefresh", [&] { then(); }); }));
    run_after_listings(self);
}

void add_navigation(ClassBuilder& c) {
    c.handler("keyRight", &key_right)
        .handler("keyLeft", &key_left)
        .handler("pageUp", &page_up)
        .handler("pageDown", &page_down)
        .handler("keyUp", &key_up)
        .handler("keyDown", &key_down)
        .handler("keyTop", &key_top)
        .handler("keyBottom", &key_bottom)
        .handler("ok", &ok)
        .handler("cancel", &cancel)
        .handler("__stopAutoRefresh", &stop_auto_refresh)
        .handler("_panesWait", &panes_wait)
        .def("doRefresh", &do_refresh, py::arg("seconds") = 1, py::arg("auto_refresh") = false);
}

void add_truncate_path(py::module_& m) { m.def("truncatePath", &truncate_path, py::arg("path"), py::arg("label")); }

}  // namespace kiv::fm
