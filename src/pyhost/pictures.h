// A picture file handed to the host. Its loaders (loadPNG, loadJPG, LoadPixmap) and its decoder
// (ePicLoad.startDecode) take the file's name as a C string through SWIG: strict UTF-8, or a
// TypeError. A photo whose name is not UTF-8 (a FAT stick's Latin-1 names) reaches them as
// /proc/self/fd/N of the file, opened here: no name of ours is left on any disk, whatever ends
// the process.
//
//     host::start_decode(self.attr("picload"), path);     // picload.startDecode(path)
//     host::load_picture(path);                            // LoadPixmap(path, cached=False)
//     host::PictureName name(path);                        // a loader called directly, at once
//     loadPNG(name.str(), 0, 0);
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace kiv::host {
namespace py = pybind11;

class PictureName {
public:
    // The name itself when it is UTF-8, else the file opened; a file that cannot be opened goes
    // as no name at all, by which the host reads nothing, as by the name itself (its loaders
    // give None, its decoder refuses). So does anything but a regular file (kiv::files::
    // open_regular): the host opens a FIFO or a device on the main loop, and would wait there.
    // A name that stands for a descriptor is never one to cache a picture by: the number names
    // another file once this object is gone.
    explicit PictureName(const std::string& path);
    ~PictureName();
    PictureName(const PictureName&) = delete;
    PictureName& operator=(const PictureName&) = delete;

    const py::str& str() const { return name_; }
    bool by_descriptor() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    py::str name_;
};

// decoder.startDecode(path), and what it returned. The decoder opens the file again on its own
// thread, later: the name stays valid until the decoder has taken another file or is gone.
py::object start_decode(const py::object& decoder, const std::string& path);

// LoadPixmap(path, cached=False) through the module's `LoadPixmap`: the loader chosen by the
// name's ending, as the host's LoadPixmap chooses it. What is there but not a regular file gives
// None, unopened.
py::object load_picture(const std::string& path);

}  // namespace kiv::host
