// External subtitles beside the film: the delay keys' steps and the offset display's text, and
// the choice of a subtitle file from the folder.
#pragma once

#include <dirent.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::player {

// Both ways the delay stops one minute away from the film.
constexpr long long kDelayLimit = 60000;
constexpr long long kDelayStep = 200;

// One press of a delay key: the delay to set and the status text for the offset display.
// `plus` adds (or, with `zero`, keeps the delay and only shows it), else subtracts. The labels
// are the translated "Delayed by" and "Ahead by"; at a limit the fixed texts are used.
struct DelayStep {
    long long delay;
    std::string status;
};
DelayStep delay_step(long long current, bool plus, bool zero, const std::string& delayed_label,
                     const std::string& ahead_label);

// The film's path without its last extension: everything before the last dot of the last path
// component, the whole path when that component has none.
std::string subtitle_stem(std::string_view film);

// The folder the candidates are listed from: the stem's folder part, "." when it has none.
std::string subtitle_folder(std::string_view film);

// Every entry of the film's folder whose name begins as the stem's last component does, in the
// order the folder lists them, each as the stem's folder part followed by the name: the paths
// the pattern <stem>* names when the stem is taken literally. Hidden entries only for a stem
// whose last component begins with a dot. A folder that cannot be listed gives none.
std::vector<std::string> subtitle_candidates(std::string_view film);

// The same listing made a slice at a time, for a caller that must not spend the time a large
// folder takes in one go (the main loop). The folder is opened at once; a folder that cannot be
// opened is complete with no candidates.
class CandidateListing {
public:
    explicit CandidateListing(std::string_view film);

    // Lists on until the folder is read through or `budget` has passed (at least a few entries
    // each time); true once complete.
    bool step(std::chrono::microseconds budget);
    void finish();
    bool complete() const { return !dir_; }
    // The candidates listed so far; all of them once complete.
    const std::vector<std::string>& candidates() const { return found_; }

private:
    bool read_one();

    std::string folder_;  // the stem's folder part, put before each name
    std::string prefix_;
    bool hidden_too_;
    std::unique_ptr<DIR, int (*)(DIR*)> dir_;
    std::vector<std::string> found_;
};

// The subtitle to load from the candidates: only names ending in ".srt", ".sub" or ".vtt" other
// than the film itself, ordered by the path up to its first "srt" (the whole path when it has
// none) with equal keys in listing order; the first one, or nothing.
std::optional<std::string> pick_subtitle(std::string_view film, const std::vector<std::string>& candidates);

// A WebVTT file by its extension: the name from its last dot is exactly ".vtt".
bool is_webvtt(std::string_view path);

}  // namespace kiv::player
