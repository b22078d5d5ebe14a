// Module `trackmenu`: the player's track menu. AudioSelection lists the playing service's audio
// tracks beside the receiver's audio-output settings (audio page) or its subtitles (subtitle
// page); SubtitleSelection is the same screen started on the subtitle page;
// QuickSubtitlesConfigMenu lists the host's subtitle settings for the subtitle shown.
//
// module.cpp runs the load and defines the three classes; each concern registers its methods
// with one function below. The rules without widgets live in src/core/tracks.
#pragma once

#include <optional>
#include <string>

#include "core/tracks/keys.h"
#include "core/tracks/streams.h"
#include "pyhost/pyhost.h"

namespace kiv::trackmenu {
namespace py = pybind11;
namespace host = kiv::host;
namespace tracks = kiv::tracks;
using host::ClassBuilder;
using host::entry;
using host::global;  // the module's globals (`config`, `BoxInfo`, `_` ...), read at call time
using host::truthy;

// Translation through the package's `_`.
inline py::str tr(const char* text) { return host::tr(global("_"), text); }

// In a constructor: the instance's `internalSkin` (the module global) and `skinName` = prefix
// + that value.
void take_skin_name(const py::object& self, const char* prefix);

// The infobar argument, or the session's own infobar when it is empty.
py::object infobar_or_session(const py::object& session, const py::object& infobar);

// The host's current service, or None.
py::object current_service(const py::object& self);

// A subtitle value (the first five items of a host tuple) for the rules; nothing when the value
// is empty or no sequence.
std::optional<tracks::SubtitleTuple> subtitle_value(const py::handle& value);
// value == (0, 0, 0, 0) as whole values, the way the host compares them.
bool equals_no_subtitle(const py::handle& value);

// The page the screen shows (settings.menupage).
tracks::Page page_of(const py::object& self);

// The name of a code in the host's language table, translated.
tracks::LanguageLookup language_lookup();

// ---------------------------------------------------------------- the classes

void add_audio_screen(ClassBuilder& c);     // construction, layout, fillList and the audio page
void add_audio_output(ClassBuilder& c);     // the thirteen settings handlers
void add_subtitle_page(ClassBuilder& c);    // getSubtitleList, subtitlesEnabled, enableSubtitle
void add_keys(ClassBuilder& c);             // keys, focus, track switching
void add_language_setup(ClassBuilder& c);   // Menu: the language setup behind the PIN
void add_cancel(ClassBuilder& c);           // Exit, last in the class body
void add_subtitle_selection(ClassBuilder& c);
void add_quick_menu(ClassBuilder& c);

// Steps of fillList that other concerns provide.
struct Lists {
    py::list streams;
    py::list settings;
    long long selected_index = 0;
};
void build_output_rows_before(const py::object& self, Lists& lists);
void build_channel_row(const py::object& self, const py::object& service, Lists& lists);
void build_output_rows_after(const py::object& self, Lists& lists);
void build_subtitle_page(const py::object& self, const py::object& subtitles, Lists& lists);

}  // namespace kiv::trackmenu
