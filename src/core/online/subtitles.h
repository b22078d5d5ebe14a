// The subtitle provider's download rules: up to five attempts, error pages and busy servers
// retried after a pause, a time-out retried only in the first attempt. Everything that touches
// the world (the entry, the network, the file, the clock, the log) comes in through `Steps`, so
// the rules run here without any of it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/http/http.h"

namespace kiv::online::subtitles {

constexpr int kMaxAttempts = 5;
// From this attempt on, a time-out ends the download.
constexpr int kMaxAttemptsTimeout = 2;
// An archive larger than this ends the attempt as an unexpected error.
constexpr std::size_t kMaxArchiveSize = 10u << 20;
// The title of the service's own error page, which it may send with status 200.
constexpr std::string_view kErrorPageMarker = "<title>Error on podnapisi.net</title>";

// "Invalid or missing download URL." applies: no link, an empty one, or one not beginning "http".
bool usable_link(std::string_view link);

struct Steps {
    // The entry's language name, read as a required key; throws (what() = the error's text).
    std::function<std::string()> language;
    // One GET of the link.
    std::function<http::Response()> fetch;
    // Writes the archive; throws (what() = the error's text). Nothing is left on failure.
    std::function<void(const std::string& body)> save;
    std::function<void()> pause;
    std::function<void(const std::string& line)> log;
};

struct Outcome {
    bool saved = false;
    std::string language;  // of the saved subtitle
};

// Runs the attempts. `prefix` starts every log line; `shown_link` is the link as the
// "Unexpected exception" line may show it (without secrets).
Outcome download(const std::string& prefix, const std::string& shown_link, const Steps& steps);

}  // namespace kiv::online::subtitles
