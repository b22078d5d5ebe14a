// KIVPreviewImageFile: a picture on the whole screen, with its name and place among the pictures
// of its folder; Left and Right step through them and wrap at both ends.
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "core/filemanager/pictures.h"
#include "core/files.h"
#include "core/text.h"
#include "main.h"
#include "viewers.h"

namespace kiv::fm {
namespace {
using namespace pybind11::literals;
namespace pics = kiv::filemanager;

py::object backdrop(const py::object& self) { return entry(self, "mBackdrop"); }

std::string plugin_file(const char* rel) { return host::fs_bytes(global("_PLUGIN_PATH")) + rel; }

py::object load_pixmap(const std::string& path) {
    return global("LoadPixmap")("cached"_a = false, "path"_a = host::fs_str(path));
}

void construct(py::object self, py::object session, py::object filename) {
    self.attr("session") = session;
    global("Screen").attr("__init__")(self, session);
    self.attr("skinName") = "KIVPreviewImageFile";
    self.attr("file_name") = filename;
    host::put(self, {{"mBackdrop", host::pixmap()},
                     {"pic_left", host::pixmap()},
                     {"pic_right", host::pixmap()},
                     {"name", host::label(py::str(""))},
                     {"count", host::label(py::str(""))}});
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "EPGSelectActions", "WizardActions", "ColorActions", "NumberActions",
                   "MenuActions", "MoviePlayerActions", "SetupActions"},
                  {{"ok", "Nista"}, {"back", "exitPreview"}, {"left", "KeyLeft"}, {"right", "KeyRight"}}, -1);
    self.attr("cacheDialog") = py::none();
    self.attr("cacheDialog") = session.attr("instantiateDialog")(global("KIVMessage"));
    // Left and Right read it even when the opened file had gone and no listing was made.
    self.attr("list") = py::list();
    self.attr("onLayoutFinish").attr("append")(self.attr("layoutFinished"));
    py::object decoder = global("ePicLoad")();
    self.attr("picload") = decoder;
    decoder.attr("PictureData").attr("get")().attr("append")(self.attr("showPic"));
    // a close hook is called by the host: through the boundary
    self.attr("onClose").attr("append")(py::cpp_function([self]() {
        host::guarded("KIVPreviewImageFile.onClose", [&] { release_message_dialog(self, "KIVPreviewImageFile.onClose"); });
    }));
}

// ---------------------------------------------------------------- showing one picture

// The picture's size in pixels and its kind, from the image library; the file is closed again at
// once.
struct Facts {
    int width, height;
    std::string format;
};

Facts picture_facts(const py::object& filename) {
    py::object image = global("Image").attr("open")(filename);
    try {
        py::tuple size = image.attr("size");
        py::object format = image.attr("format");
        Facts facts{size[0].cast<int>(), size[1].cast<int>(),
                    format.is_none() ? std::string() : format.cast<std::string>()};
        image.attr("close")();
        return facts;
    } catch (...) {
        image.attr("close")();
        throw;
    }
}

// The host's decoder, set up for the picture widget's current size; showPic takes the result.
void start_decode(const py::object& self, const py::object& filename) {
    py::sequence scale = global("getScale")();
    const host::Size box = host::size_of(backdrop(self));
    self.attr("picload").attr("setPara")(
        py::make_tuple(box.width, box.height, scale[0], scale[1], true, 1, "#00000000"));
    host::start_decode(self.attr("picload"), host::fs_bytes(filename));
}

// The decoder scales the picture to the whole screen, keeping its shape: the widget takes the
// screen again first, whatever size and place a picture before it gave it, and stays hidden until
// the decoded picture is in it (the one before would show in the screen's corner meanwhile).
void decode_on_screen(const py::object& self, const py::object& filename) {
    host::hide(backdrop(self));
    host::resize(backdrop(self), pics::kScreenWidth, pics::kScreenHeight);
    host::move(backdrop(self), 0, 0);
    start_decode(self, filename);
}

void process_image(py::object self, py::object filename, py::object stretch) {
    const std::string name = host::fs_bytes(filename);
    // Whatever reads it next (the image library, the host's loaders and decoder) opens it on the
    // main loop: a FIFO or a device named like a picture, or put in a listed picture's place, would
    // hold the box there. It is refused, and the refusal is the notice.
    ::close(kiv::files::open_regular(name));
    if (pics::road_of(name, truthy(stretch)) == pics::Road::Decoder) {
        decode_on_screen(self, filename);
        return;
    }
    const Facts facts = picture_facts(filename);
    // The loader by the file's kind: LoadPixmap would go by the name and refuse "DSC_0001.JPG".
    // The cache stays off.
    const pics::Loader loader = pics::loader_of(facts.format);
    // a camera's photo is larger than the screen: at its own size only its corner would show
    if (loader != pics::Loader::None && !pics::fits_screen(facts.width, facts.height)) {
        decode_on_screen(self, filename);
        return;
    }
    host::resize(backdrop(self), facts.width, facts.height);
    const pics::Offset at = pics::centred(facts.width, facts.height);
    host::move(backdrop(self), at.x, at.y);
    if (loader == pics::Loader::Decoder) {
        start_decode(self, filename);
        return;
    }
    py::object picture = py::none();
    host::fallback<py::error_already_set>("KIVPreviewImageFile.showPic", "a picture the host loader fails on is shown as none", [&] {
        const host::PictureName given(name);
        if (loader == pics::Loader::Png) picture = global("loadPNG")(given.str(), 0, 0);
        if (loader == pics::Loader::Jpeg) picture = global("loadJPG")(given.str(), 0);
    });
    // a kind no host loader reads, a file the loader cannot read (nothing) or a loader that
    // raises: the blank picture stands in
    if (picture.is_none()) picture = load_pixmap(plugin_file("/skin/images/blank.png"));
    host::set_pixmap(backdrop(self), picture);
    host::show(backdrop(self));
}

