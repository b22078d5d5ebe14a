// The text viewer's saves under way, and the reads that wait for them.
#include "text_saves.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kiv::fm {
namespace {

struct Saves {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FileId> files;  // one entry a save: two saves of a file are two
};

Saves& saves() {
    static Saves* all = new Saves;  // never destroyed: a worker may wait on it as the interpreter exits
    return *all;
}

bool left(const std::shared_ptr<Leaving>& leaving) {
    if (!leaving) return false;
    std::lock_guard<std::mutex> lock(leaving->mutex);
    return leaving->left;
}

}  // namespace

SaveUnderWay::SaveUnderWay(const FileId& id) : id_(id) {
    std::lock_guard<std::mutex> lock(saves().mutex);
    saves().files.push_back(id_);
}

SaveUnderWay::~SaveUnderWay() { ended(); }

void SaveUnderWay::ended() {
    {
        std::lock_guard<std::mutex> lock(saves().mutex);
        if (!under_way_) return;
        under_way_ = false;
        auto& files = saves().files;
        files.erase(std::find(files.begin(), files.end(), id_));
    }
    saves().changed.notify_all();
}

bool save_under_way(const FileId& id) {
    std::lock_guard<std::mutex> lock(saves().mutex);
    const auto& files = saves().files;
    return std::find(files.begin(), files.end(), id) != files.end();
}

void wait_for_save(const FileId& id, const std::shared_ptr<Leaving>& leaving) {
    Saves& all = saves();
    std::unique_lock<std::mutex> lock(all.mutex);
    all.changed.wait(lock, [&] {
        return left(leaving) || std::find(all.files.begin(), all.files.end(), id) == all.files.end();
    });
    if (left(leaving)) throw Abandoned{};
}

void wake_save_waits() {
    { std::lock_guard<std::mutex> lock(saves().mutex); }
    saves().changed.notify_all();
}

}  // namespace kiv::fm
