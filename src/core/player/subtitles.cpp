#include "core/player/subtitles.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/player/titles.h"
#include "core/text.h"

namespace kiv::player {

DelayStep delay_step(long long current, bool plus, bool zero, const std::string& delayed_label,
                     const std::string& ahead_label) {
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
    if (dot == std::string_view::npos || dot < from) return std::string(film);
    return std::string(film.substr(0, dot));
}

std::string subtitle_folder(std::string_view film) {
    const std::string stem = subtitle_stem(film);
    const size_t slash = stem.rfind('/');
    return slash == std::string::npos ? "." : stem.substr(0, slash + 1);
}

std::vector<std::string> subtitle_candidates(std::string_view film) {
    const std::string stem = subtitle_stem(film);
    const size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? stem : stem.substr(slash + 1);
    std::vector<std::string> out;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(subtitle_folder(film).c_str()), &closedir);
    if (!dir) return out;
    const bool hidden_too = !prefix.empty() && prefix[0] == '.';
    while (const dirent* e = readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!hidden_too && name[0] == '.') continue;
        if (text::starts_with(name, prefix)) out.push_back(folder + std::string(name));
    }
    return out;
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
