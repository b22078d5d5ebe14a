// The main list and the eight category builders: rows from the tables of core/panel, texts
// translated as each row is built, conditions read from the capability registry at that row,
// and the list handed to its source last (a failing row leaves the shown list as it was).
#include "core/panel/rows.h"
#include "plugin.h"

namespace kiv::panel_module {
namespace panel = kiv::panel;

namespace {

bool capability(const char* key) { return host::truthy(name("SystemInfo").attr("get")(key, false)); }

bool listed_now(const panel::RowSpec& row) {
    switch (row.condition) {
        case panel::Condition::always: return true;
        case panel::Condition::lcd_skin: return capability("LCDSKINSetup");
        case panel::Condition::no_swap_by_default: return !capability("SWAPbydefault");
    }
    return true;
}

py::object title_of(const py::object& self, const panel::RowSpec& row) {
    switch (row.title_kind) {
        case panel::TitleKind::plain: return tr(row.title);
        case panel::TitleKind::heading: return text(panel::kYellow) + tr(row.title);
        case panel::TitleKind::softcam: return text(panel::kYellow) + py::str(self.attr("currSoftcam"));
    }
    return tr(row.title);
}

py::object description_of(const py::object& self, const panel::RowSpec& row) {
    if (row.description_kind == panel::DescriptionKind::mount_text) return name("_")(self.attr("checkMountText"));
    return tr(row.description);
}

py::object make_row(const py::object& self, const panel::RowSpec& row) {
    return self.attr("buildListEntry")(title_of(self, row), description_of(self, row), text(row.id), text(row.icon));
}

}  // namespace

void main_menu(py::object self) {
    py::list rows;
    self.attr("mainList") = rows;
    for (const auto& row : panel::main_rows()) rows.append(make_row(self, row));
    widget(self, "mainList").attr("setList")(rows);
}

void build_category(py::object self, std::string_view id) {
    if (id == "ID_cam") {
        self.attr("getCurrentSoftcam")();
        self.attr("noCamDescription") = tr(
            "You can't open extra info about active CAM, 'cause you don't have any active cam. First start one "
            "from CAM Manager (first item in the list) then try again.");
        self.attr("noCamcycleDescription") = tr(
            "You can't restart your Softcam/Camd, because you don't have any active cam. First start one from CAM "
            "Manager (first item in the list) then try again.");
    }
    py::list rows;
    self.attr("extraList") = rows;
    if (id == "ID_devicemanager") self.attr("checkDevices")();
    for (const auto& row : panel::category_table(id))
        if (listed_now(row)) rows.append(make_row(self, row));
    widget(self, "extraList").attr("setList")(rows);
}

}  // namespace kiv::panel_module
