// The module's probe functions: network interfaces, package versions, the boot start-up file
// and the tuner configuration. Interface names and file names are only ever path components
// of files that are read; no probe runs a shell line.
#include "core/files.h"
#include "core/sysinfo/canonical.h"
#include "core/sysinfo/network.h"
#include "core/sysinfo/storage.h"
#include "core/sysinfo/texts.h"
#include "core/sysinfo/words.h"
#include "kivinfo.h"

namespace kiv::info {
namespace {

namespace si = kiv::sysinfo;

// The adapter id as one file name under /sys/class/net; nullopt for anything else.
std::optional<std::string> adapter_folder(const py::object& iface) {
    // Tested before fs_bytes, so an id that is not text reads as "no such adapter" rather than as
    // a conversion error.
    if (!PyUnicode_Check(iface.ptr())) return std::nullopt;
    std::string name = host::fs_bytes(iface);
    // Keeps the id to a single path component: "eth0" gives /sys/class/net/eth0, while "a/b" and
    // ".." are refused because they would lead to another folder. A null byte would cut the path
    // short at the system call.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return "/sys/class/net/" + name;
}

py::str ip_method_text(const py::object& iface, si::Family family) {
    // The answer both when the interfaces file is absent and when ip_method finds nothing that
    // decides the method; it differs by family.
    const std::string initial = family == si::Family::Inet ? tr("static") : tr("SLAAC");
    const std::string path = "/etc/network/interfaces";
    // fileExists is given the path mapped by host::box, while read_box_file below takes the plain
    // one; the two forms must not be swapped or mapped twice.
    if (!host::truthy(global("fileExists")(host::fs_str(host::box(path))))) return host::fs_str(initial);
    const std::string content = kiv::files::read_box_file(path);
    switch (si::ip_method(content, host::str_bytes(iface), family)) {
        case si::Method::Static: return host::fs_str(tr("static"));
        case si::Method::Dhcp: return host::fs_str(tr("DHCP"));
        case si::Method::Manual: return host::fs_str(tr("manual/disabled"));
        case si::Method::SixToFour: return py::str("6to4");
        case si::Method::Initial: break;
    }
    return host::fs_str(initial);
}

// Being noreturn, it lets normalize_ipv6 use its optional directly after the check.
// get_adapter_ipv6 raises the same error for a bad address in the kernel's table.
[[noreturn]] void raise_not_an_address() { host::raise(PyExc_OSError, "illegal IP address string passed to inet_pton"); }

// `grep Version <control file>`, read directly: the lines a missing file gives are none.
py::object package_version(const char* package) {
    // Has three outcomes: the version text, None when no version is found in the lines, and False
    // for text that is not UTF-8 or any exception. An unreadable file is caught by the inner block
    // and continues as empty content, so it does not take the False path by itself.
    try {
        std::string content;
        try {
            content = kiv::files::read_box_file(std::string("/var/lib/opkg/info/") + package + ".control");
        } catch (const kiv::files::FsError&) {
        }
        const std::string found = si::grep_lines(content, "Version");
        if (!si::valid_utf8(found)) return py::bool_(false);
        const auto version = si::opkg_version(si::universal_newlines(found));
        if (!version) return py::none();
        return host::fs_str(*version);
    } catch (...) {
        return py::bool_(false);
    }
}

}  // namespace

py::object partition_type() {
    // Created on the first call and then shared, so all records are of one class. The pointer is
    // never deleted, because a static object's destructor could run at exit after the interpreter
    // is gone. If the import throws, the next call tries again.
    static py::object* type = new py::object(py::module_::import("collections")
                                                 .attr("namedtuple")("sdiskpart", py::make_tuple("device", "mountpoint",
                                                                                                 "fstype", "opts")));
    return *type;
}

py::str get_friendly_nic_chipset(py::object iface) {
    return host::fs_str(si::driver_display_name(host::str_bytes(get_nic_chipset(std::move(iface)))));
}

py::str get_link_speed(py::object iface) {
    std::optional<std::string> content;
    // A refused id and an unreadable speed file both leave `content` empty and so end in the
    // translated "unknown", which also passes through link_speed_text.
    if (auto folder = adapter_folder(iface)) content = kiv::files::read_box_text(*folder + "/speed");
    const std::string speed = content ? std::string(si::strip(*content)) : tr("unknown");
    return host::fs_str(si::link_speed_text(speed));
}

py::str get_nic_chipset(py::object iface) {
    const std::string unknown = tr("unknown");
    const auto folder = adapter_folder(iface);
    if (!folder) return host::fs_str(unknown);
    // In sysfs `device/driver` is a link to the driver's folder, so the last component of the
    // resolved path is the driver's name: a target ending in drivers/e1000e gives "e1000e".
    try {
        // An adapter without a driver link keeps the missing components: its driver reads "driver".
        return host::fs_str(std::string(si::last_component(si::canonical_path(host::box(*folder + "/device/driver")))));
    } catch (const std::exception&) {
        return host::fs_str(unknown);
    }
}

py::str get_ipv4_method(py::object iface) { return ip_method_text(iface, si::Family::Inet); }

py::str get_ip_method(py::object iface) { return ip_method_text(iface, si::Family::Inet6); }

py::str normalize_ipv6(py::object orig) {
    const auto normal = si::normalize_ipv6(host::str_bytes(orig));
    if (!normal) raise_not_an_address();
    return host::fs_str(*normal);
}

py::dict get_adapter_ipv6(py::object ifname) {
    // `addr` holds the message for the furthest check passed so far: it is replaced when the
    // kernel's table exists, again when Python has IPv6, and finally by the addresses or the
    // "none" text.
    std::string addr = tr("IPv4-only kernel");
    py::object first_public = py::none();
    const std::string path = "/proc/net/if_inet6";
    if (host::truthy(global("fileExists")(host::fs_str(host::box(path))))) {
        addr = tr("IPv4-only Python/Twisted");
        if (host::truthy(global("has_ipv6"))) {
            const std::string table = kiv::files::read_box_file(path);
            si::Ipv6Addresses found;
            // A name that is not text skips the search and leaves `found` empty, so the record
            // reports no addresses instead of raising.
            if (PyUnicode_Check(ifname.ptr())) {
                try {
                    found = si::adapter_ipv6(table, host::str_bytes(ifname));
                } catch (const si::NotAnAddress&) {
                    raise_not_an_address();
                } catch (const si::BadPrefix& e) {
                    host::raise(PyExc_ValueError, e.what());
                }
            }
            if (found.addresses.empty()) {
                addr = tr("none/IPv4-only network");
            } else {
                // Removes the status message before the addresses are joined; two of them become
                // "first, second", with no separator in front of the first.
                addr.clear();
                for (size_t i = 0; i < found.addresses.size(); ++i) addr += (i ? ", " : "") + found.addresses[i];
            }
            if (found.first_public) first_public = host::fs_str(*found.first_public);
        }
    }
    py::dict record;
    record["addr"] = host::fs_str(addr);
    record["firstpublic"] = first_public;
    return record;
}

py::str format_ip(py::object ip) {
    // None is tested first because asking for its length would raise TypeError.
    if (ip.is_none() || py::len(ip) != 4) return py::str("0.0.0.0");
    std::vector<long long> numbers;
    // py::int_ converts as Python's int() does, so an item "10" and an item 10 both become the
    // number 10; an item that cannot be converted raises.
    for (auto item : ip) numbers.push_back(py::int_(py::reinterpret_borrow<py::object>(item)).cast<long long>());
    return host::fs_str(si::format_ip(numbers));
}

py::object get_openssl_version() { return package_version("openssl"); }

py::object get_ffmpeg_version() { return package_version("ffmpeg"); }

py::object find_rootfssubdir(py::object file) {
    // read_startup has already removed the line breaks, so root_subdir searches one joined line.
    // An unreadable file arrives as a single space, not as an exception.
    const std::string content = host::str_bytes(read_startup(host::fs_str("/boot/" + host::str_bytes(file))));
    const auto found = si::root_subdir(content);
    switch (found.kind) {
        case si::RootSubdir::Name: return host::fs_str(found.name);
        case si::RootSubdir::Blank: return py::str(" ");
        case si::RootSubdir::NoValue: break;
    }
    return py::none();
}

py::str read_startup(py::object file) {
    const std::string path = host::fs_bytes(file);
    // A C path ends at its first null byte, so without this check a different file from the one
    // named could be opened.
    if (path.find('\0') != std::string::npos) host::raise(PyExc_ValueError, "embedded null byte");
    std::string content;
    try {
        content = kiv::files::read_box_file(path);
    } catch (const kiv::files::FsError&) {
        host::log("[ERROR] failed to open file " + text_of(file));
        return py::str(" ");
    }
    // Content that is no text is not caught: the decoder's error reaches the caller.
    PyObject* decoded = PyUnicode_DecodeUTF8(content.data(), static_cast<Py_ssize_t>(content.size()), "strict");
    // The decoded object serves only as a check of the bytes; it is released at once and the
    // result is built from `content`.
    if (!decoded) throw py::error_already_set();
    Py_DECREF(decoded);
    std::string joined;
    // Carriage returns are first turned into line feeds and then all line feeds are dropped, so
    // "a", CR LF, "b" becomes "ab". Working by bytes is sound because a line feed never occurs
    // inside a multi-byte UTF-8 character.
    for (char c : si::universal_newlines(content))
        if (c != '\n') joined.push_back(c);
    return host::fs_str(joined);
}

py::str get_box_proc_type_name() {
    const std::string fallback = tr("Unknown");
    py::object code = global("getBoxProcType")();
    if (code.equal(py::str("unknown")) || !PyUnicode_Check(code.ptr())) return host::fs_str(fallback);
    // Null for a code the table does not list, which must be tested before tr and gives the same
    // fallback as "unknown".
    const char* name = si::box_proc_type_name(host::str_bytes(code));
    return host::fs_str(name ? tr(name) : fallback);
}

}  // namespace kiv::info
