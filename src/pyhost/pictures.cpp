#include "pyhost/pictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/files.h"
#include "core/text.h"
#include "pyhost/module.h"
#include "pyhost/path.h"

namespace kiv::host {
namespace {

// The entry of the decoder's callback list that keeps its file's name valid.
constexpr const char* kKeeper = "_kiv_picture_name";

bool ends_with(const std::string& s, const char* end) {
    const std::string e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

PictureName::PictureName(const std::string& path) {
    int fd = -1;
    try {
        // not inherited: a console's tools must not keep the user's file open
        fd = kiv::files::open_regular(path);
    } catch (const kiv::files::FsError& e) {
        // nothing there: a UTF-8 name is the host's to answer; a FIFO or a device never reaches it
        const bool as_is = e.error_number() == ENOENT && kiv::text::is_valid_utf8(path);
        name_ = py::str(as_is ? path : std::string());
        return;
    }
    if (kiv::text::is_valid_utf8(path)) {
        ::close(fd);
        name_ = py::str(path);
        return;
    }
    fd_ = fd;
    name_ = py::str("/proc/self/fd/" + std::to_string(fd_));
}

PictureName::~PictureName() {
    if (fd_ >= 0) ::close(fd_);
}

py::object start_decode(const py::object& decoder, const std::string& path) {
    auto name = std::make_shared<PictureName>(path);
    py::object result = decoder.attr("startDecode")(name->str());
    // A busy decoder refuses the new file before it looks at it and goes on with the last one;
    // one that took it is done with the last.
    if (!result.equal(py::int_(0))) return result;
    py::list callbacks = decoder.attr("PictureData").attr("get")();
    for (Py_ssize_t i = py::len(callbacks) - 1; i >= 0; --i) {
        py::object entry = callbacks[static_cast<size_t>(i)];
        if (py::str(py::getattr(entry, "__name__", py::str(""))).equal(py::str(kKeeper)))
            callbacks.attr("pop")(i);
    }
    // The list dies with the decoder, after its thread: the file stays open as long as the
    // decoder may read it, and not for a moment longer than the decoder lives.
    if (name->by_descriptor())
        callbacks.append(py::cpp_function([name](const py::args&) {}, py::name(kKeeper)));
    return result;
}

py::object load_picture(const std::string& path) {
    py::object load_pixmap = global("LoadPixmap");
    if (kiv::text::is_valid_utf8(path)) {
        try {
            ::close(kiv::files::open_regular(path));
        } catch (const kiv::files::FsError& e) {
            // nothing there: the host's own answer; anything but a regular file: none, unopened
            if (e.error_number() != ENOENT) return py::none();
        }
        return load_pixmap(py::arg("path") = py::str(path), py::arg("cached") = false);
    }
    // the host's LoadPixmap by the name's ending, each loader given a name it takes
    const char* loader = ends_with(path, ".png") ? "loadPNG"
                         : ends_with(path, ".jpg") ? "loadJPG"
                         : ends_with(path, ".svg") ? "loadSVG"
                                                   : nullptr;
    // any other ending: the host's own answer (it refuses every one of them)
    if (!loader) return load_pixmap(py::arg("path") = fs_str(path), py::arg("cached") = false);
    PictureName name(path);
    py::object load = from("enigma", loader);
    if (ends_with(path, ".png")) return load(name.str(), 0, 0);
    return load(name.str(), 0);
}

}  // namespace kiv::host
