#include "core/filemanager/archives.h"

#include "core/shell.h"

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

std::string echo_command(std::string_view message) {
    constexpr std::string_view kSyntax = "'\"`$\\;&|<>()*?[]#~{}\t\n\r";
    const bool plain = !message.empty() && message.find_first_of(kSyntax) == std::string_view::npos;
    return "echo " + (plain ? std::string(message) : kiv::shell::quote(message));
}

std::string echo_then(std::string_view message, std::string_view line) {
    return echo_command(message) + "\n" + std::string(line);
}

}  // namespace kiv::filemanager
