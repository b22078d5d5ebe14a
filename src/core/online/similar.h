// The similar-titles screen's rules: the TMDb key from the IMDb plugin's configuration, the
// version line, the media type, the request address, and the rows, title and count line made
// from the answer.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::online::similar {

// Label colour escapes of the screen's texts.
constexpr std::string_view kBlue = "\\c000F5FA5";
constexpr std::string_view kWhite = "\\c00??????";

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

struct Answer {
    bool decoded = false;   // the body was JSON, nested no deeper than json::kMaxDepth
    bool too_deep = false;  // the body nested deeper: nothing of it is read
    nlohmann::ordered_json data;  // the decoded answer, members in the order of the text
    std::vector<std::string> rows;  // kWhite + the title of each entry, up to the first bad one
    bool complete = true;   // false: the answer had the wrong shape (no "results", an entry
                            // without its title or with one that is not a text)
};

// Reads an answer body for `media`. An empty or false "results" gives no rows and is complete.
Answer read_answer(std::string_view body, std::string_view media);

// kBlue + similar + " - " + title
std::string title_line(std::string_view similar, std::string_view title);
// kBlue + count + ": " + kWhite + rows
std::string count_line(std::string_view count, std::size_t rows);

}  // namespace kiv::online::similar
