// KIVmain: the plugin looking after itself: about box with the installed version, image-server
// remotes in the rclone configuration, restart, update check and update, and the shell runner.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/fmmain_text.h"
#include "core/shell.h"
#include "main.h"

namespace kiv::fm {
namespace {

// Host name of the image's file server; KIV_IMAGE_SERVER points elsewhere (a test server).
constexpr const char* kDefaultImageServer = "tarne2.com";

std::string fs_bytes(const py::handle& text) {
    return py::module_::import("os").attr("fsencode")(text).cast<std::string>();
}

std::string update_package() {
    return "enigma2-plugin-extensions-" + py::str(g("_PLUGIN_NAME").attr("lower")()).cast<std::string>();
}

[[noreturn]] void raise_os_error(const std::system_error& e, const std::string& path) {
    errno = e.code().value();
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
}

// Creates the missing levels of `folder` from the root down; the first failure ends the walk.
void make_folders(const std::string& folder) {
    std::string running;
    size_t start = folder.empty() || folder[0] != '/' ? 0 : 1;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        std::string piece = folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        running += "/" + piece;
        struct stat st {};
        if (::stat(running.c_str(), &st) != 0 && ::mkdir(running.c_str(), 0777) != 0) {
            throw std::runtime_error("[Errno " + std::to_string(errno) + "] " + std::strerror(errno) + ": '" +
                                     running + "'");
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

enum class Check { Available, NotListed, Failed };

}  // namespace

void add_maintenance(ClassBuilder& c) {
    c.def("About", [](py::object self) {
        guarded("About", [&] {
            py::object title = g("_FOLDER_NAME").attr("replace")("KIV", "-KIV");
            py::str text = py::str("v. {}\nTarnE2 - {}").format(self.attr("getPluginVersion")(), g("_GODINA"));
            self.attr("KIVdialogStart")(-1, title, text, py::arg("ikona") = "information", py::arg("red") = false,
                                        py::arg("YesNo") = false);
        });
    });

    c.def("getPluginVersion", [](py::object self) -> py::str {
        try {
            py::object out = self.attr("execute")("opkg list-installed enigma2-plugin-systemplugins-filemanager-kiv");
            std::string raw = py::str(out).attr("encode")("utf-8", "surrogateescape").cast<std::string>();
            return py::str(py::bytes(kiv::fmmain::plugin_version(raw)).attr("decode")("utf-8", "surrogateescape"));
        } catch (...) {
            return py::str("n/a");
        }
    });

    c.def("writeTarne2rCloud", [](py::object /*self*/) {
        // The file holds credentials of other remotes: it is read afresh, only the two image
        // remotes change, and nothing of its content reaches the log.
        const std::string conf = fs_bytes(g("_RCLONE_CONFIG"));
        const size_t slash = conf.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : conf.substr(0, slash);
        if (!truthy(g("pathExists")(py::module_::import("os").attr("fsdecode")(py::bytes(folder))))) {
            try {
                make_folders(folder);
            } catch (std::exception& e) {
                kiv::host::log(plugin_name() + " --main--KIVMain--writeTarne2rCloud: " + e.what());
            }
        }
        const std::string version = py::str(g("boxbranding").attr("getImageVersion")());
        const char* env = std::getenv("KIV_IMAGE_SERVER");
        const std::string server = env && *env ? env : kDefaultImageServer;
        try {
            std::string original = kiv::fmmain::read_file_or_empty(conf);
            std::string updated =
                kiv::fmmain::replace_sections(original, kiv::fmmain::image_server_sections(server, version));
            kiv::fmmain::replace_file(conf, updated);
        } catch (const std::system_error& e) {
            raise_os_error(e, conf);
        }
    });

    c.def("restartMe", [](py::object self) {
        guarded("restartMe", [&] {
            py::object restart = kiv::host::import_relative(module(), ".restart").attr("restartModule");
            self.attr("session").attr("open")(restart);
            self.attr("close")();
        });
    });

    c.def("doCheckUpdate", [](py::object self) {
        // opkg update has to finish before the list is read, and both take long: a worker runs
        // them and the main loop gets the answer.
        kiv::host::track_screen(self);
        const std::string package = update_package();
        kiv::host::start_thread("doCheckUpdate", [self, package] {
            Check result = Check::Failed;
            {
                py::gil_scoped_release nogil;
                kiv::shell::run("opkg update");
                kiv::shell::Result listed = kiv::shell::run("opkg list-upgradable");
                if (listed.status >= 0)
                    result = kiv::fmmain::lists_package(listed.out, package) ? Check::Available : Check::NotListed;
            }
            kiv::host::post_to(self, [self, result] {
                if (result == Check::Available)
                    self.attr("askToUpdate")();
                else if (result == Check::Failed)
                    kiv::host::log(plugin_name() + " - doCheckUpdate: opkg list-upgradable could not run");
            });
        });
    });

    c.def("askToUpdate", [](py::object self) {
        py::object box = g("MessageBox");
        self.attr("session").attr("openWithCallback")(
            self.attr("doUpdate"), box, T("New version is avaiable. Do you want to install?"),
            py::arg("type") = box.attr("TYPE_YESNO"), py::arg("default") = true);
    });

    c.def(
        "doUpdate",
        [](py::object self, py::object callback) {
            guarded("doUpdate", [&] {
                if (!callback.equal(py::bool_(true))) return;
                py::list packages;
                packages.append(update_package());
                py::object installer = g("InstallSomething")(self.attr("session"), packages);
                self.attr("InstallNesto") = installer;
                installer.attr("install")(py::arg("opkg_update") = true, py::arg("with_restart") = false);
            });
        },
        py::arg("callback") = py::none());

    c.def(
        "execute",
        [](py::object /*self*/, py::str cmd) -> py::str {
            const std::string line = cmd.attr("encode")("utf-8", "surrogateescape").cast<std::string>();
            kiv::shell::Result r;
            {
                py::gil_scoped_release nogil;
                r = kiv::shell::run(line);
            }
            if (r.status != 0) {
                kiv::host::log("Error: failed to execute command: " + line);
                kiv::host::log(r.err);
                return kiv::host::decode_utf8(r.err);
            }
            return kiv::host::decode_utf8(r.out);
        },
        py::arg("cmd"));
}

}  // namespace kiv::fm
