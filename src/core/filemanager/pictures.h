// The image viewer's rules: which folder entries are pictures, which road a picture takes to the
// screen, where a picture of its own size stands, and the position text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::filemanager {

// A folder entry counts as a picture when its lower-cased name ends with ".jpg", ".png", "jpeg",
// "bmp" or "gif" (the last three without a dot: "photobmp" counts too).
bool is_picture_name(std::string_view name);

// The full paths (folder + "/" + name) of a folder's pictures, in the order the listing gives
// the names. A listing that fails part way keeps what it found; an unreadable folder gives none.
std::vector<std::string> list_pictures(std::string folder);

// The host's picture decoder takes GIF and BMP files, and every file when pictures are
// stretched; the others are shown at their own size.
enum class Road { Decoder, Direct };
Road road_of(std::string_view filename, bool stretch);

// The host's loader for a picture of the direct road, by the kind that the image library read from
// the file's content ("PNG", "JPEG", "MPO" for a camera's JPEG that holds a second picture, "GIF",
// "BMP" ...), never by the name: the host's LoadPixmap takes only names ending exactly in ".png"
// or ".jpg". GIF and BMP go to the decoder; a kind no host loader reads gets the blank picture.
enum class Loader { Png, Jpeg, Decoder, None };
Loader loader_of(std::string_view format);

// The viewer's screen: the picture widget's place in the skin.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

// A picture shown at its own size is seen whole only when it fits the screen; a larger one goes
// to the decoder, which scales it to the screen keeping its shape.
bool fits_screen(int width, int height);

// Top-left corner of a picture of its own size on a 1920 x 1080 screen: centred while it is
// narrower than the screen (vertically too, when it is also lower); halves are dropped.
struct Offset {
    int x, y;
};
Offset centred(int width, int height);

// "<index + 1> <of> <count>": "3 of 12".
std::string position_text(long index, size_t count, std::string_view of);

// Place of `path` among `paths`, or 0 when it is not there.
size_t place_of(const std::vector<std::string>& paths, std::string_view path);

}  // namespace kiv::filemanager
