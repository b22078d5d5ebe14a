// What the file manager's viewer screens share, and the words module main says of a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "main.h"

namespace kiv::fm {

// Releases a screen's hosted message dialog (`cacheDialog`) when the screen closes: its own key
// map is switched off first (the host leaves a begun map bound after the delete), its timers
// stop (a countdown would tick into the deleted dialog), then the session deletes it.
void release_message_dialog(const py::object& self, const char* where);

// The record of the temporary files of the text viewer's saves (a box path mapped).
std::string save_record();

// The text of an error as Python's str() gives it: what the viewers show in their notices.
std::string error_text(const py::error_already_set& e);

// A file's name as the viewers show it (a title, a notice): the part of its path after the last
// "/", valid text (a byte that is no UTF-8 as U+FFFD).
py::str shown_name(const std::string& path);

// What the user reads where a viewer refused a FIFO, a device or a socket by the name it was
// given (kiv::files::NotRegular): "x.jpg is not a regular file (a FIFO): it was not opened.", the
// name as the viewers show names. Nothing for any other error; a Python error is the OSError that
// such a refusal became.
py::str refusal_words(const std::string& path, const std::string& kind);
std::optional<py::str> refusal_text(const std::exception& e);
std::optional<py::str> refusal_text(const py::error_already_set& e);

// Why a viewer could not read or show a file, as the user reads it: a refusal in those words, any
// other error as its text (valid text).
py::str failure_text(const py::error_already_set& e);
py::str failure_text(const std::exception& e);

// The text viewer's encoding when the detector names none, and for new characters in an ASCII
// file.
inline constexpr const char* kDefaultTextEncoding = "utf-8";

// Called between the small steps of a read: on a worker it may give the main loop the
// interpreter lock, and may throw to end a read nobody waits for any more.
using Pause = std::function<void()>;

// Thrown by a worker's pause or wait once the screen has closed: the read ends there.
struct Abandoned {};

// A step a worker hands the main loop: posted at once, it runs there as a step of its own among
// the loop's other work, with the interpreter lock, and `wait` waits for it without the lock (and
// rethrows what it threw). A worker makes and lets go of the interpreter's objects only this way,
// a bounded slice at a time: it never holds the lock while the main loop may want it, so no step
// of the main loop waits for a worker that the scheduler has cut off (beside busy processes, until
// their turns on that processor are over). Made and waited for with the lock held; on the main
// loop the step runs at once.
class MainLoopStep {
public:
    explicit MainLoopStep(std::function<void()> step);
    // Work the main loop does a slice at a time, each slice a step of its own: `slice` gives true
    // once the work is done, and the next slice is posted from the main loop itself. The worker
    // that waits is not needed between slices, so a scheduler that cuts it off (beside busy
    // processes) delays no slice.
    static MainLoopStep in_slices(std::function<bool()> slice);
    void wait();

    struct State;

private:
    MainLoopStep() = default;
    std::shared_ptr<State> state_;
};
inline void on_main_loop(std::function<void()> step) { MainLoopStep(std::move(step)).wait(); }

// The work of one such step: it ends its slice once this much time has passed.
constexpr std::chrono::microseconds kMainLoopSlice{5000};

// How often a wait for the main loop looks whether it is over (the interpreter's exit has begun).
constexpr std::chrono::milliseconds kLookForExit{20};

// How long a wait for the main loop goes before the loop's wake-up is sent again: a loop that
// lost it (the stand-in's loop cleared for a new host) runs the posted calls at the next one.
constexpr std::chrono::seconds kWakeAgain{1};

// A file up to this size, of a disk or the memory of the box, is read before the screen first
// shows; a larger one on a worker, with a notice up meanwhile: reading, detecting and decoding take
// tens of ms a MiB on the box.
constexpr long long kReadAtOnce = 1024 * 1024;

// Where the text viewer reads a file.
enum class ReadPlace {
    MainLoop,  // a small file of a disk or the memory of the box
    Worker,    // a larger one there
    Aside,     // a file of the kernel or of another program (a server, a FUSE file system): a thread
               // of its own reads it, whom the worker leaves to itself once the screen has closed
               // (a read may wait for ever, or never end)
};
// Decided on the main loop, without a look at a path that may wait (the kernel's mount table, a
// file of a disk looked at).
ReadPlace read_place(const std::string& path);

// The screen's close, as a worker's wait for its reader sees it.
struct Leaving {
    std::mutex mutex;
    std::condition_variable changed;
    bool left = false;
    void leave() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            left = true;
        }
        changed.notify_all();
    }
};

