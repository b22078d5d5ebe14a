/*
 * Puts an incremental UTF-8 decoder between a tool's output and the host's console text. Each
 * screen instance keeps its own decoder, so bytes left over from one read wait for the next, and
 * the end of a line flushes them.
 */
#include "pyhost/console.h"

#include "pyhost/classes.h"
#include "pyhost/module.h"
#include "pyhost/screen.h"

namespace kiv::host {
namespace {

constexpr const char* kDecoder = "_kiv_decoder";

// Created on first use and stored on the instance, so no constructor needs overriding.
py::object decoder_of(const py::object& self) {
    py::object d = py::getattr(self, kDecoder, py::none());
    if (d.is_none()) {
        d = py::module_::import("codecs").attr("getincrementaldecoder")("utf-8")("replace");
        self.attr(kDecoder) = d;
    }
    return d;
}

void show(const py::object& self, const py::object& text) {
    // A read holding just the first byte of a two-byte character decodes to an empty text; nothing
    // is appended then.
    if (py::len(text)) entry(self, "text").attr("appendText")(text);
}

void data_avail(py::object self, py::object data) {
    show(self, py::isinstance<py::bytes>(data) ? decoder_of(self).attr("decode")(data) : data);
}

}  // namespace

py::object bind_console(py::module_& m, const py::object& base) {
    ClassBuilder c(m, "Console", {base});
    c.handler("dataAvail", &data_avail, py::arg("data"))
        // A line's end shows what its output left unfinished; then the host's own step follows.
        .def(
            "runFinished",
            [base](py::object self, py::object retval) {
                // The true flag marks the end of input: an incomplete character comes out as
                // U+FFFD now instead of leaking into the next line's output.
                show(self, decoder_of(self).attr("decode")(py::bytes(""), true));
                base.attr("runFinished")(self, retval);
            },
            py::arg("retval"));
    return c.cls();
}

py::object bind_console(py::module_& m) { return bind_console(m, from("Screens.Console", "Console")); }

}  // namespace kiv::host
