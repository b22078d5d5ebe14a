/*
 * Builds the shell lines that list and unpack an archive, and reads what the tools print back into
 * sizes, member lists and warnings; running the lines is left to the caller. The text of a
 * listing_line run goes to listed_size for one sum or to listed_members for the entries. Their
 * parsers give nullopt when the text lacks the shape they look for, which is not the same as an
 * empty list or a size of 0. WarningLines alone keeps state, as its input arrives in pieces.
 */
#include "core/filemanager/archives.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "core/shell.h"
#include "core/text.h"

namespace kiv::filemanager {

std::optional<ArchiveTool> archive_tool(const std::function<bool(const char*)>& holds) {
    // The first test that holds wins, so the order of kToolTests decides for a file that passes
    // several.
    for (const ToolTest& test : kToolTests)
        if (holds(test.collection)) return test.tool;
    return std::nullopt;
}

std::string extraction_line(ArchiveTool tool, std::string_view archive, std::string_view destination) {
    const std::string from = kiv::shell::quote(archive);
    const std::string to = kiv::shell::quote(destination);
    // The switches -o, -o+ and -y make unzip, unrar and 7za overwrite without asking; a question
    // would leave the run waiting for an answer.
    switch (tool) {
        case ArchiveTool::Zip:
            return "unzip -o " + from + " -d " + to;
        case ArchiveTool::Tar:
            return "tar -xvf " + from + " -C " + to;
        case ArchiveTool::Rar:
            return "unrar x " + from + " " + to + " -o+";
        case ArchiveTool::SevenZip:
            // 7za takes the folder joined to its -o; the shell makes one word of the switch and
            // the quoted path.
            return "7za x " + from + " -o" + to + " -y";
    }
    return {};
}

std::string listing_line(ArchiveTool tool, std::string_view archive, std::string_view decompressor) {
    const std::string from = kiv::shell::quote(archive);
    switch (tool) {
        case ArchiveTool::Zip:
            return "unzip -l " + from;
        case ArchiveTool::Tar:
            // "cat" stands for an archive that needs no decompressing, which tar opens itself.
            // Another decompressor goes into the line unquoted, so it may carry its own options.
            if (decompressor != "cat") return std::string(decompressor) + " <" + from + " | tar -tvf -";
            return "tar -tvf " + from;
        case ArchiveTool::Rar:
            return "unrar l " + from;
        case ArchiveTool::SevenZip:
            return "7za l -slt " + from;
    }
    return {};
}

namespace {

// Takes a number only when it fills the whole text: "12" gives 12, while "8,0", "-1", " 12" and a
// value past 64 bits give nullopt.
std::optional<unsigned long long> whole_number(std::string_view text) {
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The words are views into `line` and must not outlive its text.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        // Without a further blank the search gives npos, the largest size_t, which min turns into
        // the end of the line.
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        out.push_back(line.substr(start, end - start));
        pos = end;
    }
    return out;
}

// A size too large for a machine word is as good as endless.
void add(std::optional<unsigned long long>& sum, unsigned long long size) {
    const unsigned long long before = sum.value_or(0);
    // The room left is compared, since before + size could itself wrap. Even a size of 0 gives
    // `sum` a value, which tells "nothing but empty files" from "no size found".
    sum = size > std::numeric_limits<unsigned long long>::max() - before ? std::numeric_limits<unsigned long long>::max()
                                                                          : before + size;
}

// unzip -l and unrar l end with a line of dashes and the totals, the size first.
std::optional<unsigned long long> total_after_dashes(std::string_view listing) {
    std::optional<unsigned long long> total;
    bool after_dashes = false;
    for (std::string_view line : kiv::text::Lines(listing)) {
        const std::string_view text = kiv::text::trim(line);
        if (!text.empty() && text.front() == '-' && text.find_first_not_of("- \t") == std::string_view::npos) {
            after_dashes = true;
            // The line after the opening dashes is a member, yet it is read as a total too. The
            // closing dashes drop that figure, so the line after the last dashes is the one that
            // counts.
            total.reset();
        } else if (after_dashes && !text.empty()) {
            const auto first = words(text);
            total = whole_number(first.front());
            after_dashes = false;
        }
    }
    return total;
}

// tar -tv: "mode owner/group size date time name" (a device has "major,minor" there instead).
std::optional<unsigned long long> tar_sizes(std::string_view listing) {
    std::optional<unsigned long long> sum;
    for (std::string_view line : kiv::text::Lines(listing)) {
        const auto fields = words(line);
        if (fields.size() < 3) continue;
        // A device's "8,0" is no whole number and adds nothing.
        if (const auto size = whole_number(fields[2])) add(sum, *size);
    }
    return sum;
}

// 7za l -slt: the members follow a line of dashes, each with its "Size = n".
std::optional<unsigned long long> seven_zip_sizes(std::string_view listing) {
    std::optional<unsigned long long> sum;
    bool members = false;
    for (std::string_view line : kiv::text::Lines(listing)) {
        // The block above the dashes describes the archive itself, so its keys must not count as a
        // member's.
        if (kiv::text::trim(line) == "----------") {
            members = true;
        } else if (members && kiv::text::starts_with(line, "Size = ")) {
            if (const auto size = whole_number(kiv::text::trim(line.substr(7)))) add(sum, *size);
        }
    }
    return sum;
}

bool digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "2026-12-15"
bool date_field(std::string_view text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && digits(text.substr(0, 4)) &&
           digits(text.substr(5, 2)) && digits(text.substr(8, 2));
}

// The rest of a line after its `n`th blank-separated word and the blanks after it.
std::string_view after_words(std::string_view line, size_t n) {
    // Walks the original line instead of joining words again, so that runs of blanks inside a name
    // survive: "a b  c  d" with n = 2 gives "c  d".
    size_t pos = 0;
    for (size_t i = 0; i < n; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) return {};
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string_view::npos) return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string_view::npos ? std::string_view() : line.substr(pos);
}

