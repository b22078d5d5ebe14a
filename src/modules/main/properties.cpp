// KIVmain: what the screen shows about the selected entry (INFO, the "Properties" row) and how it
// opens any file as text, asking first when the file is large enough to block the box a while.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/filemanager/properties.h"
#include "core/filemanager/sizes.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The box's media analysis program.
constexpr const char* kMediaInfo = "/usr/bin/mediainfo";

void file_info(const py::object& self) {
    self.attr("KIVdialogFileInfoStart")(self.attr("filename_to_get_info"), true, self.attr("extension"));
}

void info(py::object self) {
    py::object pane = self.attr("ACTIVE_LIST");
    py::object folder = pane.attr("getCurrentDirectory")();
    if (folder.is_none()) return;  // the device list
    py::object name = pane.attr("getFilename")();
    if (name.is_none()) return;
    // the dialog looks at the entry as it opens
    if (!pane_answers(self, pane)) return;
    std::string path;
    py::object extension = py::str("");
    if (truthy(pane.attr("canDescent")())) {
        path = host::fs_bytes(name);  // a folder comes as its full path
    } else {
        path = host::fs_bytes(folder) + host::fs_bytes(name);
        extension = host::fs_str(rules::after_last_dot(path)).attr("lower")();
    }
    self.attr("extension") = extension;
    self.attr("filename_to_get_info") = host::fs_str(rules::without_trailing_slash(path));
    for (const char* kind : {"EXTENSIONS_MOVIE", "EXTENSIONS_MUSIC", "EXTENSIONS_PICTURE"}) {
        if (!global(kind).contains(extension)) continue;
        centred_popup(self, rules::properties_popup());
        return;
    }
    file_info(self);
}

py::object human_size(py::object, py::object n, py::object power, py::object base, py::object unit, py::object pre) {
    py::object index = py::module_::import("operator").attr("index");
    py::int_ count = index(n);
    const bool negative = count < py::int_(0);
    std::string digits = py::str(py::module_::import("builtins").attr("abs")(count));
    rules::SizeFormat format;
    const long p = index(power).cast<long>();
    if (p < 0) throw py::value_error("pow is a count of base units, 0 or more");
    format.power = unsigned(p);
    const long b = index(base).cast<long>();
    if (b < 2) throw py::value_error("b is 2 or more");
    format.base = static_cast<unsigned long>(b);
    format.unit = py::str(unit);
    format.prefixes.clear();
    for (py::handle prefix : pre) format.prefixes.push_back(py::str(prefix));
    return py::str(rules::human_size(digits, negative, format));
}

// The list of unit prefixes the method takes by default, made once.
py::list default_prefixes() {
    py::list pre;
    for (const std::string& p : rules::binary_prefixes()) pre.append(p);
    return pre;
}

// Any failure to read the size counts as 0: the file is opened without a question.
long long size_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

}  // namespace

void show_regular_file_info(const py::object& self) {
    if (pane_answers(self, self.attr("ACTIVE_LIST"))) file_info(self);
}

void show_metadata_file_info(const py::object& self) {
    if (truthy(global("fileExists")(host::fs_str(host::box(kMediaInfo))))) {
        self.attr("session").attr("open")(global("KIVMediaInfo"), self.attr("filename_to_get_info"));
        return;
    }
    self.attr("popup_response1") = py::str("install_mediainfo");
    message(self, tr("Information"), tr("It seems you do not have MediaInfo library installed. Proceed with install?"),
            "question", true);
}

void open_as_text(const py::object& self) {
    if (truthy(self.attr("SOURCELIST").attr("canDescent")())) return;  // a folder: the dispatch goes on
    py::object pane = self.attr("ACTIVE_LIST");
    if (!pane_answers(self, pane)) return;
    const std::string path = host::fs_bytes(pane.attr("getCurrentDirectory")()) + host::fs_bytes(pane.attr("getFilename")());
    self.attr("filename_to_open_as_text") = host::fs_str(path);
    const long long size = size_of(path);
    if (!rules::asks_before_opening_as_text(size)) {
        open_text_viewer(self, self.attr("filename_to_open_as_text"));
        return;
    }
    self.attr("popup_response1") = py::str("prevelik_file");
    message(self, tr("Confirm"),
            concat({tr("This file is to big"), py::str(": "), self.attr("human_size")(size), py::str(". "),
                    tr("Are you sure? Your box may be blocked for a while")}),
            "error", true);
}

void open_large_file_as_text(const py::object& self) {
    open_text_viewer(self, self.attr("filename_to_open_as_text"));
    self.attr("KIVdialogStop")();
    // The question is taken down after the viewer opened, which switched the screen's keys back
    // on under the viewer: they wait until the viewer closes, when the host begins them again.
    if (!truthy(py::getattr(self, "execing", py::bool_(true)))) entry(self, "actions").attr("execEnd")();
}

void add_properties(ClassBuilder& c) {
    c.handler("Info", &info)
        .def("human_size", &human_size, py::arg("n"), py::arg("pow") = 0, py::arg("b") = 1024, py::arg("u") = "B",
             py::arg("pre") = default_prefixes());
}

}  // namespace kiv::fm
