/*
 * Turns texts the caller has already fetched into what the similar-titles screen shows; no file or
 * network access happens here. api_key takes the key out of the configuration, and media_type,
 * title_key and address settle what to ask for and under which name a title will come back.
 * read_answer repairs the answer, checks its nesting and streams it through TitleReader, which
 * collects titles as parser events arrive instead of building a JSON tree. title_line and
 * count_line add the colour escapes.
 */
#include "core/online/similar.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/json.h"
#include "core/text.h"

namespace kiv::online::similar {
namespace {

// Code point at p of valid UTF-8 and its length.
uint32_t decode_at(std::string_view s, std::size_t p, std::size_t& len) {
    // The step through unsigned char keeps bytes from 0x80 up from turning into huge values by
    // sign extension.
    const auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    const uint32_t c = b(p);
    if (c < 0x80 || p + 1 >= s.size()) return len = 1, c;
    // The lead byte gives the length and its low bits, each following byte six more: C2 A0 becomes
    // (2 << 6) | 0x20 = 0xA0, a no-break space. A sequence cut short by the end has length 1, so
    // callers always advance and never pass the end.
    if (c < 0xE0) return len = 2, ((c & 0x1F) << 6) | (b(p + 1) & 0x3F);
    if (c < 0xF0 && p + 2 < s.size()) return len = 3, ((c & 0x0F) << 12) | ((b(p + 1) & 0x3F) << 6) | (b(p + 2) & 0x3F);
    if (p + 3 < s.size())
        return len = 4, ((c & 0x07) << 18) | ((b(p + 1) & 0x3F) << 12) | ((b(p + 2) & 0x3F) << 6) | (b(p + 3) & 0x3F);
    return len = 1, c;
}

// White space as Python's str.isspace sees it.
bool python_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view python_strip(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t len;
        if (!python_space(decode_at(s, start, len))) break;
        start += len;
    }
    // Characters are decoded forwards only, so the end is found by remembering the position after
    // the last one that is no space. For " a b " start is 1 and end 4, giving "a b"; for nothing
    // but spaces both stay at the end and the result is empty.
    std::size_t end = start, p = start;
    while (p < s.size()) {
        std::size_t len;
        const bool space = python_space(decode_at(s, p, len));
        p += len;
        if (!space) end = p;
    }
    return s.substr(start, end - start);
}

}  // namespace

std::string api_key(std::string_view config_text) {
    std::string_view key;
    std::size_t p = 0;
    while (p < config_text.size()) {
        std::size_t end = config_text.find_first_of("\r\n", p);
        if (end == std::string_view::npos) end = config_text.size();
        const std::string_view line = config_text.substr(p, end - p);
        p = end;
        // "\r\n" is stepped over as one line end.
        if (p < config_text.size()) p += (config_text[p] == '\r' && p + 1 < config_text.size() && config_text[p + 1] == '\n') ? 2 : 1;
        const std::size_t first = line.find('=');
        // The prefix must stand at the very start of the line, and what follows it before the "="
        // does not matter.
        if (first == std::string_view::npos || line.substr(0, 4) != "tmdb") continue;
        const std::size_t second = line.find('=', first + 1);
        // "tmdb=abc=x" has its signs at 4 and 8 and gives the three characters from 5, "abc". A
        // later matching line overwrites the key even with an empty piece.
        key = line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    }
    return std::string(python_strip(key));
}

std::string version_line(std::string_view file) {
    const std::size_t end = file.find_first_of("\r\n");
    std::string line(file.substr(0, end));
    if (!text::is_valid_utf8(line)) return "";
    // A line feed is added only where a line end was found, so a file holding just "1.2" comes
    // back without one.
    if (end != std::string_view::npos) line += '\n';
    return line;
}

std::string_view media_type(std::string_view movie_or_series) {
    return movie_or_series == "tv" || movie_or_series == "series" ? "tv" : "movie";
}

std::string_view title_key(std::string_view media) { return media == "movie" ? "title" : "name"; }

// Nothing is encoded or inserted here: `base` must bring its own final slash, and `id` and `key`
// must already be fit for an address. The result carries the key in its query, the part that
// kiv::http::redact leaves out.
std::string address(std::string_view base, std::string_view media, std::string_view id, std::string_view key) {
    std::string out(base);
    out.append(media).append("/").append(id).append("/similar?api_key=").append(key);
    return out;
}

namespace {

using Json = nlohmann::json;

// The first `limit` characters of valid UTF-8.
std::string cut(std::string&& text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes are not counted, so the cut falls on the first byte of a character.
        // With a limit of 2, "aéb" is cut at byte 3 and keeps "aé" whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == limit) {
            text.resize(i);
            break;
        }
    }
    return std::move(text);
}

// Walks the answer once and keeps only the titles, so that an answer of any size costs no more
// memory than its text. Depth counts the open arrays and objects: the members of the answer are
// at 1, the entries of "results" at 2, their members at 3.
class TitleReader {
public:
    // Only a view of the key is kept, so its text must outlive the reader.
    explicit TitleReader(std::string_view key) : key_(key) {}

