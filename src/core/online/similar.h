// The similar-titles screen's rules: the TMDb key from the IMDb plugin's configuration, the
// version line, the media type, the request address, the titles read from the answer, and the
// title and count line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::online::similar {

// Label colour escapes of the screen's texts.
constexpr std::string_view kBlue = "\\c000F5FA5";
constexpr std::string_view kWhite = "\\c00??????";

// The IMDb plugin's configuration, which holds the TMDb key of the box.
constexpr const char* kConfigFile = "/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/cfg.cfg";

// The key from the configuration text: every line is split at each "="; a line of at least two
// pieces whose first four characters are "tmdb" gives its second piece; the last such line
// wins; white space is stripped from both ends at the end (as Python's str.strip sees it).
// Lines end at "\n", "\r\n" or "\r".
std::string api_key(std::string_view config_text);

// The first line of the version file with its line end ("\r\n" and "\r" read as "\n");
// empty when that line is not UTF-8.
std::string version_line(std::string_view file);

// "tv" for "tv" and "series", "movie" for anything else.
std::string_view media_type(std::string_view movie_or_series);
// The answer's key of a title: "title" for movies, "name" otherwise.
std::string_view title_key(std::string_view media);

// base + media + "/" + id + "/similar?api_key=" + key, as given.
std::string address(std::string_view base, std::string_view media, std::string_view id, std::string_view key);

// The answer is one page of TMDb's similar titles, which holds 20: the screen lists no more.
constexpr std::size_t kMaxRows = 20;
// A title is cut after this many characters.
constexpr std::size_t kMaxTitle = 256;

struct Answer {
    std::string failure;              // why nothing could be read ("the answer is not JSON"); else empty
    std::vector<std::string> titles;  // the rows' titles in the answer's order: valid UTF-8, each cut at kMaxTitle
    bool complete = true;             // false: the answer has the wrong shape after these titles
};

// The titles of a similar-titles answer, read as the screen always read it, without building it:
// the answer is a JSON object whose "results" (the last one, as for any member named twice) is a
// list of objects with a text under `key`. A "results" that is null, false, 0, "", [] or {} gives
// no titles; the wrong shape (no object, no "results", an entry without its text) ends the titles
// there and marks the answer incomplete. Only the first kMaxRows entries are looked at, though the
// whole answer must be JSON. Web text is read through json::readable.
Answer read_answer(std::string_view body, std::string_view key);

// kBlue + similar + " - " + title
std::string title_line(std::string_view similar, std::string_view title);
// kBlue + count + ": " + kWhite + rows
std::string count_line(std::string_view count, std::size_t rows);

}  // namespace kiv::online::similar
