/*
 * Finds subtitle files that lie beside a film and share the start of its name, picks one, and
 * steps the subtitle delay. CandidateListing holds the open folder and the matches so far, so the
 * folder can be read in short time slices with step or in one go with finish. pick_subtitle then
 * chooses from the paths collected.
 */
#include "core/player/subtitles.h"

#include <algorithm>
#include <cstdlib>

#include "core/player/titles.h"
#include "core/text.h"

namespace kiv::player {

DelayStep delay_step(long long current, bool plus, bool zero, const std::string& delayed_label,
                     const std::string& ahead_label) {
    // `zero` matters only together with `plus`: it keeps the current delay and just makes its text
    // again. The ending of the text follows the direction of the step, not the sign of the delay.
    const long long delay = plus ? current + (zero ? 0 : kDelayStep) : current - kDelayStep;
    if (plus && delay > kDelayLimit) return {kDelayLimit, "Delayed by: 60000:neg"};
    if (!plus && delay < -kDelayLimit) return {-kDelayLimit, "Ahead by: 60000:pos"};
    const std::string label = delay == 0 ? "" : delay > 0 ? delayed_label : ahead_label;
    return {delay, label + ": " + std::to_string(std::llabs(delay)) + (plus ? ":neg" : ":pos")};
}

std::string subtitle_stem(std::string_view film) {
    const size_t slash = film.rfind('/');
    const size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = film.rfind('.');
    // A dot before the last slash belongs to a folder: "/films/a.b/one" has no extension and is
    // returned whole, while "/films/one.mkv" gives "/films/one".
    if (dot == std::string_view::npos || dot < from) return std::string(film);
    return std::string(film.substr(0, dot));
}

std::string subtitle_folder(std::string_view film) {
    const std::string stem = subtitle_stem(film);
    const size_t slash = stem.rfind('/');
    return slash == std::string::npos ? "." : stem.substr(0, slash + 1);
}

std::vector<std::string> subtitle_candidates(std::string_view film) {
    CandidateListing listing(film);
    listing.finish();
    return listing.candidates();
}

CandidateListing::CandidateListing(std::string_view film) : dir_(nullptr, &closedir) {
    const std::string stem = subtitle_stem(film);
    const size_t slash = stem.rfind('/');
    // Left empty for a bare name although "." is the folder opened, so "one.mkv" yields "one.srt"
    // and not "./one.srt".
    folder_ = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    prefix_ = slash == std::string::npos ? stem : stem.substr(slash + 1);
    hidden_too_ = !prefix_.empty() && prefix_[0] == '.';
    // When the folder cannot be opened the handle stays null, and step and finish then read
    // nothing.
    dir_.reset(opendir(subtitle_folder(film).c_str()));
}

// One entry more; false at the folder's end (or a failed read), where the folder is closed.
bool CandidateListing::read_one() {
    const dirent* e = readdir(dir_.get());
    if (!e) {
        dir_.reset();
        return false;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") return true;
    if (!hidden_too_ && name[0] == '.') return true;
    // The entry's name may be overwritten by the next readdir, so a copy is stored.
    if (text::starts_with(name, prefix_)) found_.push_back(folder_ + std::string(name));
    return true;
}

bool CandidateListing::step(std::chrono::microseconds budget) {
    // the clock is read once for a run of entries: reading it is dearer than an entry
    constexpr int kEntriesBetweenClocks = 64;
    const auto end = std::chrono::steady_clock::now() + budget;
    while (dir_) {
        for (int i = 0; i < kEntriesBetweenClocks; ++i)
            if (!read_one()) return true;
        // The time is compared after a whole run, so even a budget of 0 reads up to 64 entries and
        // each call makes progress.
        if (std::chrono::steady_clock::now() >= end) break;
    }
    return complete();
}

void CandidateListing::finish() {
    while (dir_ && read_one()) {
    }
}

std::optional<std::string> pick_subtitle(std::string_view film, const std::vector<std::string>& candidates) {
    std::vector<std::string> kept;
    for (const std::string& path : candidates) {
        const std::string_view name = text::base_name(path);
        if (path == film) continue;
        for (std::string_view ending : {".srt", ".sub", ".vtt"})
            if (name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending) {
                kept.push_back(path);
                break;
            }
    }
    if (kept.empty()) return std::nullopt;
    // Paths are ordered by what stands before the first "srt", or by the whole path without one.
    // "one.srt" has the key "one." and so comes before "one.en.srt" and "one.sub"; equal keys keep
    // the order of the listing.
    const auto key = [](const std::string& p) { return std::string_view(p).substr(0, p.find("srt")); };
    std::stable_sort(kept.begin(), kept.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return kept.front();
}

bool is_webvtt(std::string_view path) {
    const std::string_view name = text::base_name(path);
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.substr(dot) == ".vtt";
}

}  // namespace kiv::player
