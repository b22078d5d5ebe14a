// Fixed box paths on this machine: the receiver's "/" is the folder named by KIV_ROOT (unset on
// the box). The one rule for every C++ part of the system; src/core delegates here.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "common/shell.h"

namespace kivnative {

// KIV_ROOT without its trailing "/", or "" when unset. Read at every call, at the moment of
// input or output, so the root is never baked into constants and tests may change it.
inline std::string root() {
    const char* value = std::getenv("KIV_ROOT");
    std::string r = value ? value : "";
    while (!r.empty() && r.back() == '/') r.pop_back();
    return r;
}

// An absolute box path ("/dev/fb0") under the root; anything else is left as it is.
inline std::string box_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return std::string(path);
    return root() + std::string(path);
}

// The same path as one shell word. Only the root (a test folder) is quoted, and a box path of
// plain characters stays bare, so the lines the box runs are the ones it has always run.
inline std::string shell_box_path(std::string_view path) {
    std::string word;
    if (!path.empty() && path.front() == '/') {
        std::string r = root();
        if (!r.empty()) word = quote(r);
    }
    word += plain_word(path) ? std::string(path) : quote(path);
    return word;
}

}  // namespace kivnative
