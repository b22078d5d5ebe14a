// The text viewer's saves that a worker still writes, by the file they write: a viewer opened on
// that file meanwhile, by whatever name (a link, "./", another name of it, a second pane), reads
// it once that save has ended, never its text from before, which a later save would write back.
#pragma once

#include <memory>

#include "viewers.h"

namespace kiv::fm {

// A save under way of the file `id` (as its viewer read it), from its start on the main loop
// until ended(), called by its worker whatever the outcome, or until it is let go unstarted.
class SaveUnderWay {
public:
    explicit SaveUnderWay(const FileId& id);
    ~SaveUnderWay();
    SaveUnderWay(const SaveUnderWay&) = delete;
    SaveUnderWay& operator=(const SaveUnderWay&) = delete;
    void ended();

private:
    FileId id_;
    bool under_way_ = true;
};

// Whether a save of `id` is under way.
bool save_under_way(const FileId& id);

// Waits, without the interpreter lock, until no save of `id` is under way. Ends with Abandoned
// once the screen that waits has closed (`leaving`: the waits look at it when woken).
void wait_for_save(const FileId& id, const std::shared_ptr<Leaving>& leaving);
void wake_save_waits();

}  // namespace kiv::fm
