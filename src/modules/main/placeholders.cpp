// PLACEHOLDERS. Methods of the file actions and the viewer screens, which land with their own
// subsystems. Each one only logs that it was called, with the argument names and defaults the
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

// Placeholder constructor of a viewer: the screen with the entries its skin names, closed at
// once (the close takes effect when the host starts it).
void placeholder_screen(const py::object& self, const py::object& session, const char* cls,
                        std::initializer_list<const char*> labels,
                        std::initializer_list<const char*> pixmaps) {
    global("Screen").attr("__init__")(self, session);
    for (const char* n : labels) host::put(self, {{n, host::label()}});
    for (const char* n : pixmaps) host::put(self, {{n, host::pixmap()}});
    note(cls, "__init__");
    self.attr("close")();
}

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

void add_preview_text(ClassBuilder& c) {
    const char* K = "KIVPreviewTextFile";
    c.def(
        "__init__",
        [K](O self, O session, O) {
            placeholder_screen(self, session, K, {"list", "key_red", "key_green", "key_yellow", "key_blue"}, {});
        },
        py::arg("session"), py::arg("filename"));
    c.def("__onClose", stub<>(K, "__onClose"));
    c.def("cancel", stub<>(K, "cancel"));
    c.def("openFile", stub<O>(K, "openFile"), py::arg("fx"));
    c.def("editLine", stub<>(K, "editLine"));
    c.def("editLineReturn", stub<O>(K, "editLineReturn"), py::arg("vrati"));
    c.def("deleteLine", stub<>(K, "deleteLine"));
    c.def("insertBefore", stub<>(K, "insertBefore"));
    c.def("insertBeforeReturn", stub<O>(K, "insertBeforeReturn"), py::arg("vrati"));
    c.def("insertAfter", stub<>(K, "insertAfter"));
    c.def("insertAfterReturn", stub<O>(K, "insertAfterReturn"), py::arg("vrati"));
    c.def("KIVdialogStart", stub<O, O, O, O, O, O>(K, "KIVdialogStart"), py::arg("duration"),
          py::arg("title"), py::arg("message"), py::arg("ikona") = "question",
          py::arg("red") = false, py::arg("YesNo") = false);
    c.def("KIVdialogStop", stub<>(K, "KIVdialogStop"));
    c.handler("KIVdialogResponse", stub<>(K, "KIVdialogResponse"));
}

void add_preview_image(ClassBuilder& c) {
    const char* K = "KIVPreviewImageFile";
    c.def(
        "__init__",
        [K](O self, O session, O) {
            placeholder_screen(self, session, K, {"name", "count"}, {"mBackdrop", "pic_left", "pic_right"});
        },
        py::arg("session"), py::arg("filename"));
    c.def("showPic", stub<O>(K, "showPic"), py::arg("picInfo") = "");
    c.def("doProcessImage", stub<O, O>(K, "doProcessImage"), py::arg("filename"),
          py::arg("stretch") = false);
    c.def("layoutFinished", stub<>(K, "layoutFinished"));
    c.def("getAllimages", stub<O>(K, "getAllimages"), py::arg("path"));
    c.def("KeyLeft", stub<>(K, "KeyLeft"));
    c.def("KeyRight", stub<>(K, "KeyRight"));
    c.def("Nista", stub<>(K, "Nista"));
    c.def("exitPreview", stub<>(K, "exitPreview"));
}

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

void add_media_info(ClassBuilder& c) {
    const char* K = "KIVMediaInfo";
    c.def(
        "__init__",
        [K](O self, O session, O) {
            placeholder_screen(self, session, K, {"key_red", "key_green", "key_yellow", "key_blue", "details"}, {});
        },
        py::arg("session"), py::arg("movie_path_filename"));
    c.def("layoutFinished", stub<>(K, "layoutFinished"));
    c.def("layoutFinished2", stub<O>(K, "layoutFinished2"), py::arg("outputfile") = "");
    c.def("dajInfo", stub<>(K, "dajInfo"));
    c.def("ToHtml", stub<>(K, "ToHtml"));
    c.def("ToXml", stub<>(K, "ToXml"));
    c.def("ToTxt", stub<>(K, "ToTxt"));
    c.def("cancel", stub<>(K, "cancel"));
    c.def("pageUp", stub<>(K, "pageUp"));
    c.def("pageDown", stub<>(K, "pageDown"));
    c.def("execute", stub<O>(K, "execute"), py::arg("cmd"));
}

}  // namespace kiv::fm
