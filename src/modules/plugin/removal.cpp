// Removal of skins and plugins: the expansion of a category with one row per removable folder,
// the choice with its refusals and question, and the deletion in the question's callback. The
// deletion stays inside its folder (core/panel/removal), and a failure is shown, not swallowed.
#include "core/files.h"
#include "core/mounts.h"
#include "core/panel/removal.h"
#include "core/panel/rules.h"
#include "plugin.h"

namespace kiv::panel_module {
namespace panel = kiv::panel;

namespace {

const char* builder_of(panel::Kind kind) { return kind == panel::Kind::skin ? "ID_osdgui" : "ID_plugins"; }
const char* chosen_of(panel::Kind kind) {
    return kind == panel::Kind::skin ? "skinForRemoving" : "pluginForRemoving";
}
const char* callback_of(panel::Kind kind) { return kind == panel::Kind::skin ? "removeSkin" : "removePlugin"; }

long rows_of(const py::object& self) { return static_cast<long>(py::len(self.attr("extraList"))); }

// Mount points below `folder` (real paths) from the box's mount table, which names box paths.
std::set<std::string> mounts_under(const std::string& folder) {
    std::set<std::string> out;
    const std::string table = kiv::files::read_file_or_empty(host::box("/proc/mounts"));
    for (const auto& m : kiv::mounts::parse(table)) {
        const std::string real = host::box(m.mount_point);
        if (real.compare(0, folder.size(), folder) == 0) out.insert(real);
    }
    return out;
}

std::string reasons(const panel::RemovalReport& report) {
    std::string out;
    for (const auto& m : report.kept_mounts) out += "\n" + m + ": a file system is mounted here; it is left in place";
    for (const auto& f : report.failures) out += "\n" + f;
    return out;
}

// The skin folder the host uses now (config.skin.primary_skin); none when the host has no such
// setting.
std::string skin_in_use() {
    std::string primary;
    host::fallback("tManager.skinInUse", "a host without the setting names no skin in use", [&] {
        primary = bytes_of(name("config").attr("skin").attr("primary_skin").attr("value"));
    });
    return panel::skin_in_use(primary);
}

std::string in_use_of(panel::Kind kind) { return kind == panel::Kind::skin ? skin_in_use() : std::string(); }

}  // namespace

void append_removable_rows(py::object self, panel::Kind kind) {
    py::list rows = self.attr("extraList");
    py::object make = self.attr("buildListEntry");
    const std::string in_use = in_use_of(kind);
    // every removable row shows the same picture: the first row tests and loads it, the others
    // take the same (cached) picture, so thousands of plugin folders cost one test
    py::object picture;
    for (const auto& folder_name : panel::removable_names(host::box(panel::folder_of(kind)), kind)) {
        if (!in_use.empty() && folder_name == in_use) continue;  // never offered
        py::object title = text(folder_name), description = tr(panel::uninstall_description(folder_name)),
                   id = text(panel::row_id(kind, folder_name));
        if (!picture) {
            py::tuple row = make(title, description, id, py::str("blank.png"));
            picture = row[0];
            rows.append(row);
        } else {
            rows.append(py::make_tuple(picture, title, description, id));
        }
    }
}

void expand(py::object self, panel::Kind kind) {
    self.attr(builder_of(kind))();
    const long fixed = rows_of(self);
    self.attr(kind == panel::Kind::skin ? "getSkinList" : "getPluginList")();
    py::object list = widget(self, "extraList");
    list.attr("updateList")(self.attr("extraList"));
    list.attr("index") = panel::cursor_after_expansion(fixed, rows_of(self) - fixed);
}

void choose(py::object self, panel::Kind kind) {
    py::object title = py::str(widget(self, "extraList").attr("getCurrent")()[py::int_(1)]);
    self.attr(chosen_of(kind)) = title;
    const std::string chosen = host::fs_bytes(title);
    // the skin in use may have changed since the rows were made
    if (panel::is_protected(kind, chosen, in_use_of(kind))) {
        describe(self, tr(panel::refusal_text(kind, chosen)));
        return;
    }
    py::object box = name("MessageBox");
    // the host's box shows the folder's name in a label: one that is not UTF-8 would fail its open
    py::object question = self.attr("session").attr("openWithCallback")(
        self.attr(callback_of(kind)), box, host::valid_text(tr(panel::question_text(kind, chosen))),
        box.attr("TYPE_YESNO"));
    question.attr("setTitle")(tr(panel::question_title(kind)));
}

void remove(py::object self, py::object answer, panel::Kind kind) {
    if (!answer.is(py::bool_(true))) return;
    const std::string chosen = host::fs_bytes(self.attr(chosen_of(kind)));
    const std::string folder = host::box(panel::folder_of(kind));
    const auto mounts = mounts_under(folder);
    panel::RemovalReport report;
    {
        host::Unlocked unlocked;
        report = panel::remove_folder(folder, chosen, mounts);
    }
    py::object box = name("MessageBox");
    py::object session = self.attr("session");
    if (report.complete()) {
        session.attr("open")(box, tr(panel::removed_text(kind)), py::arg("type") = box.attr("TYPE_INFO"),
                             py::arg("timeout") = 5);
    } else {
        py::object message = tr(panel::not_removed_text(kind)) + text(reasons(report));
        host::log_error(std::string("tManager.") + callback_of(kind), bytes_of(message));
        session.attr("open")(box, host::valid_text(message), py::arg("type") = box.attr("TYPE_ERROR"));
    }
    self.attr(builder_of(kind))();
    widget(self, "extraList").attr("index") = panel::cursor_after_removal(rows_of(self));
}

}  // namespace kiv::panel_module
