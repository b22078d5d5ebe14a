// Files as the box's tools see them: whole reads, replacing a file without ever leaving it half
// written, and making folders. Failures throw FsError, which carries the path (the Python side
// turns it into OSError with errno, text and file name).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace kiv::files {

// An open descriptor, closed when it goes out of scope; -1 holds none.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Fd();
};

class FsError : public std::system_error {
public:
    FsError(int err, std::string path);
    // With words of its own in place of the error number's ("Not a regular file (a FIFO)").
    FsError(int err, std::string path, std::string reason);
    const std::string& path() const { return path_; }
    int error_number() const { return code().value(); }
    const std::string& reason() const { return reason_; }
    // As Python words it: "[Errno 2] No such file or directory: '/x'".
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string path_;
    std::string reason_;
    std::string text_;
};

// The refusal of open_regular: a FIFO, a device, a socket where a regular file was wanted.
// Its reason reads "Not a regular file (<kind>)".
class NotRegular : public FsError {
public:
    NotRegular(std::string path, std::string kind);
    const std::string& kind() const { return kind_; }

private:
    std::string kind_;
};

// The kind named by such a refusal's reason (as it reaches Python, in OSError's strerror);
// nothing for any other reason.
std::optional<std::string> refused_kind(std::string_view reason);

// Throws FsError(errno, path).
[[noreturn]] void fail(const std::string& path);

// The whole file. Throws FsError.
std::string read_file(const std::string& path);
// As read_file, but a missing file gives "".
std::string read_file_or_empty(const std::string& path);

// Probes with symbolic links followed (a link to nothing is not there); a path that cannot be
// looked at (no permission, a NUL byte) counts as not there.
bool exists(const std::string& path);
bool is_file(const std::string& path);    // a regular file
bool is_folder(const std::string& path);  // a folder

// What a file of `mode` is, where a regular file was wanted: "a FIFO", "a folder", "a device" ...
std::string kind_of(unsigned mode);

// Opens `path` (links followed) for reading, only when it is a regular file: a FIFO, a device or
// a socket would hold the reader (the main loop) until something else opens it, or do what its
// driver does on an open. Anything else is refused without being opened, and one put in its place
// after that look is refused as well (open_if_regular). The descriptor is the caller's to close.
// Throws FsError: "Is a directory"; NotRegular: "Not a regular file (a FIFO)" and so on.
int open_regular(const std::string& path);
// The second half of it alone: an open that does not wait (the descriptor stays non-blocking,
// which changes nothing for a regular file), then a look at what the descriptor holds.
int open_if_regular(const std::string& path);

// The file at `path` (links followed) by its path alone (O_PATH), only when it is a regular file:
// the rest refused as open_regular refuses it. Such a descriptor reads nothing, and neither it nor
// its close waits for a share's server (a look at it, fstat or fstatfs, waits only as it is made).
// The descriptor is the caller's to close. Throws FsError, NotRegular.
int open_regular_path(const std::string& path);

// Thrown by read_stretch where a file has nothing to give without a wait.
struct WouldWait {};

// How a stretch of reading ended: its buffer full, or the file at its end.
enum class Stretch { Full, Ended };

// Reads `fd` into `buffer` from `got` on, until `room` bytes are there, the file's end or a wait
// (a kernel file, opened non-blocking as open_regular opens it, that waits for events to come):
// where it would wait, the file ends there once it gave some text (`gave` counts what it gave
// before this stretch); with none at all it throws WouldWait. Throws FsError(path).
Stretch read_stretch(int fd, char* buffer, size_t room, size_t& got, unsigned long long gave, const std::string& path);

// Whether a read of the open file `fd` takes its text from others: a kernel file that gives each
// message to one reader only (/proc/kmsg, a trace pipe), which the box's log daemon or a tracer
// reads. Anyone else's read loses what it took for them.
bool read_takes_text(int fd);

// Room on the file system that holds `path`, in bytes: its size and what users may still write.
struct Space {
    unsigned long long total = 0;
    unsigned long long available = 0;
};
// Throws FsError.
Space space_of(const std::string& path);
// What users may still write there, in KB. Throws FsError.
double free_kb(const std::string& path);

// The id of the file system that holds an open file (statfs's f_fsid: from the file system's own
// UUID where it has one, so it stays when a disk comes back under another device number).
std::optional<unsigned long long> fsid_of(int fd);

// The path of an open file as the kernel has it: absolute, every link on the way followed.
std::optional<std::string> real_path_of(int fd);

// A box file's bytes (the path mapped by paths::box); an error names the box path, as log
// lines do. Throws FsError.
std::string read_box_file(const std::string& box_path);
// A box file as Python's text mode reads it (UTF-8, line ends made "\n"); nothing when it
// cannot be read or is no UTF-8.
std::optional<std::string> read_box_text(const std::string& box_path);

// The file a path names once symbolic links are followed (as far as they lead; a link to a
// missing file gives that file's path). A relative link counts from the link's folder.
std::string resolve_links(const std::string& path);

// Told of a temporary file the moment it is made, before anything is written into it: its path
// and an open descriptor of it. What it throws ends the write (the temporary removed).
using TemporaryMade = std::function<void(const std::string& path, int fd)>;

// Writes `content` through a temporary file in the target's folder, renamed over it, so a reader
// sees the old file or the new one and a failure leaves the old one untouched. A symbolic link
// is followed and its target replaced (the link stays). The target keeps its mode, owner and
// group; a new file gets `new_mode`. Throws FsError.
void replace_file(const std::string& path, std::string_view content, unsigned new_mode = 0600,
                  const TemporaryMade& made = {});

// As replace_file, but the name itself is replaced, whatever it holds (a link too, never its
// target), by a file of `mode`.
void replace_name(const std::string& path, std::string_view content, unsigned mode = 0600);

// Renames `name` of the folder `from` to `target` of the folder `to`, never over an entry there:
// where the file system cannot promise that (EINVAL), a look first, for folders that are ours
// (nothing else writes there meanwhile). 0, or -1 with errno (EEXIST: an entry is there).
int rename_new(int from, const std::string& name, int to, const std::string& target);

// The name of the file a temporary beside it was for (replace_file, replace_name, a save's):
// "." + its name + "." + six of mkstemp's letters. Nothing for another name.
std::optional<std::string_view> file_of_temporary(std::string_view name);

// Creates the missing levels of `folder` from the root down (mode 0777 under the umask); the
// first level that cannot be made throws FsError naming that level.
void make_folders(const std::string& folder);

// Folder part of a path: "/a/b/c" -> "/a/b", "c" -> "", "/c" -> "/".
std::string folder_of(std::string_view path);

// `name` in `folder` ("/" + "a" -> "/a", "" + "a" -> "a").
std::string joined(std::string_view folder, std::string_view name);

// "/a/b//" -> "/a/b"; "/" stays.
std::string without_trailing_slashes(std::string path);

// Each entry of the open folder `folder` but "." and "..", by name and the listing's own type
// (dirent's DT_ values, DT_UNKNOWN where the file system gives none), read from its start through
// the descriptor itself (its listing offset moves): a folder listed by the thousand is a call or
// two each, with no copy of its descriptor nor a stream of its own. False when it cannot be read.
bool list_folder(int folder, const std::function<void(std::string_view name, unsigned char type)>& each);

}  // namespace kiv::files
