// PLACEHOLDERS. Methods of the file actions and the viewer screens, which land with their own
// subsystems. Each one only logs that it was called, with the argument names and defaults the
// callers rely on, so that the key maps and the module's class shapes are complete meanwhile;
// the two answer handlers also end their dialog.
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
    // The answer handlers end their dialog already, so that OK never leaves the screen's keys
    // switched off; what a "yes" or a chosen row sets off lands with the file actions.
    c.handler("KIVdialogResponse", [K](O self) {
        note(K, "KIVdialogResponse");
        self.attr("KIVdialogStop")();
    });
    c.handler("KIVdialogPopUpMenuResponse", [K](O self) {
        for (const char* a : {"popup_response", "popup_response1", "popup_response2"}) self.attr(a) = "";
        py::sequence row = self.attr("cacheDialogPopUP").attr("response")();
        const char* names[] = {"popup_response", "popup_response1", "popup_response2"};
        for (size_t i = 0; i < 3 && i < row.size(); ++i)
            self.attr(names[i]) = py::str(row[i]).attr("lower")();
        self.attr("KIVdialogPopUpMenuStop")();
        note(K, "KIVdialogPopUpMenuResponse");
    });
    py::list pre;
    pre.append("");
    for (char ch : std::string("KMGTPEZY")) pre.append(std::string(1, ch) + "i");
    c.def("human_size", stub<O, O, O, O, O>(K, "human_size"), py::arg("n"), py::arg("pow") = 0,
          py::arg("b") = 1024, py::arg("u") = "B", py::arg("pre") = pre);
    c.handler("Menu", stub<>(K, "Menu"));
    c.def("renameItem", stub<>(K, "renameItem"));
    c.def("renameReturn", stub<O>(K, "renameReturn"), py::arg("vrati"));
    c.def("mk_dir", stub<>(K, "mk_dir"));
    c.def("makedirReturn", stub<O>(K, "makedirReturn"), py::arg("vrati"));
    c.def("mk_file", stub<>(K, "mk_file"));
    c.def("makeFileReturn", stub<O>(K, "makeFileReturn"), py::arg("vrati"));
    c.def("calculateSize", stub<>(K, "calculateSize"));
    c.def("newRefresh", stub<O>(K, "newRefresh"), py::arg("seconds") = 0.5);
    c.def("onFileAction", stub<>(K, "onFileAction"));
    c.def("tryOpenMP", stub<O>(K, "tryOpenMP"), py::arg("noCreate") = false);
    c.def("addFile", stub<O, O, O>(K, "addFile"), py::arg("file"), py::arg("doPlay") = false,
          py::arg("naslov") = "");
    c.def("_which_player", stub<>(K, "_which_player"));
    c.handler("Info", stub<>(K, "Info"));
    c.def("extract", stub<O, O>(K, "extract"), py::arg("filename"), py::arg("target"));
    c.def("run_after", stub<>(K, "run_after"));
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

}  // namespace kiv::fm
