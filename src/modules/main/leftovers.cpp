// KIVmain: at its start, what interrupted work left goes: the folders of an extraction, the
// temporaries of a save, the lines of archives' links that are gone, and a record's own rewrite
// temporaries. Each record is read briefly on a worker; what its lines name is looked at on a
// worker for each mount, with no lock held, so a share that does not answer (the NAS asleep)
// holds only its own lines, and no extraction or save elsewhere waits for it. What lies there
// waits until the share answers.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/filemanager/extraction.h"
#include "core/filemanager/staging.h"
#include "core/filemanager/text_editor.h"
#include "core/records.h"
#include "main.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;
namespace records = kiv::records;

using Lines = std::vector<std::string>;
using Groups = std::vector<Lines>;

void log_errors(const char* where, const Lines& lines) {
    for (const std::string& line : lines) host::log_error(where, line);
}

// One record's pass: `claim` takes its lines in groups by mount (a record's rewrite temporaries
// go first); `judge` looks at one group, on a worker of its own named `name`, and says whether it
// removed anything the panes may show.
void pass(const py::object& self, const char* name, const char* where, std::string_view record_name,
          std::function<Groups(const std::string&, Lines&)> claim,
          std::function<bool(const std::string&, const Lines&, Lines&)> judge) {
    const std::string record = records::in_box(record_name);
    host::start_thread(name, [=] {
        Lines said;
        Groups groups;
        {
            host::Unlocked unlocked;
            said = records::remove_rewrite_leftovers(record);
            groups = claim(record, said);
        }
        log_errors(where, said);
        for (Lines& group : groups)
            host::start_thread(name, [=, group = std::move(group)] {
                Lines notes;
                bool removed = false;
                {
                    host::Unlocked unlocked;
                    removed = judge(record, group, notes);
                }
                log_errors(where, notes);
                if (removed)
                    host::post_to(self, [self, where] { host::guarded(where, [&] { self.attr("doRefresh")(); }); });
            });
    });
}

}  // namespace

void clear_leftovers(const py::object& self) {
    pass(self, "discardLeftovers", "KIVmain.extract", records::kUnpacking,
         [](const std::string& record, Lines& said) { return rules::claim_leftovers(record, &said); },
         [](const std::string& record, const Lines& group, Lines& notes) {
             const auto leftovers = rules::judge_leftovers(record, group, &notes);
             for (std::string& failure : rules::discard_folders(record, leftovers)) notes.push_back(std::move(failure));
             return !leftovers.empty();
         });
    pass(self, "forgetLeftLinks", "KIVmain.extract", records::kArchiveLinks,
         [](const std::string& record, Lines& said) { return rules::claim_link_lines(record, &said); },
         [](const std::string& record, const Lines& group, Lines& notes) {
             notes = rules::judge_link_lines(record, group);
             return false;
         });
    pass(self, "removeSaveLeftovers", "KIVmain.removeSaveLeftovers", records::kSaveTemporaries,
         [](const std::string& record, Lines& said) { return rules::claim_save_lines(record, &said); },
         [](const std::string& record, const Lines& group, Lines& notes) {
             notes = rules::judge_save_lines(record, group);
             return false;
         });
}

}  // namespace kiv::fm
