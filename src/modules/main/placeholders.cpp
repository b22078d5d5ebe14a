// PLACEHOLDERS. Methods of the second half of the file actions and of the audio player screen,
// which land with their own subsystem. Each one only logs that it was called, with the argument names and defaults the
// callers rely on, so that the key maps and the module's class shapes are complete meanwhile;
// a placeholder answer to a yes/no question also ends it.
// The subsystem that implements a group removes it here and defines the same function in its own
// file; a name left defined here as well fails the import.
#include <string>

#include "main.h"

namespace kiv::fm {
namespace {

void note(const char* cls, const char* method) {
    host::log(plugin_name() + " - " + cls + "." + method + ": placeholder, not implemented yet");
}

// A placeholder method taking `N` arguments besides the object.
template <class... A>
auto stub(const char* cls, const char* method) {
    return [cls, method](py::object, A...) { note(cls, method); };
}
using O = py::object;

}  // namespace

void add_file_action_placeholders(ClassBuilder& c) {
    const char* K = "KIVmain";
    py::list pre;
    pre.append("");
    for (char ch : std::string("KMGTPEZY")) pre.append(std::string(1, ch) + "i");
    c.def("human_size", stub<O, O, O, O, O>(K, "human_size"), py::arg("n"), py::arg("pow") = 0,
          py::arg("b") = 1024, py::arg("u") = "B", py::arg("pre") = pre);
    c.handler("Info", stub<>(K, "Info"));
    c.def("extract", stub<O, O>(K, "extract"), py::arg("filename"), py::arg("target"));
    c.def("run_after", stub<>(K, "run_after"));
}

// The second half's answers to its popup rows and yes rows. A yes row ends the question.
namespace {
void popup_placeholder(const char* key) { note("KIVmain", (std::string("KIVdialogPopUpMenuResponse ") + key).c_str()); }
void yes_placeholder(const py::object& self, const char* key) {
    note("KIVmain", (std::string("KIVdialogResponse ") + key).c_str());
    self.attr("KIVdialogStop")();
}
}  // namespace

void open_as_text(const py::object&) { popup_placeholder("open_as_text"); }
void show_regular_file_info(const py::object&) { popup_placeholder("get_regular_file_info"); }
void show_metadata_file_info(const py::object&) { popup_placeholder("get_metadata_file_info"); }
void preview_archive(const py::object&) { popup_placeholder("kompresija_preview_files"); }
void extract_to_target_folder(const py::object&) { popup_placeholder("kompresija_extract_to_target_folder"); }
void extract_to_source_folder(const py::object&) { popup_placeholder("kompresija_extract_to_source_folder"); }
void extract_to_tmp_folder(const py::object&) { popup_placeholder("kompresija_extract_to_tmp_folder"); }
void extract_to_root_folder(const py::object&) { popup_placeholder("kompresija_extract_to_root_folder"); }
void run_script(const py::object&) { popup_placeholder("run_script"); }
void add_local_network_path(const py::object&) { popup_placeholder("add_local_network_path"); }
void add_remote_network_path(const py::object&) { popup_placeholder("add_remote_network_path"); }
void edit_source(const py::object&) { popup_placeholder("edit_source"); }
void ask_remove_source(const py::object&) { popup_placeholder("remove_source"); }
void remove_source(const py::object& self) { yes_placeholder(self, "remove_source"); }
void open_large_file_as_text(const py::object& self) { yes_placeholder(self, "prevelik_file"); }
void install_rclone(const py::object& self) { yes_placeholder(self, "install_rclone"); }
void install_mediainfo(const py::object& self) { yes_placeholder(self, "install_mediainfo"); }
void install_ipk(const py::object& self) { yes_placeholder(self, "install_ipk"); }

void add_tube_player(ClassBuilder& c) {
    const char* K = "TubePlayer";
    c.def(
        "__init__",
        [K](O self, O session, O service) {
            global("MoviePlayer").attr("__init__")(self, session, service);
            note(K, "__init__");
            self.attr("close")();
        },
        py::arg("session"), py::arg("service"));
    c.def("leavePlayer", stub<>(K, "leavePlayer"));
    c.def("doEofInternal", stub<O>(K, "doEofInternal"), py::arg("playing"));
    c.def("showMovies", stub<>(K, "showMovies"));
}

}  // namespace kiv::fm
