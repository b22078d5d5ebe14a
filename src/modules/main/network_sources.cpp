// KIVmain: network sources in the device list. A local share is added in the host's mount
// editor; a remote service (an rclone remote) is added or edited in the package's services
// editor, which takes the screen's place; a remote is removed after a question: unmounted, its
// section taken out of the rclone configuration file, the panes read again.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "core/files.h"
#include "core/filemanager/sources.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

py::object selected_entry(const py::object& self) { return self.attr("ACTIVE_LIST").attr("getFilename")(); }

std::optional<std::string> section_of(const py::object& entry) {
    if (entry.is_none()) return std::nullopt;
    return rules::remote_section(host::fs_bytes(entry));
}

void log_line(const std::string& text) { host::log(plugin_name() + " - " + text); }

// Takes the section out of the rclone configuration file and then out of `config_INI`. The
// file is read afresh (another editor may have changed it since the menu read it), values as
// written and keys in their case, and replaced as a whole: a failure leaves the old file as it
// was. A missing file is left missing. False when the file could not be changed; what is logged
// names the error, never a value of the file.
bool remove_from_configuration(const std::string& section) {
    py::object config_path = global("_RCLONE_CONFIG");
    const std::string file = host::fs_bytes(config_path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) return true;
    py::object builtins = py::module_::import("builtins");
    try {
        py::object parser = py::module_::import("configparser").attr("RawConfigParser")();
        parser.attr("optionxform") = builtins.attr("str");
        // Bytes that are not UTF-8 come back as they were.
        py::object input = builtins.attr("open")(config_path, "r", py::arg("encoding") = "utf-8",
                                                 py::arg("errors") = "surrogateescape");
        try {
            parser.attr("read_file")(input);
        } catch (...) {
            input.attr("close")();
            throw;
        }
        input.attr("close")();
        py::str name = host::fs_str(section);
        if (truthy(parser.attr("remove_section")(name))) {
            py::object text = py::module_::import("io").attr("StringIO")();
            parser.attr("write")(text);
            py::bytes content = text.attr("getvalue")().attr("encode")("utf-8", "surrogateescape");
            kiv::files::replace_file(file, std::string(content));
        }
        global("config_INI").attr("remove_section")(name);
        return true;
    } catch (py::error_already_set& e) {
        // Parser errors quote the lines they met: only the kind of error is logged for them.
        const bool os_error = e.matches(PyExc_OSError);
        log_line("remove_source: the rclone configuration was left as it was: " +
                 (os_error ? host::describe(e) : std::string(py::str(e.type().attr("__name__")))));
    } catch (const kiv::files::FsError& e) {
        log_line(std::string("remove_source: the rclone configuration was left as it was: ") + e.what());
    }
    return false;
}

}  // namespace

void add_local_network_path(const py::object& self) { self.attr("session").attr("open")(global("AutoMountEdit"), ""); }

void add_remote_network_path(const py::object& self) {
    self.attr("session").attr("open")(global("AddEditServices"));
    self.attr("close")();
}

void edit_source(const py::object& self) {
    py::object entry = selected_entry(self);
    const auto section = section_of(entry);
    if (!section) {
        log_line("edit_source: no remote's name in " + (entry.is_none() ? std::string("None") : host::fs_bytes(entry)));
        return;
    }
    py::str name = host::fs_str(*section);
    py::dict values(global("config_INI").attr("items")(name));
    if (!values.contains("vendor")) {
        error_message(self, tr("It seems this service isn't created with File Manager and can't be edited from here."));
        return;
    }
    self.attr("session").attr("open")(global("AddEditServices"), py::arg("newMount") = false, py::arg("mountName") = name);
    self.attr("close")();
}

void ask_remove_source(const py::object& self) {
    message(self, tr("Confirm"),
            concat({tr("Would you like to remove selected service?"), py::str("\n"),
                    tr("Warning - this action can't be undone!")}),
            "question", true);
}

void remove_source(const py::object& self) {
    bool changed = true;
    // Each step is tried whatever the one before did; the question is closed in the end.
    host::guarded("KIVmain.remove_source", [&] {
        py::object entry = selected_entry(self);
        host::guarded("KIVmain.remove_source: unmount", [&] { global("rCloud").attr("unmount")(entry); });
        const auto section = section_of(entry);
        if (!section)
            log_line("remove_source: no remote's name in " + (entry.is_none() ? std::string("None") : host::fs_bytes(entry)));
        else
            changed = remove_from_configuration(*section);
    });
    host::guarded("KIVmain.remove_source: refresh", [&] { self.attr("doRefresh")(); });
    if (changed)
        self.attr("KIVdialogStop")();
    else
        error_message(self, tr("The service could not be removed from the configuration file."));
}

}  // namespace kiv::fm
