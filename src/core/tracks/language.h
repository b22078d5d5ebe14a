// Language texts of the track menu: what the language column of a stream row shows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::tracks {

// The (translated) name of a language code the host's table knows, or nothing.
using LanguageLookup = std::function<std::optional<std::string>(const std::string& code)>;

// An audio track's languages: its codes split at every "/" (not trimmed), each known code shown
// by its name and any other part as it is, joined by " / ".
std::string audio_language(std::string_view codes, const LanguageLookup& lookup);

// A subtitle's language: "und" (undetermined) shows nothing, a known code its name, any other
// code itself.
std::string subtitle_language(const std::string& code, const LanguageLookup& lookup);

}  // namespace kiv::tracks
