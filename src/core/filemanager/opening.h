// Opening a file by its type: what the file manager reads off a path (extension, name, folder)
// and which kind of file that makes it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kiv::filemanager {

// The extension the type tests use: from the last "." of the base name on, without the dots,
// case kept; "" when the name has none. Dots that begin the base name start no extension
// (".profile" has none), and a name ending in "." has an empty one.
std::string extension_of(std::string_view path);

// The folder part of a path: everything before the last "/", without trailing "/", except a
// folder made only of "/" (the root), which stays as it is.
std::string folder_part(std::string_view path);

enum class FileKind { Other, Film, Music, Text, Picture, Package, Script, Archive };

struct KindTest {
    const char* collection;  // name of the file list module's extension collection
    FileKind kind;
};

// The collections in the order they are tested; the first that holds the extension decides.
inline constexpr KindTest kKindTests[] = {
    {"EXTENSIONS_MOVIE", FileKind::Film},      {"EXTENSIONS_MUSIC", FileKind::Music},
    {"EXTENSIONS_TEXT", FileKind::Text},       {"EXTENSIONS_PICTURE", FileKind::Picture},
    {"EXTENSIONS_IPK", FileKind::Package},     {"EXTENSIONS_SCRIPT", FileKind::Script},
    {"EXTENSIONS_ZIP", FileKind::Archive},     {"EXTENSIONS_TAR", FileKind::Archive},
    {"EXTENSIONS_RAR", FileKind::Archive},     {"EXTENSIONS_ARCHIVE", FileKind::Archive},
};

// Kind of a file by its (lower-cased) extension; `holds(collection)` tells whether the named
// collection holds it.
FileKind classify(const std::function<bool(const char* collection)>& holds);

// Transport streams take their player back-end from a setting of their own.
bool is_transport_stream(std::string_view extension);

// Back-end numbers of the player: 4097 GStreamer, 5001 GStreamer application player,
// 5002 exteplayer3, 1 DVB service. These stand in for a setting that cannot be read.
constexpr long kTransportStreamFallback = 1;
constexpr long kFilmFallback = 5002;
constexpr long kMediaPlayerFallback = 4097;
inline long fallback_backend(bool transport_stream) {
    return transport_stream ? kTransportStreamFallback : kFilmFallback;
}

// A music file plays from this reference text followed by its path.
constexpr std::string_view kMusicReference = "4097:0:0:0:0:0:0:0:0:0:";

}  // namespace kiv::filemanager
