// KIVmain: the plugin looking after itself: about box with the installed version, image-server
// remotes in the rclone configuration, restart, update check and update, and the shell runner.
#include <cstdlib>

#include "core/filemanager/maintenance.h"
#include "core/filemanager/credentials.h"
#include "core/files.h"
#include "core/shell.h"
#include "main.h"

namespace kiv::fm {
namespace {

// Host name of the image's file server; KIV_IMAGE_SERVER points elsewhere (a test server).
constexpr const char* kDefaultImageServer = "tarne2.com";

std::string update_package() {
    return "enigma2-plugin-extensions-" + std::string(py::str(global("_PLUGIN_NAME").attr("lower")()));
}

void about(py::object self) {
    py::object title = global("_FOLDER_NAME").attr("replace")("KIV", "-KIV");
    py::str text = py::str("v. {}\nTarnE2 - {}").format(self.attr("getPluginVersion")(), global("_GODINA"));
    self.attr("KIVdialogStart")(-1, title, text, py::arg("ikona") = "information", py::arg("red") = false,
                                py::arg("YesNo") = false);
}

py::str plugin_version(py::object self) {
    try {
        py::object out = self.attr("execute")("opkg list-installed enigma2-plugin-systemplugins-filemanager-kiv");
        return host::fs_str(kiv::filemanager::plugin_version(host::fs_bytes(out)));
    } catch (...) {
        return py::str("n/a");
    }
}

// The file holds credentials of other remotes: it is read afresh, only the two image remotes
// change, and nothing of its content reaches the log.
void write_image_remotes(py::object /*self*/) {
    const std::string conf = host::fs_bytes(global("_RCLONE_CONFIG"));
    const std::string folder = kiv::files::folder_of(conf);
    if (!truthy(global("pathExists")(host::fs_str(folder)))) {
        try {
            kiv::files::make_folders(folder);
        } catch (std::exception& e) {
            host::log(plugin_name() + " --main--KIVMain--writeTarne2rCloud: " + e.what());
        }
    }
    const std::string version = py::str(global("boxbranding").attr("getImageVersion")());
    const std::string server = kiv::paths::endpoint("KIV_IMAGE_SERVER", kDefaultImageServer);
    const std::string original = kiv::files::read_file_or_empty(conf);
    if (kiv::filemanager::is_encrypted_rclone_config(original)) {
        // rclone would no longer read plain sections appended to its encrypted block.
        host::log_note("writeTarne2rCloud", "the rclone configuration is encrypted; left unchanged");
        return;
    }
    kiv::files::replace_file(
        conf, kiv::ini::replace_sections(original, kiv::filemanager::image_server_sections(server, version)));
}

void restart_me(py::object self) {
    py::object restart = host::import_relative(host::this_module(), ".restart").attr("restartModule");
    self.attr("session").attr("open")(restart);
    self.attr("close")();
}

enum class Check { Available, NotListed, Failed };

// opkg update has to finish before the list is read, and both take long: a worker runs them and
// the main loop gets the answer.
void check_update(py::object self) {
    host::track_screen(self);
    const std::string package = update_package();
    host::start_thread("doCheckUpdate", [self, package] {
        Check result = Check::Failed;
        {
            host::Unlocked unlocked;
            kiv::shell::run("opkg update", kiv::process::AtExit::Finish);
            kiv::shell::Result listed = kiv::shell::run("opkg list-upgradable");
            if (listed.started())
                result = kiv::filemanager::lists_package(listed.out, package) ? Check::Available : Check::NotListed;
        }
        host::post_to(self, [self, result] {
            if (result == Check::Available)
                self.attr("askToUpdate")();
            else if (result == Check::Failed)
                host::log_error("doCheckUpdate", "opkg list-upgradable could not run");
        });
    });
}

void ask_to_update(py::object self) {
    py::object box = global("MessageBox");
    self.attr("session").attr("openWithCallback")(self.attr("doUpdate"), box,
                                                  tr("New version is avaiable. Do you want to install?"),
                                                  py::arg("type") = box.attr("TYPE_YESNO"), py::arg("default") = true);
}

void do_update(py::object self, py::object answer) {
    if (!answer.equal(py::bool_(true))) return;
    py::list packages;
    packages.append(update_package());
    py::object installer = global("InstallSomething")(self.attr("session"), packages);
    self.attr("InstallNesto") = installer;
    installer.attr("install")(py::arg("opkg_update") = true, py::arg("with_restart") = false);
}

py::str execute_method(py::object, Path line) { return execute(line); }

}  // namespace

py::str execute(const Path& line) {
    kiv::shell::Result r;
    {
        host::Unlocked unlocked;
        r = kiv::shell::run(line.bytes);
    }
    if (r.status != 0) {
        // a stream address may carry a password or a token: the log gets neither
        host::log("Error: failed to execute command: " + kiv::filemanager::mask_credentials(line.bytes));
        const std::string& error = r.started() ? r.err : r.failure;
        host::log(kiv::filemanager::mask_credentials(error));
        return host::decode_utf8(error);
    }
    return host::decode_utf8(r.out);
}

void add_maintenance(ClassBuilder& c) {
    c.handler("About", &about)
        .def("getPluginVersion", &plugin_version)
        .def("writeTarne2rCloud", &write_image_remotes)
        .handler("restartMe", &restart_me)
        .def("doCheckUpdate", &check_update)
        .def("askToUpdate", &ask_to_update)
        .handler("doUpdate", &do_update, py::arg("callback") = py::none())
        .def("execute", &execute_method, py::arg("cmd"));
}

}  // namespace kiv::fm
