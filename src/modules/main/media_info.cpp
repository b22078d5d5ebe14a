// KIVMediaInfo: the report of the media analysis program on a file or stream address, with the
// three colour keys that export it as HTML, XML or text. The program can take seconds, so each
// analysis runs on a worker of its own; only the latest one's report reaches the screen.
#include <string>

#include "core/filemanager/mediainfo.h"
#include "main.h"
#include "viewers.h"

namespace kiv::fm {
namespace {
namespace info = kiv::filemanager;

constexpr const char* kProgram = "/usr/bin/mediainfo";

struct Export {
    const char* option;
    const char* ending;
};
constexpr Export kHtml{" --Output=HTML --Logfile=", ".MEDIAINFO.html"};
constexpr Export kXml{" --Output=XML --Logfile=", ".MEDIAINFO.xml"};
constexpr Export kTxt{" --Logfile=", ".MEDIAINFO.txt"};

py::str waiting_text() {
    return py::str("{}...\n{}...").format(tr("Getting detailed media info. This need a few seconds, depends on "
                                             "streams/containers/cpu, etc"),
                                          tr("Please be patient"));
}

void set_export_captions(const py::object& self, bool shown) {
    host::set_text(entry(self, "key_green"), shown ? tr("To .HTML") : py::str(""));
    host::set_text(entry(self, "key_yellow"), shown ? tr("To .XML") : py::str(""));
    host::set_text(entry(self, "key_blue"), shown ? tr("To .TXT") : py::str(""));
}

void construct(py::object self, py::object session, py::object movie_path_filename) {
    global("Screen").attr("__init__")(self, session);
    // the workers' reports come back through the main loop, and are dropped once we close
    host::track_screen(self);
    self.attr("skinName") = "KIVMediaInfo";
    self.attr("movie_path_filename") = movie_path_filename;
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "EPGSelectActions", "WizardActions", "ColorActions", "NumberActions",
                   "MenuActions", "MoviePlayerActions", "SetupActions"},
                  {{"cancel", "cancel"},
                   {"up", "pageUp"},
                   {"down", "pageDown"},
                   {"red", "cancel"},
                   {"green", "ToHtml"},
                   {"yellow", "ToXml"},
                   {"blue", "ToTxt"}},
                  -1);
    host::put(self, {{"key_red", host::label(tr("Exit"))},
                     {"key_green", host::label()},
                     {"key_yellow", host::label()},
                     {"key_blue", host::label()}});
    host::put(self, {{"details", global("ScrollLabel")()}});
    entry(self, "details").attr("setText")(waiting_text());
    self.attr("_analysis") = 0;
    self.attr("onLayoutFinish").attr("append")(self.attr("layoutFinished"));
}

// ---------------------------------------------------------------- the analysis

// Runs on the worker: the program's report (or its error output), tidied, handed to the main
// loop. A report of an analysis that a later key has replaced, or of a closed screen, is dropped.
void analyse(py::object self, long generation, const std::string& item, const std::string& option) {
    const std::string line = info::analysis_line(host::box(kProgram), item, option);
    const std::string report = info::tidy_report(host::fs_bytes(execute(line)));
    py::str text = host::decode_utf8(report);
    host::post_to(self, [self, generation, text] {
        if (self.attr("_analysis").cast<long>() != generation) return;
        entry(self, "details").attr("setText")(text);
        set_export_captions(self, true);
    });
}

void layout_finished2(py::object self, py::object outputfile) {
    set_export_captions(self, false);
    entry(self, "details").attr("setText")(waiting_text());
    self.attr("outputfile") = outputfile;
    const long generation = self.attr("_analysis").cast<long>() + 1;
    self.attr("_analysis") = generation;
    const std::string item = host::fs_bytes(self.attr("movie_path_filename"));
    const std::string option = host::fs_bytes(outputfile);
    self.attr("t") = host::start_thread(
        "dajInfo", [self, generation, item, option] { analyse(self, generation, item, option); }, true);
}

void layout_finished(py::object self) { self.attr("layoutFinished2")(""); }

// The worker's body for the analysis in hand.
void analyse_in_worker(py::object self) {
    analyse(self, self.attr("_analysis").cast<long>(), host::fs_bytes(self.attr("movie_path_filename")),
            host::fs_bytes(self.attr("outputfile")));
}

// ---------------------------------------------------------------- keys

void export_as(const py::object& self, const Export& as) {
    const std::string item = host::fs_bytes(self.attr("movie_path_filename"));
    const info::ExportTarget target = info::export_target(item, host::box("/tmp"));
    self.attr("putanja") = host::fs_str(target.folder);
    self.attr("file") = host::fs_str(target.file);
    self.attr("layoutFinished2")(host::fs_str(info::export_option(as.option, target, as.ending)));
}

void to_html(py::object self) { export_as(self, kHtml); }
void to_xml(py::object self) { export_as(self, kXml); }
void to_txt(py::object self) { export_as(self, kTxt); }

void page_up(py::object self) { entry(self, "details").attr("pageUp")(); }
void page_down(py::object self) { entry(self, "details").attr("pageDown")(); }
void cancel(py::object self) { self.attr("close")(); }

py::str execute_method(py::object, Path line) { return execute(line); }

}  // namespace

void add_media_info(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("movie_path_filename"))
        .handler("layoutFinished", &layout_finished)
        .def("layoutFinished2", &layout_finished2, py::arg("outputfile") = "")
        .def("dajInfo", &analyse_in_worker)
        .handler("ToHtml", &to_html)
        .handler("ToXml", &to_xml)
        .handler("ToTxt", &to_txt)
        .handler("cancel", &cancel)
        .handler("pageUp", &page_up)
        .handler("pageDown", &page_down)
        .def("execute", &execute_method, py::arg("cmd"));
}

}  // namespace kiv::fm
