/*
 * Finds a folder's pictures and settles how each one reaches the screen and where it stands. The
 * file's name gives the road, and for a picture shown directly the format read from its content
 * gives the loader. The viewer's place in the list is found by path and shown counting from one.
 */
#include "core/filemanager/pictures.h"

#include <dirent.h>

#include <cerrno>

#include "core/text.h"

namespace kiv::filemanager {
namespace {

// Non-ASCII letters never lower-case to the ASCII letters of the endings, so an ASCII
// comparison of the bytes decides as the decoded name would.
bool ends_with_lower(std::string_view name, std::string_view ending) {
    // Without this the subtraction below would wrap round for a name shorter than the ending. The
    // ending itself must be lower case, since only the name is converted.
    if (name.size() < ending.size()) return false;
    return text::ascii_lower(name.substr(name.size() - ending.size())) == ending;
}

}  // namespace

bool is_picture_name(std::string_view name) {
    for (std::string_view ending : {".jpg", ".png", "jpeg", "bmp", "gif"})
        if (ends_with_lower(name, ending)) return true;
    return false;
}

std::vector<std::string> list_pictures(std::string folder) {
    std::vector<std::string> found;
    if (folder.empty() || folder.back() != '/') folder += '/';
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (true) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) break;  // the end, or a failed read: what was found stays
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        // The entry's name is copied here because the next readdir may overwrite it.
        if (is_picture_name(name)) found.push_back(folder + std::string(name));
    }
    ::closedir(dir);
    return found;
}

Road road_of(std::string_view filename, bool stretch) {
    // Shorter names cannot hold these endings, and the length minus 4 would wrap round; they go by
    // the stretch setting alone.
    if (filename.size() >= 4) {
        const std::string_view last4 = filename.substr(filename.size() - 4);
        if (ends_with_lower(last4, ".gif") || ends_with_lower(last4, ".bmp")) return Road::Decoder;
    }
    return stretch ? Road::Decoder : Road::Direct;
}

Loader loader_of(std::string_view format) {
    if (format == "PNG") return Loader::Png;
    if (format == "JPEG" || format == "MPO") return Loader::Jpeg;
    if (format == "GIF" || format == "BMP") return Loader::Decoder;
    return Loader::None;
}

// A picture of exactly the screen's size still fits.
bool fits_screen(int width, int height) { return width <= kScreenWidth && height <= kScreenHeight; }

Offset centred(int width, int height) {
    Offset o{0, 0};
    if (width < kScreenWidth) {
        // 960 - width / 2, and 540 - height / 2, with a half pixel dropped
        o.x = (kScreenWidth - width) / 2;
        // Nested on purpose: a picture 1920 wide and 800 high stays at 0, 0, while one of 801 by
        // 600 stands at 559, 240.
        if (height < kScreenHeight) o.y = (kScreenHeight - height) / 2;
    }
    return o;
}

std::string position_text(long index, size_t count, std::string_view of) {
    return std::to_string(index + 1) + " " + std::string(of) + " " + std::to_string(count);
}

// The first match wins. As 0 also means not found, even in an empty list, the caller must check
// that there is an entry before using it.
size_t place_of(const std::vector<std::string>& paths, std::string_view path) {
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return i;
    return 0;
}

}  // namespace kiv::filemanager
