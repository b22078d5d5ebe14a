#include "core/filemanager/text_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files.h"

namespace kiv::filemanager {

LineReader::LineReader(std::string_view text)
    : base_(text.data()), end_(text.data() + text.size()), at_(base_), newline_(find(base_, '\n')),
      return_(find(base_, '\r')) {}

const char* LineReader::find(const char* from, char c) const {
    if (from >= end_) return end_;
    const void* hit = std::memchr(from, c, static_cast<size_t>(end_ - from));  // much faster than a byte loop
    return hit ? static_cast<const char*>(hit) : end_;
}

bool LineReader::next(LineSpan& line) {
    if (at_ >= end_) return false;
    if (newline_ < at_) newline_ = find(at_, '\n');
    if (return_ < at_) return_ = find(at_, '\r');
    const char* stop = return_ < newline_ ? return_ : newline_;
    line = {static_cast<size_t>(at_ - base_), static_cast<size_t>(stop - at_), stop != end_};
    if (stop == end_) {
        at_ = end_;
        return true;
    }
    at_ = stop + 1;
    if (*stop == '\r' && at_ < end_ && *at_ == '\n') ++at_;
    return true;
}

std::vector<LineSpan> split_lines(std::string_view text) {
    std::vector<LineSpan> lines;
    LineReader reader(text);
    for (LineSpan line{}; reader.next(line);) lines.push_back(line);
    return lines;
}

std::string row_of(std::string_view text, const LineSpan& line) {
    std::string row(text.substr(line.start, line.length));
    if (line.ended) row += '\n';
    return row;
}

std::string edit_text(std::string_view row) {
    std::string out(row);
    if (!row.empty() && row.back() == '\n') std::erase(out, '\n');
    return out;
}

size_t insert_position(long index, size_t count) {
    if (index < 0) return 0;
    return static_cast<size_t>(index) > count ? count : static_cast<size_t>(index);
}

bool names_a_row(long index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

namespace {

void write_in_place(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) kiv::files::fail(path);
    auto give_up = [&](int error) {
        ::close(fd);
        throw kiv::files::FsError(error, path);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) give_up(errno);
    const auto old_size = static_cast<off_t>(st.st_size);
    const auto new_size = static_cast<off_t>(content.size());
    if (new_size > old_size) {
        // the C library writes zeros past the end where the file system cannot reserve room
        const int error = ::posix_fallocate(fd, 0, new_size);
        if (error != 0) {
            if (::ftruncate(fd, old_size) != 0) {
                // the zeros past the old end stay; the content itself is untouched
            }
            give_up(error);
        }
    }
    for (size_t done = 0; done < content.size();) {
        const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            give_up(errno);
        }
        done += static_cast<size_t>(n);
    }
    if (::ftruncate(fd, new_size) != 0 || ::fsync(fd) != 0) give_up(errno);
    if (::close(fd) != 0) throw kiv::files::FsError(errno, path);
}

}  // namespace

void write_text_file(const std::string& path, std::string_view content, unsigned new_mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        write_in_place(path, content);
        return;
    }
    kiv::files::replace_file(path, content, new_mode);
}

void write_backup(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) kiv::files::fail(path);
    const std::string copy = path + ".bak";
    kiv::files::replace_file(copy, kiv::files::read_file(path), st.st_mode & 07777);
    // an older backup keeps its own mode through the replace: the copy takes the file's
    const std::string written = kiv::files::resolve_links(copy);
    if (::chmod(written.c_str(), st.st_mode & 07777) != 0) kiv::files::fail(written);
}

}  // namespace kiv::filemanager
