// What of a command line or a program's output may reach the log.
#pragma once

#include <string>
#include <string_view>

namespace kiv::filemanager {

// `text` with the user and password of every address ("scheme://user:password@host") and the
// values of its query ("?token=...") masked, also where the text repeats them.
std::string mask_credentials(std::string_view text);

}  // namespace kiv::filemanager