// tar -tv: "mode owner/group size date time name[ -> target]"; the owner may hold blanks.
std::optional<std::vector<Member>> tar_members(std::string_view listing) {
    std::optional<std::vector<Member>> out;
    for (std::string_view line : kiv::text::Lines(listing)) {
        const auto fields = words(line);
        // Finds the size by the date behind it, as a blank in the owner shifts the fields. In
        // "-rw-r--r-- my user/users 12 2026-12-15 10:00 a b" the date is field 4, so the size is
        // field 3 and the name is what follows six words: "a b".
        for (size_t i = 2; i + 2 < fields.size(); ++i) {
            if (!date_field(fields[i + 1])) continue;
            const auto size = whole_number(fields[i]);
            // A word before the date that is neither a number nor a "major,minor" pair means this
            // is no member line.
            if (!size && fields[i].find(',') == std::string_view::npos) break;
            Member m;
            std::string_view name = after_words(line, i + 3);
            const char kind = line.empty() ? '-' : line.front();
            // For symbolic (l) and hard links (h) the text after the arrow is the target, not part
            // of the member's name.
            if (kind == 'l' || kind == 'h') {
                const size_t arrow = name.find(kind == 'l' ? " -> " : " link to ");
                if (arrow != std::string_view::npos) name = name.substr(0, arrow);
            }
            m.folder = kind == 'd';
            m.size = kind == '-' ? size.value_or(0) : 0;
            m.path = member_path(name);
            // The list is made before the path is tested: an entry "./" has an empty path and is
            // left out, but it proves that the listing was readable.
            if (!out) out.emplace();
            if (!m.path.empty()) out->push_back(std::move(m));
            break;
        }
    }
    return out;
}

// unzip -l: "length date time name" between the two lines of dashes.
std::optional<std::vector<Member>> zip_members(std::string_view listing) {
    std::optional<std::vector<Member>> out;
    int dashes = 0;
    for (std::string_view line : kiv::text::Lines(listing)) {
        const std::string_view text = kiv::text::trim(line);
        if (!text.empty() && text.front() == '-' && text.find_first_not_of("- \t") == std::string_view::npos) {
            // The opening dashes create the list, so an archive without members gives an empty
            // one. The second dashes raise the count to 2, which shuts out the totals below them.
            if (++dashes == 1) out.emplace();
            continue;
        }
        if (dashes != 1) continue;
        const auto fields = words(text);
        const auto size = fields.empty() ? std::nullopt : whole_number(fields[0]);
        if (!size || fields.size() < 4) continue;
        Member m;
        m.path = member_path(after_words(text, 3));
        // A zip listing marks a folder only by the slash at the end of its name, which member_path
        // leaves in place.
        m.folder = !m.path.empty() && m.path.back() == '/';
        m.size = m.folder ? 0 : *size;
        if (!m.path.empty()) out->push_back(std::move(m));
    }
    return out;
}

