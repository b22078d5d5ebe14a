// MARKED SHELL of module `tarne2swap`, kept only until the swap-file manager lands: the control
// panel binds `Swap` when it loads. The screen logs one line and closes itself.
#include "pyhost/pyhost.h"

namespace {
namespace py = pybind11;
namespace host = kiv::host;

void construct(py::object self, py::object session) {
    host::global("Screen").attr("__init__")(self, session);
    host::global("ConfigListScreen").attr("__init__")(self, py::list(), py::arg("session") = session);
    host::log("tarne2swap - Swap: the swap manager is not built in this tree (shell)");
    self.attr("close")();
}

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.ConfigList", {"ConfigListScreen"});
    host::ClassBuilder c(m, "Swap", {host::global("ConfigListScreen"), host::global("Screen")});
    c.skin(R"(<screen name="Swap" position="center,center" size="600,300" title="Swap">
        <widget name="config" position="10,10" size="580,280"/>
    </screen>)");
    c.def("__init__", &construct, py::arg("session"));
}

}  // namespace

KIV_MODULE(body)
