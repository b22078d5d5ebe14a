// The folder labels above the file manager's panes: a path shortened until it fits the label.
#pragma once

#include <functional>
#include <string>

namespace kiv::filemanager {

// Shortens `path` until it fits a label. `label_width` gives the label's width, `measure` the
// pixel width of a text set in it. Trailing "/" are removed first ("/" stays); then the whole
// path, then "/" + ".../" * (i-1) + components[i:], then ".../" * (n-2) + "..." + a tail of the
// last component. Never throws: a failing measurement yields the path as it stood.
std::string truncate_path(std::string path, const std::function<int()>& label_width,
                          const std::function<int(const std::string&)>& measure);

}  // namespace kiv::filemanager
