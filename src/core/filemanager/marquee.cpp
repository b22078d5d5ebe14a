/*
 * Works out where the scrolling label stands over its row, which name it shows, and each frame of
 * the scroll by turning the text round.
 */
#include "core/filemanager/marquee.h"

#include "core/text.h"

namespace kiv::filemanager::marquee {

long row_offset(long index, long pane_height) {
    // The % of C++ keeps the dividend's sign: index -1 in a pane of 1040 gives -80, which the next
    // line lifts to 960.
    long r = (index * kRowPitch) % pane_height;
    return (r != 0 && ((r < 0) != (pane_height < 0))) ? r + pane_height : r;
}

std::string last_name(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string rotated(std::string_view text, size_t start) {
    std::string_view back = kiv::text::tail(text, start);
    return std::string(back) + std::string(text.substr(0, text.size() - back.size()));
}

}  // namespace kiv::filemanager::marquee
