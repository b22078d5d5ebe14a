// KIVmain: copy or move the selected entry into the other pane's folder, or delete it. The
// question comes first; a yes checks write access and hands the job to the copy worker
// (`cacheDialogDownload`), and the "refresh" thread waits for the worker's flag to fall.
#include <chrono>
#include <string>
#include <thread>

#include "core/filemanager/entries.h"
#include "core/filemanager/jobs.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

void sleep_for(double seconds) {
    host::Unlocked unlocked;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The body of the "refresh" thread. It only waits; the panes and the marquee are the main loop's,
// and a screen that has closed by then gets nothing.
void new_refresh(py::object self, double seconds) {
    sleep_for(rules::kFirstLookSeconds);
    py::object ticker = host::import_relative(host::this_module(), ".ticker");
    const auto start = std::chrono::steady_clock::now();
    while (!py::object(ticker.attr("isWorking")).equal(py::bool_(false))) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sleep_for(rules::next_poll_wait(elapsed, seconds));
    }
    host::post_to(self, [self] {
        entry(self, "list_right").attr("refresh")();
        entry(self, "list_left").attr("refresh")();
        self.attr("start_animate")(self.attr("ACTIVE_LIST").attr("getFilename")());
    });
}

}  // namespace

void ask_job(const py::object& self) {
    const std::string key = pending_key(self);
    const auto job = rules::job_of(key);
    if (!job) return;
    py::str verb = tr(key.c_str());
    py::object warning = py::str("");
    if (rules::refuses_mount_points(*job)) {
        if (rules::is_mount_point(entry_path(self))) {
            message(self, tr("Information"),
                    concat({tr("It's a root folder of mounted service. You can't delete or move!"), py::str("\n"),
                            tr("If you still want to remove go to 'List of storage devices' and choose 'Remove "
                               "Source'.")}),
                    "information");
            return;
        }
        warning = tr("Warning - this action can't be undone!");
    }
    py::str blank(" ");
    message(self, concat({tr("Confirm"), blank, verb}),
            concat({tr("Would you like to"), blank, verb, blank, tr("the selected file(s)?"), py::str("\n"), warning}),
            "question", true);
}

void start_job(const py::object& self) {
    const auto job = rules::job_of(pending_key(self));
    if (!job) {
        self.attr("KIVdialogStop")();
        return;
    }
    py::object source = self.attr("SOURCELIST");
    py::object source_folder = source.attr("getCurrentDirectory")();
    py::object target_folder = self.attr("TARGETLIST").attr("getCurrentDirectory")();
    const rules::WriteCheck check = rules::write_check(*job);
    if ((check.target && !can_write(target_folder)) || (check.source && !can_write(source_folder))) {
        // The refusal takes the question's place; OK or EXIT closes it.
        error_message(self, tr(std::string(check.refusal).c_str()));
        return;
    }
    const std::string kind = rules::job_kind(*job, truthy(source.attr("canDescent")()));
    host::start_thread("refresh", [self] { self.attr("newRefresh")(); });
    self.attr("cacheDialogDownload")
        .attr("start")(source_folder, target_folder, self.attr("ACTIVE_LIST").attr("getFilename")(), py::str(kind),
                       self.attr("png1"));
    self.attr("KIVdialogStop")();
}

void add_jobs(ClassBuilder& c) { c.def("newRefresh", &new_refresh, py::arg("seconds") = 0.5); }

}  // namespace kiv::fm
