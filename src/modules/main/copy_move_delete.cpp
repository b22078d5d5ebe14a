// KIVmain: copy or move the selected entry into the other pane's folder, or delete it. The
// question comes first; a yes checks write access and hands the job to the copy worker
// (`cacheDialogDownload`), and the "refresh" thread waits for the worker's flag to fall. A copy or
// move never brings an entry by the name of one of our records or marks (a record copied from a
// stick would be taken for ours at the next start): such a name is refused, and a folder is
// looked through for one on a worker first.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/filemanager/entries.h"
#include "core/filemanager/jobs.h"
#include "core/records.h"
#include "core/text.h"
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
        self.attr("doRefresh")();
        after_panes_listed(self, [self] { self.attr("start_animate")(self.attr("ACTIVE_LIST").attr("getFilename")()); });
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
        if (!pane_answers(self, self.attr("ACTIVE_LIST"))) return;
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

namespace {

// Which look through a folder the waiting message on screen belongs to.
constexpr const char* kNameCheck = "_job_name_check";

py::str checking_text() { return tr("Looking through the folder for the file manager's own names, please wait..."); }

bool still_checking(const py::object& self, long look) { return waiting_message_up(self, kNameCheck, look, checking_text()); }

void refuse_our_name(const py::object& self, rules::Job job, const std::string& name) {
    error_message(self, concat({tr(job == rules::Job::Copy ? "Nothing was copied." : "Nothing was moved."), py::str("\n"),
                                tr("The file manager keeps this name for its own records:"), py::str("\n"),
                                host::fs_str(name)}));
}

// What the worker is handed, as the panes said it when the user answered.
struct Handed {
    py::object source_folder, target_folder, name, kind, picture;
};

void hand_over(const py::object& self, const Handed& job) {
    host::start_thread("refresh", [self] { self.attr("newRefresh")(); });
    self.attr("cacheDialogDownload").attr("start")(job.source_folder, job.target_folder, job.name, job.kind, job.picture);
    self.attr("KIVdialogStop")();
}

}  // namespace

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
    // a pane that began to wait since the question: its folder is not looked at
    if ((check.target && !pane_answers(self, self.attr("TARGETLIST"))) ||
        (check.source && !pane_answers(self, source)))
        return;
    if ((check.target && !can_write(target_folder)) || (check.source && !can_write(source_folder))) {
        // The refusal takes the question's place; OK or EXIT closes it.
        error_message(self, tr(std::string(check.refusal).c_str()));
        return;
    }
    const bool folder = truthy(source.attr("canDescent")());
    const Handed handed{source_folder, target_folder, self.attr("ACTIVE_LIST").attr("getFilename")(),
                        py::str(rules::job_kind(*job, folder)), self.attr("png1")};
    if (*job == rules::Job::Delete) return hand_over(self, handed);
    const std::string path = entry_path(self);
    if (!folder) {
        const std::string name(kiv::text::base_name(path));
        if (kiv::records::is_ours(name)) return refuse_our_name(self, *job, name);
        return hand_over(self, handed);
    }
    // A folder's tree may be large, and on a share: looked through on a worker, the message up.
    const long look = py::int_(py::getattr(self, kNameCheck, py::int_(0))).cast<long>() + 1;
    self.attr(kNameCheck) = look;
    message(self, tr("Please wait"), checking_text(), "animation");
    host::start_thread("checkNames", [self, path, look, job = *job, handed] {
        std::optional<std::string> ours;
        {
            host::Unlocked unlocked;
            ours = rules::named_as_ours(path);
        }
        host::post_to(self, [self, look, job, handed, ours] {
            // closed meanwhile: the user gave the job up
            if (!still_checking(self, look)) return;
            if (ours) return refuse_our_name(self, job, *ours);
            hand_over(self, handed);
        });
    });
}

void add_jobs(ClassBuilder& c) { c.def("newRefresh", &new_refresh, py::arg("seconds") = 0.5); }

}  // namespace kiv::fm
