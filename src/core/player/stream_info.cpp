/*
 * Builds the one-line technical summary of a video, by one of two independent ways. report_line
 * parses a JSON report and hands it to read_line, which picks the first video stream, derives each
 * part and joins the parts that have a value. Problems inside read_line travel as exceptions and
 * become a variant value in report_line. fallback_line builds a similar line from a few numeric
 * facts, with its own separator and its own defaults.
 */
#include "core/player/stream_info.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <vector>

#include "core/json.h"
#include "core/player/numbers.h"
#include "core/text.h"

namespace kiv::player {

using nlohmann::json;

std::string snap_aspect(double ratio) {
    struct Row {
        double centre, tolerance;
        const char* text;
    };
    static const Row rows[] = {{1.333, 0.05, "4:3"},    {1.778, 0.05, "16:9"},   {1.85, 0.05, "1.85:1"},
                               {2.0, 0.05, "2.00:1"},   {2.39, 0.08, "2.39:1"}, {2.4, 0.08, "2.40:1"}};
    // The first row that fits wins, so the order matters where windows overlap: 1.82 is within
    // 0.05 of both 1.778 and 1.85 and gives "16:9". A ratio outside every window, such as 1.66,
    // becomes "1.66:1".
    for (const Row& r : rows)
        if (std::fabs(ratio - r.centre) < r.tolerance) return r.text;
    return text::fixed(ratio, 2) + ":1";
}

namespace {

// A member, or nothing when it is missing or null (Python's dict.get giving None).
const json* member(const json& record, const char* key) {
    // The pointer returned points into the record, so it is good only while the report lives. A
    // value that is no record has no members, which lets callers ask before they check the type.
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

// Python's str() of a decoded JSON value.
std::string text_of(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_null()) return "None";
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_float()) return float_text(v.get<double>());
    return kiv::json::dump(v).value_or("");
}

// Present and neither the empty text nor zero.
bool given(const json* v) {
    if (!v) return false;
    if (v->is_string()) {
        const std::string& t = v->get<std::string>();
        // A text for which parse_int gives nothing compares unequal to 0 and so counts as given.
        return !t.empty() && parse_int(t) != 0LL;  // "0" counts as zero
    }
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_boolean()) return v->get<bool>();
    return true;
}

