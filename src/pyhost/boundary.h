// The host boundary. On the receiver an exception that leaves a key handler, a timer callback,
// a screen hook or a message-pump callback ends the whole user interface with a crash screen, so
// every such entry point runs through `guarded`: the error goes to the log behind the module's
// name, and the steps already done stay done. Log lines have one form in every module:
//     <module's log name> - <where>: <Type>: <message>
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace kiv::host {
namespace py = pybind11;

// One line to the host's log (standard output).
void log(const std::string& line);
// The module's name in its log lines; a function, so that a module can read it from its package
// when it logs ("FileManagerKIV"). Defaults to the module's import name.
void set_log_name(std::function<std::string()> name);
std::string log_name();
// "<log name> - <where>: <text>": something went wrong.
void log_error(std::string_view where, const std::string& text);
// "<log name> - <where> - <text>": what happened, where nothing went wrong (an outcome, a lookup
// left out for want of a key); its form keeps it apart from an error's.
void log_note(std::string_view where, const std::string& text);

// "Type: message" of an error; an OSError keeps Python's own wording. A Python error caught as
// a std::exception is described as Python has it.
std::string describe(const py::error_already_set& e);
std::string describe(const std::exception& e);

// Runs `f`; an escaping error is logged as "<log name> - <where>: <Type>: <message>".
// Returns false when it failed.
template <class F>
bool guarded(std::string_view where, F&& f) {
    try {
        f();
        return true;
    } catch (py::error_already_set& e) {
        log_error(where, describe(e));
    } catch (std::exception& e) {
        log_error(where, describe(e));
    }
    return false;
}

// A step whose failure is ignored on purpose, and says why: runs `f`; any error it raises is
// swallowed (as an empty catch would), and logged as "<where>: ignored (<reason>): <error>" only
// when the environment sets KIV_LOG_FALLBACKS (a debugging aid). Returns false when
// it failed. Catch what you expect instead wherever the expected failure has a name.
//     host::fallback("KIVplayer.addBookmark", "a service without cue sheet keeps no marks", [&] { ... });
bool fallbacks_logged();
void log_fallback(std::string_view where, std::string_view reason, const std::string& error);
// `fallback<py::error_already_set>(...)` ignores Python's errors only, as `catch
// (py::error_already_set&)` does.
template <class Error = std::exception, class F>
bool fallback(std::string_view where, std::string_view reason, F&& f) {
    try {
        f();
        return true;
    } catch (const Error& e) {
        if (fallbacks_logged()) log_fallback(where, reason, describe(e));
    }
    return false;
}

// Makes the module's methods raise OSError(errno, text, path) for a kiv::files::FsError and
// OSError(errno, text) for any other std::system_error. Called once by KIV_MODULE.
void register_exception_translators();
// Inside a catch block: sets the Python error for the C++ exception being handled (OSError as
// above, ImportError for anything else).
void set_error_from_current_exception();

}  // namespace kiv::host