// 7za l -slt: after the line of dashes, blocks of "Key = value", one a member.
std::optional<std::vector<Member>> seven_zip_members(std::string_view listing) {
    std::optional<std::vector<Member>> out;
    bool members = false;
    for (std::string_view line : kiv::text::Lines(listing)) {
        if (kiv::text::trim(line) == "----------") {
            members = true;
            out.emplace();
        } else if (members && kiv::text::starts_with(line, "Path = ")) {
            // "Path" opens a new member; the keys after it fill in the last one of the list.
            out->push_back(Member{member_path(line.substr(7)), 0, false});
        } else if (members && !out->empty() && kiv::text::starts_with(line, "Size = ")) {
            out->back().size = whole_number(kiv::text::trim(line.substr(7))).value_or(0);
        } else if (members && !out->empty() && kiv::text::starts_with(line, "Folder = +")) {
            out->back().folder = true;
        } else if (members && !out->empty() && kiv::text::starts_with(line, "Attributes = ") &&
                   line.size() > 13 && line[13] == 'D') {
            // line[13] is the first letter after "Attributes = ". Either this D or "Folder = +" is
            // enough to make a folder.
            out->back().folder = true;
        }
    }
    if (out) {
        // Cleared only at the end, since the key that marks a folder may come after its size.
        for (Member& m : *out)
            if (m.folder) m.size = 0;
    }
    return out;
}

}  // namespace

std::optional<std::vector<Member>> listed_members(ArchiveTool tool, std::string_view listing) {
    switch (tool) {
        case ArchiveTool::Zip:
            return zip_members(listing);
        case ArchiveTool::Tar:
            return tar_members(listing);
        case ArchiveTool::SevenZip:
            return seven_zip_members(listing);
        case ArchiveTool::Rar:
            // No member list is read from unrar's output; the caller gets the same nullopt as for
            // a listing that could not be read.
            return std::nullopt;
    }
    return std::nullopt;
}

bool completed_with_warnings(ArchiveTool tool, int status, std::string_view said) {
    switch (tool) {
        case ArchiveTool::Zip:
            if (status != 1) return false;
            // Status 1 is Info-ZIP's code for warnings, but BusyBox's unzip also ends with 1 when
            // it fails. Its messages start with its own name, so such a line decides against mere
            // warnings.
            for (std::string_view line : kiv::text::Lines(said))
                if (line.substr(0, 7) == "unzip: ") return false;
            return true;
        case ArchiveTool::SevenZip:
        case ArchiveTool::Rar:
            return status == 1;
        case ArchiveTool::Tar:
            return false;
    }
    return false;
}

// Cuts the name at its first NUL, where a C program stops reading; without one, npos keeps it
// whole.
std::string_view as_read(std::string_view name) { return name.substr(0, name.find('\0')); }

// ".." is neither stored nor resolved, only flagged: "a/./../b" split at "/" gives the parts a and
// b with `climbs` set.
PathParts path_parts(std::string_view name, std::string_view separators) {
    name = as_read(name);
    PathParts out;
    size_t start = 0;
    // The loop runs one step past the last character to close the final part, which has no
    // separator behind it.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && separators.find(name[i]) == std::string_view::npos) continue;
        const std::string_view part = name.substr(start, i - start);
        if (part == "..")
            out.climbs = true;
        else if (!part.empty() && part != ".")
            out.parts.emplace_back(part);
        start = i + 1;
    }
    return out;
}

std::string member_path(std::string_view name) {
    name = as_read(name);
    while (kiv::text::starts_with(name, "./")) name.remove_prefix(2);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return std::string(name);
}

// A piece may end in the middle of a line; partial_ carries the beginning over to the next call.
void WarningLines::hear(std::string_view part) {
    constexpr size_t kLine = 4096;  // of a line, what is kept
    for (;;) {
        const size_t end = part.find('\n');
        const std::string_view piece = part.substr(0, end);
        // Past kLine bytes the rest of a line is thrown away up to its line end, so output without
        // line ends cannot grow partial_. The comparison comes first because the unsigned
        // subtraction would wrap.
        partial_ += piece.substr(0, kLine > partial_.size() ? kLine - partial_.size() : 0);
        if (end == std::string_view::npos) return;
        line(partial_);
        partial_.clear();
        part.remove_prefix(end + 1);
    }
}

