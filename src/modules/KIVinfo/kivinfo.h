// Module `KIVinfo`: the seven-page system-information screen and the probes its pages use.
// One file per concern; module.cpp lists every method and function in the class's order.
#pragma once

#include <optional>
#include <string>

#include "core/files.h"
#include "core/sysinfo/pages.h"
#include "pyhost/pyhost.h"
#include "pyhost/values.h"

namespace kiv::info {
namespace py = pybind11;
namespace host = kiv::host;
using host::global;

// ---------------------------------------------------------------- values (values.cpp)

// The value helpers (host::str_bytes, host::raise, host::unpack) are pyhost/values.h's, the box
// file readers (files::read_box_file, files::read_box_text) core/files'.

// str(value) as bytes.
std::string text_of(const py::handle& value);
// What a host getter answers, for a page line: a getter without a value on this image (None)
// shows nothing instead of ending the page; anything else as `host::str_bytes`.
std::string host_text(const py::handle& value);
// Through the control-panel package's translation function.
std::string tr(std::string_view label);
sysinfo::Translate translator();

// ---------------------------------------------------------------- screen (screen.cpp)

void construct(py::object self, py::object session);
void on_finish(py::object self);
py::str get_latest_upgrade_date(py::object self);
void which_info(py::object self);
void key_up(py::object self);
void key_down(py::object self);

// ---------------------------------------------------------------- pages (pages.cpp)

void summary(py::object self);
py::tuple get_partitions(py::object self);
void storage(py::object self);
py::str get_human_size(py::object self, py::object size, py::object precision);
// Keeps the class's own get_human_size, which the storage page calls without Python between.
void keep_own_human_size(py::object function);
void nims(py::object self);
void network(py::object self);
void hardware(py::object self);
void software(py::object self);
void team(py::object self);
py::str get_image_install_date(py::object self);
py::str get_build_date_string(py::object self);
py::str get_uptime(py::object self);
py::str skin_version(py::object self);

// ---------------------------------------------------------------- probes (probes.cpp)

py::str get_friendly_nic_chipset(py::object iface);
py::str get_link_speed(py::object iface);
py::str get_nic_chipset(py::object iface);
py::str get_ipv4_method(py::object iface);
py::str get_ip_method(py::object iface);
py::str normalize_ipv6(py::object orig);
py::dict get_adapter_ipv6(py::object ifname);
py::str format_ip(py::object ip);
py::object get_openssl_version();
py::object get_ffmpeg_version();
py::object find_rootfssubdir(py::object file);
py::str read_startup(py::object file);
py::str get_box_proc_type_name();

// The record of a mounted partition, as the platform's partition query gives it:
// (device, mountpoint, fstype, opts).
py::object partition_type();

}  // namespace kiv::info
