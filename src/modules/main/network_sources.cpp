// KIVmain: network sources in the device list. A local share is added in the host's mount
// editor; a remote service (an rclone remote) is added or edited in the package's services
// editor, which takes the screen's place; a remote is removed after a question: unmounted, its
// section taken out of the rclone configuration file, the panes read again.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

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

// A parser of the rclone configuration's form: values as written (no "%" interpolation), key
// names in their case, a section or key given twice an error, as `config_INI` is.
py::object new_parser() {
    py::object parser = py::module_::import("configparser").attr("RawConfigParser")();
    parser.attr("optionxform") = py::module_::import("builtins").attr("str");
    return parser;
}

// Only the kind of a parser's error may be logged: its text quotes the line it met.
std::string error_kind(py::error_already_set& e) {
    if (e.matches(PyExc_OSError)) return host::describe(e);
    return py::str(e.type().attr("__name__"));
}

// Takes the section out of the rclone configuration file and then out of `config_INI`. The
// file is read afresh (another editor may have changed it since the menu read it) and replaced
// as a whole: a failure leaves the old file as it was. A missing file is left missing. False
// when the file could not be changed.
bool remove_from_configuration(const std::string& section) {
    const std::string file = host::fs_bytes(global("_RCLONE_CONFIG"));
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) return true;
    try {
        py::object parser = parse_rclone_file(file).first;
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
        log_line("remove_source: the rclone configuration was left as it was: " + error_kind(e));
    } catch (const kiv::files::FsError& e) {
        log_line(std::string("remove_source: the rclone configuration was left as it was: ") + e.what());
    }
    return false;
}

}  // namespace

std::pair<py::object, py::str> parse_rclone_file(const std::string& file) {
    const std::string content = kiv::files::read_file(file);
    // Bytes that are not UTF-8 come back as they were; a byte-order mark is no part of the text.
    py::str text = py::bytes(content).attr("decode")("utf-8-sig", "surrogateescape");
    py::object parser = new_parser();
    parser.attr("read_string")(text, py::arg("source") = host::fs_str(file));
    return {parser, text};
}

Remotes read_remotes(const py::object& self) {
    Remotes out;
    try {
        py::object path = global("_RCLONE_CONFIG");
        if (!truthy(global("fileExists")(path))) return out;
        const std::string file = host::fs_bytes(path);
        std::string failure;
        try {
            // Parsed apart first: a file that fails half-way adds nothing to the shared object.
            auto parsed = parse_rclone_file(file);
            py::object ini = global("config_INI");
            ini.attr("read_string")(parsed.second, py::arg("source") = path);
            for (py::handle s : py::list(ini.attr("sections")())) out.names.push_back(host::fs_bytes(py::str(s)));
            return out;
        } catch (py::error_already_set& e) {
            failure = error_kind(e);
        } catch (const kiv::files::FsError& e) {
            failure = e.what();
        }
        out.readable = false;
        if (!truthy(py::getattr(self, "_rclone_unreadable_logged", py::bool_(false)))) {
            self.attr("_rclone_unreadable_logged") = true;
            log_line("the rclone configuration cannot be read, no network remote is recognised: " + failure);
        }
    } catch (py::error_already_set& e) {
        out = Remotes{false, {}};
        log_line("the rclone configuration cannot be read: " + error_kind(e));
    }
    return out;
}

bool notice_unreadable_remotes(const py::object& self) {
    if (truthy(py::getattr(self, "_rclone_unreadable_noticed", py::bool_(false)))) return false;
    self.attr("_rclone_unreadable_noticed") = true;
    message(self, tr("Information"),
            tr("The rclone configuration file cannot be read (it may be encrypted), so network sources are not "
               "recognised here."),
            "information");
    return true;
}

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
