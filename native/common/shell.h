// Shell lines of the native programs: the one quoting rule and the one command runner.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace kivnative {

// One word for /bin/sh, whatever bytes it holds: single quotes, and ' becomes '\''. A byte that is
// no part of valid UTF-8 (a FAT stick's Latin-1 name) would make the whole line invalid, and the
// host's console refuses such a line: the shell rebuilds it from an octal escape instead,
// '...'"$(printf '\351')"'...'. Such a byte is never a newline, which command substitution strips;
// dash, bash and busybox ash all read the form.
inline std::string quote(std::string_view word) {
    std::string q = "'";
    std::size_t i = 0;
    while (i < word.size()) {
        const std::size_t n = utf8_sequence_length(word, i);
        if (n == 1 && word[i] == '\'') {
            q += "'\\''";
        } else if (n > 0) {
            q.append(word, i, n);
        } else {
            q += "'\"$(printf '";
            for (; i < word.size() && utf8_sequence_length(word, i) == 0; ++i) {
                const auto b = static_cast<unsigned char>(word[i]);
                q += '\\';
                q += static_cast<char>('0' + (b >> 6));
                q += static_cast<char>('0' + ((b >> 3) & 7));
                q += static_cast<char>('0' + (b & 7));
            }
            q += "')\"'";
            continue;
        }
        i += n;
    }
    q += "'";
    return q;
}

// True when the word means itself to the shell without quotes (letters, digits, / . _ -).
inline bool plain_word(std::string_view word) {
    if (word.empty()) return false;
    for (unsigned char c : word) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// Whether run_system's messages name the command (the loader's do, the daemon's do not).
enum class Echo : bool { none, command };

// Runs a command line through the shell and waits. Reports a shell that cannot start, a command
// ended by a signal and a non-zero exit code on standard output. -1 when the shell cannot start,
// else 0; `ok`, when given, tells whether the command ended normally with code 0.
inline int run_system(const std::string& cmd, Echo echo, bool* ok = nullptr) {
    if (ok) *ok = false;
    const bool named = echo == Echo::command;
    std::fflush(stdout);  // our lines stay ahead of the command's own output
    int status = std::system(cmd.c_str());
    if (status == -1) {
        if (named)
            std::printf("system error!:%m %s", cmd.c_str());
        else
            std::printf("system error!:%m");
        std::fflush(stdout);
        return -1;
    }
    if (!WIFEXITED(status)) {
        if (named)
            std::printf("exit status = [%d] %s\n", WEXITSTATUS(status), cmd.c_str());
        else
            std::printf("exit status = [%d]\n", WEXITSTATUS(status));
    } else if (WEXITSTATUS(status) != 0) {
        if (named)
            std::printf("run shell script fail, script exit code: %d %s\n", WEXITSTATUS(status), cmd.c_str());
        else
            std::printf("run shell script fail, script exit code: %d\n", WEXITSTATUS(status));
    } else if (ok) {
        *ok = true;
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace kivnative