    // These are the events nlohmann's sax_parse calls. Returning true lets parsing go on even
    // after a wrong shape, since the rest must still prove to be JSON.
    bool null() { return value(false); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(Json::number_integer_t v) { return value(v != 0); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(v != 0); }
    bool number_float(Json::number_float_t v, const std::string&) { return value(v != 0); }
    bool string(std::string& v) {
        // The parser's string is moved out, not copied. An empty title counts as text too, which
        // is why has_title_ is kept apart from title_.
        if (depth_ == 3 && reading_entry_ && title_member_) {
            title_ = std::move(v);
            has_title_ = true;
            title_member_ = false;
            return true;
        }
        return value(!v.empty());
    }
    bool binary(Json::binary_t&) { return value(true); }
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool key(std::string& name) {
        if (depth_ == 1 && root_is_object_) {
            // Set anew for each member of the root, so it is true only between the key "results"
            // and its value.
            results_next_ = name == "results";
        } else if (depth_ == 2 && in_results_ && !results_array_) {
            fail();  // a non-empty object: its keys are no entries
        } else if (depth_ == 3 && reading_entry_) {
            title_member_ = name == key_;
        }
        return true;
    }
    // depth_ still counts the object being closed: at 3 an entry ends, at 2 a "results" that was
    // an object, at 1 the answer itself. An entry is judged only here, because a later member of
    // the same name may replace its title.
    bool end_object() {
        if (depth_ == 3 && reading_entry_) {
            reading_entry_ = false;
            if (has_title_)
                answer.titles.push_back(cut(std::move(title_), kMaxTitle));
            else
                fail();
        } else if (depth_ == 2 && in_results_) {
            in_results_ = false;
        } else if (depth_ == 1 && root_is_object_ && !results_seen_) {
            answer.complete = false;
        }
        --depth_;
        return true;
    }
    bool end_array() {
        if (depth_ == 2 && in_results_) in_results_ = false;
        --depth_;
        return true;
    }
    // False makes sax_parse fail, which read_answer reports as not JSON.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Answer answer;

private:
    // A value at the current depth (`truthy` as Python tests it), before any array or object opens.
    bool value(bool truthy) {
        if (depth_ == 0) {
            answer.complete = false;  // no object: no "results" to read
        } else if (depth_ == 1 && results_next_) {
            begin_results();
            if (truthy) fail();       // a scalar that Python cannot take entries from
        } else if (depth_ == 2 && in_results_ && results_array_) {
            entry(false);
        } else if (depth_ == 3 && reading_entry_ && title_member_) {
            has_title_ = false;       // no text: the later one wins, as for any member
            title_member_ = false;
        }
        return true;
    }
    // The tests use the depth of the enclosing container, as depth_ grows only at the end. Once a
    // nested value has stood in for the title, its contents lie at depth 4 or more and match no
    // test.
    bool open(bool array) {
        if (depth_ == 0) {
            root_is_object_ = !array;
            if (array) answer.complete = false;
        } else if (depth_ == 1 && results_next_) {
            begin_results();
            in_results_ = true;
            results_array_ = array;
        } else if (depth_ == 2 && in_results_ && results_array_) {
            entry(!array);
        } else if (depth_ == 3 && reading_entry_ && title_member_) {
            has_title_ = false;
            title_member_ = false;
        }
        ++depth_;
        return true;
    }
    // A later "results" replaces an earlier one.
    void begin_results() {
        results_next_ = false;
        results_seen_ = true;
        answer.titles.clear();
        answer.complete = true;
        failed_ = false;
        entries_ = 0;
    }
    void entry(bool object) {
        // Entries 1 to 20 find a count of 0 to 19 and are read. The 21st finds 20 and leaves
        // reading_entry_ false, so its members are ignored and a wrong shape there does no harm.
        if (failed_ || entries_++ >= kMaxRows) return;
        if (!object) {
            fail();
            return;
        }
        reading_entry_ = true;
        has_title_ = title_member_ = false;
    }
    // Titles gathered so far stay; failed_ keeps later entries of this list from adding more.
    void fail() {
        failed_ = true;
        answer.complete = false;
    }

    std::string_view key_;
    int depth_ = 0;
    bool root_is_object_ = false, results_next_ = false, results_seen_ = false;
    bool in_results_ = false, results_array_ = false, failed_ = false;
    std::size_t entries_ = 0;
    bool reading_entry_ = false, title_member_ = false, has_title_ = false;
    std::string title_;
};

}  // namespace

Answer read_answer(std::string_view body, std::string_view key) {
    std::string holder;
    // Comes first because cut relies on valid UTF-8 in the titles; `holder` has to live until
    // parsing is done.
    const std::string_view text = json::readable(body, holder);
    // A failure returns before or instead of the reader's answer, so it never comes with titles.
    if (json::nesting(text) > json::kMaxDepth) return {"the answer is nested too deeply", {}, false};
    TitleReader reader(key);
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) return {"the answer is not JSON", {}, false};
    return std::move(reader.answer);
}

std::string title_line(std::string_view similar, std::string_view title) {
    std::string out(kBlue);
    out.append(similar).append(" - ").append(title);
    return out;
}

std::string count_line(std::string_view count, std::size_t rows) {
    std::string out(kBlue);
    // The second colour escape ends the blue of the label, so the number alone is white.
    out.append(count).append(": ").append(kWhite).append(std::to_string(rows));
    return out;
}

}  // namespace kiv::online::similar