// A number as Python's int() would take it: a text of a whole decimal number, or a number cut to
// its whole part.
std::optional<long long> whole_number(const json& v) {
    if (v.is_string()) return parse_int(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_unsigned()) return static_cast<long long>(v.get<unsigned long long>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Casting an infinity or a NaN to an integer is undefined, so these give nothing.
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

// Python's truth of a value, for width and height ("present and non-zero").
bool nonzero_number(const json* v) { return v && given(v); }

// The exception for a value that is neither number nor boolean ends the whole reading: report_line
// turns it into Unreadable.
double real_of(const json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    throw std::runtime_error("not a number");
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    // Taken as unsigned char because isdigit is undefined for negative values, which bytes above
    // 127 can be as plain char.
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

// "a/b" of two whole numbers, or nothing.
std::optional<std::pair<long long, long long>> fraction(const std::string& text) {
    // Exactly one slash is accepted: "24000/1001" gives the pair 24000 and 1001, "1/2/3" gives
    // nothing. A zero denominator is passed on, so callers test the second number before they
    // divide.
    const auto slash = text.find('/');
    if (slash == std::string::npos || text.find('/', slash + 1) != std::string::npos) return std::nullopt;
    auto a = parse_int(std::string_view(text).substr(0, slash));
    auto b = parse_int(std::string_view(text).substr(slash + 1));
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

// Dolby Vision shows in the profile as "dolby" or a word that begins with "dv" (dvhe, dvh1 ...);
// the letters inside "advanced" are no such word.
bool dolby_profile(const std::string& profile) {
    if (profile.find("dolby") != std::string::npos) return true;
    // Expects lower-case text, which read_line provides. A word starts at the beginning or after a
    // character that is no letter or digit, so "main dvhe" matches while the "dv" in "advanced"
    // follows a letter and does not.
    bool word_start = true;
    for (size_t i = 0; i < profile.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(profile[i]);
        const bool word = std::isalnum(c);
        if (word && word_start && profile.compare(i, 2, "dv") == 0) return true;
        word_start = !word;
    }
    return false;
}

// Throws NoVideo when no stream is a video and a runtime_error when the report has the wrong
// shape. A single missing detail does not fail the reading; its part is left out or gets a
// default.
std::string read_line(const json& report) {
    // Static, so that the references below have something lasting to bind to when the report lacks
    // the member.
    static const json empty_list = json::array();
    static const json empty_record = json::object();
    const json* streams_member = member(report, "streams");
    const json* format_member = member(report, "format");
    const json& streams = streams_member ? *streams_member : empty_list;
    const json& format = format_member ? *format_member : empty_record;
    if (!report.is_object()) throw std::runtime_error("the report is no record");
    if (!streams.is_array()) throw std::runtime_error("streams is no list");

    const json* video = nullptr;
    // The search stops at the first video stream, so entries after it are not checked for their
    // type.
    for (const json& s : streams) {
        const json* type = member(s, "codec_type");
        if (type && type->is_string() && type->get<std::string>() == "video") {
            video = &s;
            break;
        }
        if (!s.is_object()) throw std::runtime_error("a stream is no record");
    }
    if (!video) throw NoVideo{};

    const json* width = member(*video, "width");
    const json* height = member(*video, "height");
    std::string fps_text;
    if (const json* avg = member(*video, "avg_frame_rate"); avg && given(avg))
        fps_text = text_of(*avg);
    else if (const json* r = member(*video, "r_frame_rate"))
        fps_text = text_of(*r);
    const json* transfer = member(*video, "color_transfer");
    const json* profile_member = member(*video, "profile");
    const std::string profile = profile_member ? text::ascii_lower(text_of(*profile_member)) : "";
    const json* pix_member = member(*video, "pix_fmt");
    const std::string pix_fmt = pix_member ? text_of(*pix_member) : "";
    const json* rate_total = nullptr;
    // The order is the preference: the rate of the whole container first, then the stream's own
    // rates. Missing, empty and zero values are passed over.
    for (const json* candidate : {member(format, "bit_rate"), member(*video, "bit_rate"), member(*video, "avg_bit_rate")})
        if (given(candidate)) {
            rate_total = candidate;
            break;
        }
    const json* raw_aspect = member(*video, "display_aspect_ratio");
    const std::string aspect_text = raw_aspect ? text_of(*raw_aspect) : "N/A";
    const bool sized = nonzero_number(width) && nonzero_number(height);

    // aspect ratio
    std::optional<double> ratio;
    if (aspect_text != "N/A" && aspect_text.find('/') != std::string::npos)
        if (auto f = fraction(aspect_text); f && f->second != 0)
            ratio = static_cast<double>(f->first) / static_cast<double>(f->second);
    // Used when no fraction gave a ratio: 3840 by 2160 is 1.778, which snaps to "16:9". Both sizes
    // are known to be non-zero here.
    if (!ratio && sized) ratio = real_of(*width) / real_of(*height);
    const std::string aspect = ratio ? snap_aspect(*ratio) : "N/A";

    // total bit rate
    std::string total = "N/A";
    if (rate_total) {
        if (auto bits = whole_number(*rate_total); bits && *bits > 0) {
            // 9876543 bits become 9.88 Mbps. A tiny rate such as 4000 bits rounds to 0 and stays
            // "N/A", which keeps it out of the line.
            const double mbps = round_to(static_cast<double>(*bits) / 1000000.0, 2);
            if (mbps > 0) total = float_text(mbps) + " Mbps";
        }
    }

    // frame rate
    std::optional<double> fps;
    if (!fps_text.empty())
        if (auto f = fraction(fps_text); f && f->second != 0) {
            // 24000/1001 is rounded to 23.976; a result of 0 or below leaves the frame rate out.
            const double v = round_to(static_cast<double>(f->first) / static_cast<double>(f->second), 3);
            if (v > 0) fps = v;
        }

    // bit depth
    std::string depth = "N/A";
    const json* bits_member = member(*video, "bits_per_raw_sample");
    // A stated sample depth goes before the pixel format's name. Text such as "N/A" fails the
    // digit test and falls through to the name, where "yuv420p10le" gives 10.
    if (given(bits_member) && all_digits(text_of(*bits_member)))
        depth = text_of(*bits_member);
    else if (pix_fmt.find("p10le") != std::string::npos || pix_fmt.find("10le") != std::string::npos)
        depth = "10";
    else if (pix_fmt.find("p12le") != std::string::npos)
        depth = "12";

    // colour standard
    std::string colour = "SDR";
    const std::string transfer_text = transfer ? text_of(*transfer) : "";
    if (transfer_text == "smpte2084")
        colour = "HDR10";
    else if (transfer_text == "arib-std-b67")
        colour = "HLG";
    // The stream is searched as text, so a marker is found however deep it is nested. If it cannot
    // be written out, the text is empty and no marker is found.
    const std::string rendered = kiv::json::dump(*video).value_or("");
    bool dv_marker = false;
    for (const char* mark : {"dv_profile", "dv_profile_id", "Dolby Vision", "dolby-vision"})
        if (rendered.find(mark) != std::string::npos) dv_marker = true;
    // Decided last because it overrides the transfer function: a stream with "smpte2084" and a
    // Dolby Vision marker shows "Dolby Vision", not "HDR10".
    if (dolby_profile(profile) || dv_marker) colour = "Dolby Vision";

    // the line
    std::vector<std::string> parts;
    auto add_text = [&](const std::string& t) {
        if (!t.empty() && t != "N/A") parts.push_back(t);
    };
    if (sized) add_text(text_of(*width) + "x" + text_of(*height));
    add_text(aspect);
    if (fps) {
        // Three decimals are kept even for whole rates, so 25 shows as "25.000".
        parts.push_back(text::fixed(*fps, 3));
    }
    if (const json* codec = member(*video, "codec_name")) {
        if (!(codec->is_number() && codec->get<double>() <= 0)) add_text(text_of(*codec));
    }
    if (depth != "N/A") add_text(all_digits(depth) ? depth + "-bit" : depth);
    add_text(colour);
    if (total != "0.0 Mbps") add_text(total);
    std::string line;
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? " | " : "") + parts[i];
    return line;
}

}  // namespace

ReportLine report_line(std::string_view json_text) {
    json report;
    switch (kiv::json::parse(json_text, report)) {
        case kiv::json::Reading::ok: break;
        case kiv::json::Reading::not_json: return Unreadable{"the report is no JSON"};
        case kiv::json::Reading::too_deep: return Unreadable{"the report is nested too deeply"};
    }
    try {
        return read_line(report);
    } catch (const NoVideo&) {
        // NoVideo does not derive from std::exception and needs this handler of its own; the one
        // below would let it escape.
        return NoVideo{};
    } catch (const std::exception& e) {
        return Unreadable{e.what()};
    }
}

std::optional<std::string> fallback_line(const ServiceFacts& f) {
    std::string codec;
    if (const auto* text = std::get_if<std::string>(&f.codec)) {
        // "n/a" in any case, like the number -1 below, stands for hevc. Any other number leaves
        // the codec empty, and it is dropped from the line.
        codec = text::ascii_lower(*text) == "n/a" ? "hevc" : *text;
    } else if (std::get<long long>(f.codec) == -1) {
        codec = "hevc";
    }
    std::string resolution, aspect, rate, gamma;
    if (f.width > 0 && f.height > 0) {
        resolution = std::to_string(f.width) + "x" + std::to_string(f.height);
        // Adding 500 rounds to the nearest whole frame: 23976 becomes 24476 and gives 24. A rate
        // of 400 gives 0 and is left out.
        const long long fps = floor_div(f.frame_rate + 500, 1000);
        if (fps > 0) rate = std::to_string(fps) + " fps";
        static const long long four_three[] = {1, 2, 5, 6, 9, 10, 13, 14};
        // The default for a missing code as well as for one that is not in the list.
        aspect = "16:9";
        if (f.aspect)
            for (long long code : four_three)
                if (*f.aspect == code) aspect = "4:3";
        static const char* gammas[] = {"SDR", "HDR", "HDR10", "HLG", ""};
        if (f.gamma < 5) {
            if (f.gamma < -5) return std::nullopt;
            // Negative values count from the end of the table: -5 is "SDR", -2 is "HLG" and -1 the
            // empty entry. Values of 5 and more skip the table and add no text.
            gamma = gammas[f.gamma < 0 ? f.gamma + 5 : f.gamma];
        }
    }
    std::string line = resolution;
    for (const std::string& part : {aspect, rate, gamma, text::ascii_lower(codec)})
        if (!part.empty()) line += "  |  " + part;
    return line;
}

}  // namespace kiv::player