// A list for rows of text (str only, so never part of a cycle) that the cyclic garbage collector
// does not look through: the young objects it goes over include a list just made, and one of half
// a million rows would cost the thread that collects next, the main loop as well, hundreds of ms.
// It is empty, with room for `room` rows whose memory is not touched yet: fill_rows, a list
// nobody else holds, fills it without the interpreter lock (its pages faulted in there: where
// the process gave memory back, a fault a page costs tens of ms for half a million rows).
py::list row_list(Py_ssize_t room = 0);
void fill_rows(const py::list& list, const std::vector<PyObject*>& items);

// A text file as the text viewer shows it: its bytes, the codec they were decoded in (None when
// the detector named none and the default one was used) and the rows of its lines, each ending
// in "\n" but a last line without an end, in two lists: one to show, one that keeps which rows
// were read (a save writes those back as the bytes they came from). Raises as reading or
// decoding does; the read a place allows ends where the file holds more (MoreThanAtOnce on the
// main loop), and one on a worker ends once the screen has closed (Abandoned).
struct MoreThanAtOnce {};
// A file as the kernel knows it, whatever name led to it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};
struct Loaded {
    py::object encoding;
    py::bytes raw;
    py::list rows;
    py::list read_rows;
    py::object shown;  // the rows the list widget is given (shown_row), None where they are `rows`
    FileId file;       // the file the bytes came from
};
Loaded load_text(const std::string& path, const Pause& pause, ReadPlace place = ReadPlace::MainLoop,
                 const std::shared_ptr<Leaving>& leaving = {});

// The row the list widget is given for a row: the host's list converts every row it draws whole
// and lays out all its characters, where a screen shows some hundred of them: a longer row is
// shown cut to this many.
constexpr Py_ssize_t kShownChars = 1000;
py::object shown_row(const py::handle& row);

// While a worker reads a text (its file, its rows), a release of another one's memory waits: the
// release gives pages back to the kernel (its allocator unmaps them) with the interpreter lock,
// and the read's faulting in of its fresh pages keeps the process's map locked a stretch at a
// time, so each unmapping would wait for one with the lock held, the main loop behind it.
class ReadUnderWay {
public:
    ReadUnderWay();
    ~ReadUnderWay();
    ReadUnderWay(const ReadUnderWay&) = delete;
    ReadUnderWay& operator=(const ReadUnderWay&) = delete;
    // Waits without the interpreter lock until no read is under way.
    static void wait_for_none();
    // Whether one is.
    static bool any();
};

// Rows and bytes let go at once: more is let go a part at a time.
constexpr size_t kReleasedAtOnce = 4 * 1024 * 1024;

// Gives the pages wholly inside [from, from + length), memory that is freed next and read by
// nobody, back to the kernel; on a worker without the interpreter lock: the main loop's free then
// has no pages left to give back (100 MB give theirs for tens of ms).
void give_back_pages(char* from, size_t length);
// Lets go of `bytes`, on a worker without the interpreter lock: a large buffer's pages are given
// back first, a piece at a time, so that its free does not hold the process's map while it gives
// back tens of MiB (the main loop's faults and allocations wait for that map).
void let_go_of_bytes(std::string& bytes);

// The texts of the edits, made on any thread. A long one's characters are copied (or compared)
// without the interpreter lock, its memory faulted in there: the new text is nobody else's yet,
// and those it is made of are held and never change. A row that is no text raises TypeError.
py::str edit_text_of(const py::handle& row);   // the keyboard's text of a row (rows::copy_edit_text)
py::str with_line_end(const py::handle& row);  // the row and "\n" (rows::copy_with_line_end)
bool lacks_line_end(const py::handle& row);    // (rows::lacks_line_end)
bool same_text(const py::handle& a, const py::handle& b);
// The size of a text's characters (0 for what is no text).
size_t text_size(const py::handle& text);

// A row's bytes in `codec`, encoded without the interpreter lock (the row is held, and a text never
// changes) where the codec is UTF-8 or one of one byte a character whose encoder gives back the
// bytes its decoder reads; nullopt for any other codec (the interpreter's encoder then). Throws
// Unencodable where a character has no bytes in the codec, as the interpreter's strict encoder
// fails. Called with the interpreter lock.
struct Unencodable {};
std::optional<std::string> encode_held_row(PyObject* row, const std::string& codec);

// Hands the rows and the bytes a closed viewer held (lists emptied in place, their items taken
// whole) to a worker that lets them go a part at a time: freed at once, half a million rows would
// hold the main loop (or whichever thread the cyclic collector ran on) for tens of ms.
void release_text(std::vector<py::object> held);

}  // namespace kiv::fm
