#include "core/filemanager/archives.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "core/shell.h"
#include "core/text.h"

namespace kiv::filemanager {

std::optional<ArchiveTool> archive_tool(const std::function<bool(const char*)>& holds) {
    for (const ToolTest& test : kToolTests)
        if (holds(test.collection)) return test.tool;
    return std::nullopt;
}

std::string extraction_line(ArchiveTool tool, std::string_view archive, std::string_view destination) {
    const std::string from = kiv::shell::quote(archive);
    const std::string to = kiv::shell::quote(destination);
    switch (tool) {
        case ArchiveTool::Zip:
            return "unzip -o " + from + " -d " + to;
        case ArchiveTool::Tar:
            return "tar -xvf " + from + " -C " + to;
        case ArchiveTool::Rar:
            return "unrar x " + from + " " + to + " -o+";
        case ArchiveTool::SevenZip:
            return "7za x " + from + " -o" + to + " -y";
    }
    return {};
}

std::string listing_line(ArchiveTool tool, std::string_view archive) {
    const std::string from = kiv::shell::quote(archive);
    switch (tool) {
        case ArchiveTool::Zip:
            return "unzip -l " + from;
        case ArchiveTool::Tar:
            return "tar -tvf " + from;
        case ArchiveTool::Rar:
            return "unrar l " + from;
        case ArchiveTool::SevenZip:
            return "7za l -slt " + from;
    }
    return {};
}

namespace {

std::optional<unsigned long long> whole_number(std::string_view text) {
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        out.push_back(line.substr(start, end - start));
        pos = end;
    }
    return out;
}

// A size too large for a machine word is as good as endless.
void add(std::optional<unsigned long long>& sum, unsigned long long size) {
    const unsigned long long before = sum.value_or(0);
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
        if (const auto size = whole_number(fields[2])) add(sum, *size);
    }
    return sum;
}

// 7za l -slt: the members follow a line of dashes, each with its "Size = n".
std::optional<unsigned long long> seven_zip_sizes(std::string_view listing) {
    std::optional<unsigned long long> sum;
    bool members = false;
    for (std::string_view line : kiv::text::Lines(listing)) {
        if (kiv::text::trim(line) == "----------") {
            members = true;
        } else if (members && kiv::text::starts_with(line, "Size = ")) {
            if (const auto size = whole_number(kiv::text::trim(line.substr(7)))) add(sum, *size);
        }
    }
    return sum;
}

}  // namespace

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

std::string echo_command(std::string_view message) {
    constexpr std::string_view kSyntax = "'\"`$\\;&|<>()*?[]#~{}\t\n\r";
    const bool plain = !message.empty() && message.find_first_of(kSyntax) == std::string_view::npos;
    return "echo " + (plain ? std::string(message) : kiv::shell::quote(message));
}

std::string echo_then(std::string_view message, std::string_view line) {
    return echo_command(message) + "\n" + std::string(line);
}

}  // namespace kiv::filemanager