void WarningLines::line(std::string_view text) {
    const std::string_view trimmed = kiv::text::trim(text);
    // Ten bytes tell a heading from a message: "Warnings:" is compared whole, while "WARNING: foo"
    // becomes "warning: f" and is kept as a warning of its own.
    const std::string lower = kiv::text::ascii_lower(trimmed.substr(0, 10));
    bool warning = kiv::text::starts_with(lower, "warning");
    if (lower == "warnings:" || lower == "warning:") {
        listed_ = true;  // a heading, the list below it
        return;
    }
    if (listed_) {
        // The list under a heading ends at an empty line, a "key = value" line or one that starts
        // with "--".
        listed_ = !trimmed.empty() && trimmed.find(" = ") == std::string_view::npos && !kiv::text::starts_with(trimmed, "--");
        warning = warning || listed_;
    }
    // A line that would pass kKept is left out whole; a shorter one after it may still fit.
    if (!warning || kept_ + trimmed.size() > kKept) return;
    kept_ += trimmed.size();
    lines_.emplace_back(trimmed);
}

std::vector<std::string> WarningLines::lines() const {
    // Works on a copy, so a last line without its line end is counted while hear can still go on
    // with it.
    WarningLines ended = *this;
    if (!ended.partial_.empty()) ended.line(ended.partial_);
    return ended.lines_;
}

bool read_as_pattern(std::string_view archive) { return archive.find_first_of("[]*?\\") != std::string_view::npos; }

// The path leads to the open file only as long as process `pid` keeps `fd` open.
std::string descriptor_path(long pid, int fd) { return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd); }

// A background reader waits on `watch`; once its read returns, by a line or by the end of input,
// kill -9 0 ends the whole process group. The shell must therefore run in a group of its own, or
// its caller dies with it. When `line` finishes first, its status is saved before the kill
// overwrites $?, the reader is stopped, and the status goes to `report` and becomes the exit code.
std::string tethered(std::string_view watch, std::string_view report, std::string_view line) {
    return "(read -r _ <" + kiv::shell::quote(watch) + "; kill -9 0) & w=$!\n" + std::string(line) +
           "\ns=$?; kill -9 $w 2>/dev/null; echo $s >" + kiv::shell::quote(report) + "; exit $s";
}

bool sample_complete(std::string_view listing) {
    const size_t end = listing.rfind('\n');
    if (end == std::string_view::npos) return false;
    // Reads up to the last line end only: a line still being written could show a shortened name.
    const auto members = tar_members(listing.substr(0, end + 1));
    if (!members) return false;
    unsigned long long bytes = 0;
    for (const Member& m : *members) bytes += m.size;
    // Either bound is enough: many small members or a few large ones.
    return members->size() >= kSampledMembers || bytes >= kSampledBytes;
}

std::optional<unsigned long long> listed_size(ArchiveTool tool, std::string_view listing) {
    switch (tool) {
        case ArchiveTool::Zip:
        case ArchiveTool::Rar:
            return total_after_dashes(listing);
        case ArchiveTool::Tar:
            return tar_sizes(listing);
        case ArchiveTool::SevenZip:
            return seven_zip_sizes(listing);
    }
    return std::nullopt;
}

std::optional<std::string> unreadable_tar(int status, std::string_view errors) {
    // 126 and 127 are the shell's codes for a command it could not run or find, which say nothing
    // about the archive.
    if (status == 0 || status == 126 || status == 127) return std::nullopt;
    for (std::string_view line : kiv::text::Lines(errors))
        if (!kiv::text::trim(line).empty()) return std::string(kiv::text::trim(line));
    // An empty string still means unreadable, only without a message; nullopt means no such
    // verdict.
    return std::string();
}

std::string echo_command(std::string_view message) {
    constexpr std::string_view kSyntax = "'\"`$\\;&|<>()*?[]#~{}\t\n\r";
    // An empty message counts as not plain and is quoted like one with shell syntax in it.
    const bool plain = !message.empty() && message.find_first_of(kSyntax) == std::string_view::npos;
    return "echo " + (plain ? std::string(message) : kiv::shell::quote(message));
}

std::string echo_then(std::string_view message, std::string_view line) {
    // A line end, not "&&", joins the two, so `line` runs whatever echo returns and its status is
    // the last one.
    return echo_command(message) + "\n" + std::string(line);
}

}  // namespace kiv::filemanager