void show_pic(py::object self, py::object /*picInfo*/) {
    py::object data = self.attr("picload").attr("getData")();
    if (data.is_none()) return;
    host::set_pixmap(backdrop(self), data.attr("__deref__")());
    host::show(backdrop(self));
}

// ---------------------------------------------------------------- the folder

py::list all_images(py::object /*self*/, py::object path) {
    py::list out;
    for (const std::string& p : pics::list_pictures(host::fs_bytes(path))) out.append(host::fs_str(p));
    return out;
}

void set_labels(const py::object& self, const py::object& shown) {
    const std::string path = host::fs_bytes(shown);
    host::set_text(entry(self, "name"), host::fs_str(kiv::text::base_name(path)));
    const std::string of = host::fs_bytes(tr("of"));
    host::set_text(entry(self, "count"), host::fs_str(pics::position_text(self.attr("index").cast<long>(),
                                                                           py::len(self.attr("list")), of)));
}

// A picture that cannot be shown: the notice stays until OK or Back takes it down.
void show_failure(const py::object& self, const py::object& text) {
    self.attr("cacheDialog").attr("start")(-1, "Error", text, "ikona"_a = "error", "red"_a = false, "YesNo"_a = false);
}

// Shows `path`; a failure becomes the notice and the labels still name the entry. A FIFO or a
// device by a picture's name is said in words.
void show_entry(const py::object& self, const py::object& path) {
    try {
        self.attr("doProcessImage")(path, self.attr("_STRETCH_IMAGE"));
    } catch (py::error_already_set& e) {
        show_failure(self, failure_text(e));
    } catch (std::exception& e) {
        show_failure(self, failure_text(e));
    }
}

void layout_finished(py::object self) {
    self.attr("_STRETCH_IMAGE") = setting_or("stretchImages", py::bool_(false));
    self.attr("index") = 0;
    py::object file_name = self.attr("file_name");
    if (!truthy(global("fileExists")(file_name))) return;
    show_entry(self, file_name);
    const std::string path = host::fs_bytes(file_name);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    self.attr("list") = py::list();
    py::list found = self.attr("getAllimages")(host::fs_str(folder));
    self.attr("list") = found;
    // the opened picture's own place, so that the count and the next step start from it
    std::vector<std::string> paths;
    paths.reserve(py::len(found));
    for (auto p : found) paths.push_back(host::fs_bytes(p));
    self.attr("index") = pics::place_of(paths, path);
    set_labels(self, file_name);
    if (py::len(found) > 1) {
        host::set_pixmap(entry(self, "pic_left"), load_pixmap(plugin_file("/skin/images/left_arrow.png")));
        host::set_pixmap(entry(self, "pic_right"), load_pixmap(plugin_file("/skin/images/right_arrow.png")));
    }
}

// ---------------------------------------------------------------- keys

void step(py::object self, long index) {
    py::list pictures = self.attr("list");
    if (index < 0 || index >= static_cast<long>(py::len(pictures))) {
        self.attr("index") = 0;  // no pictures to step through: nothing changes on the screen
        return;
    }
    self.attr("index") = index;
    py::object picture = pictures[static_cast<size_t>(index)];
    show_entry(self, picture);
    set_labels(self, picture);
}

void key_right(py::object self) {
    const long index = self.attr("index").cast<long>();
    const long count = static_cast<long>(py::len(self.attr("list")));
    step(self, index >= count - 1 ? 0 : index + 1);
}

void key_left(py::object self) {
    long index = self.attr("index").cast<long>();
    if (index < 1) index = static_cast<long>(py::len(self.attr("list")));
    step(self, index - 1);
}

void exit_preview(py::object self) {
    py::object dialog = self.attr("cacheDialog");
    if (truthy(dialog.attr("Shown"))) {
        dialog.attr("stop")();
        return;
    }
    py::delattr(self, "picload");
    self.attr("close")();
}

void nista(py::object self) { self.attr("exitPreview")(); }

}  // namespace

void add_preview_image(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("filename"))
        .handler("showPic", &show_pic, py::arg("picInfo") = "")
        .def("doProcessImage", &process_image, py::arg("filename"), py::arg("stretch") = false)
        .handler("layoutFinished", &layout_finished)
        .def("getAllimages", &all_images, py::arg("path"))
        .handler("KeyLeft", &key_left)
        .handler("KeyRight", &key_right)
        .handler("Nista", &nista)
        .handler("exitPreview", &exit_preview);
}

}  // namespace kiv::fm
