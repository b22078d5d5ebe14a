// Menu on the track menu: the host's automatic-language setup, behind the parental PIN while
// the parental control protects setup screens and context menus. A PIN accepted once holds for
// the life of this screen; a wrong one closes the screen after the error.
#include "trackmenu.h"

namespace kiv::trackmenu {
namespace {

void open_auto_language_setup(py::object self) {
    py::object parental = global("config").attr("ParentalControl");
    const tracks::MenuStep step = tracks::menu_step(
        truthy(self.attr("protectContextMenu")), [&] { return truthy(parental.attr("setuppinactive").attr("value")); },
        [&] { return truthy(parental.attr("config_sections").attr("context_menus").attr("value")); });
    if (step == tracks::MenuStep::OpenSetup) {
        self.attr("protectResult")(true);
        return;
    }
    py::list pins;
    for (py::handle entry_pin : parental.attr("servicepin")) pins.append(entry_pin.attr("value"));
    try {
        self.attr("session").attr("openWithCallback")(
            self.attr("protectResult"), global("PinInput"), py::arg("pinList") = pins,
            py::arg("triesEntry") = parental.attr("retries").attr("servicepin"),
            py::arg("title") = tr("Please enter the correct pin code"), py::arg("windowTitle") = tr("Enter pin code"));
    } catch (py::error_already_set& e) {
        // the error's text may quote the arguments: the PINs stay out of the log
        host::log_error("AudioSelection.openAutoLanguageSetup",
                        std::string(py::str(e.type().attr("__name__"))) + ": the PIN entry did not open");
    }
}

void protect_result(py::object self, py::object answer) {
    switch (tracks::pin_outcome(answer.is_none(), truthy(answer))) {
        case tracks::PinOutcome::OpenSetup:
            self.attr("session").attr("open")(global("Setup"), "AutoLanguage");
            self.attr("protectContextMenu") = false;
            break;
        case tracks::PinOutcome::Abandoned:
            break;
        case tracks::PinOutcome::Wrong:
            self.attr("session").attr("openWithCallback")(self.attr("close"), global("MessageBox"),
                                                          tr("The pin code you entered is wrong."),
                                                          global("MessageBox").attr("TYPE_ERROR"));
            break;
    }
}

}  // namespace

void add_language_setup(ClassBuilder& c) {
    c.handler("openAutoLanguageSetup", &open_auto_language_setup)
        .handler("protectResult", &protect_result, py::arg("answer"));
}

}  // namespace kiv::trackmenu
