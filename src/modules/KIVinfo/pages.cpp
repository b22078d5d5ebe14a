// The seven pages and the screen's shared page functions. A page asks its sources afresh on
// every call, builds its whole text and hands it to `myText` in one call; what fails reaches
// whichInfo, except the two sources a page can do without (a disk's usage, the GStreamer query).
#include <cstring>
#include <functional>

#include "core/files.h"
#include "core/sysinfo/network.h"
#include "core/sysinfo/storage.h"
#include "core/sysinfo/texts.h"
#include "core/sysinfo/words.h"
#include "kivinfo.h"

namespace kiv::info {
namespace {

namespace si = kiv::sysinfo;

// Takes the finished text in one piece, so a page that throws while still collecting its inputs
// has not touched the label; which_info then writes "No Info" into it.
void show(const py::object& self, const std::string& page) { host::set_text(host::entry(self, "myText"), host::fs_str(page)); }

// One of the host's `about` getters; an image whose `about` lacks it (the common family has no
// getCPUSerial or getVersionFromOpkg) gives no value, shown as an empty field.
template <class... A>
py::object about(const char* name, A&&... args) {
    // The None default covers only the lookup of the name. An exception raised by the getter
    // itself while it runs is not caught here and ends the page, unless the caller catches it.
    py::object getter = py::getattr(global("about"), name, py::none());
    return getter.is_none() ? py::none() : getter(std::forward<A>(args)...);
}

// Builds one KIVpiLayInfo object for each figure asked for, so the type text alone decides what
// comes back and no converter is shared between calls.
py::object converter(const char* type) { return global("KIVpiLayInfo")(py::str(type)).attr("getText")(); }

// A byte count as the screen's get_human_size gives it with one decimal.
using HumanSize = std::function<std::string(unsigned long long)>;

// The class's own get_human_size, held for the life of the process (the module is never
// imported twice).
PyObject* own_human_size = nullptr;

// The screen's own get_human_size is called without the round trip through Python, two calls
// a disk being much of a page's cost; one that a subclass or the instance puts in its place is
// called as it is.
HumanSize human_size_of(const py::object& self) {
    // Looked up on the instance rather than the class, so a replacement placed on either is found.
    py::object bound = self.attr("get_human_size");
    // Each attribute lookup makes a new bound method, so the bound objects cannot be compared; the
    // function behind `__func__` can, by its address. A replacement without `__func__`, or a class
    // function that was never handed to keep_own_human_size, takes the Python path below.
    if (own_human_size && py::hasattr(bound, "__func__") && py::object(bound.attr("__func__")).ptr() == own_human_size)
        return [](unsigned long long size) { return si::human_size(static_cast<double>(size), 1); };
    // The lambda captures `bound` by value and so holds its own reference, which keeps the
    // callable alive after this function returns. The precision of 1 matches the direct path
    // above.
    return [bound](unsigned long long size) { return host::str_bytes(bound(size, 1)); };
}

// Gives nullopt only when the file system cannot be asked. The formatting stands outside the try
// block, so an error raised by a replaced get_human_size is not mistaken for a disk without usage.
std::optional<si::Sizes> sizes_of(const HumanSize& human, const std::string& box_path) {
    kiv::files::Space space;
    try {
        space = kiv::files::space_of(host::box(box_path));
    } catch (const kiv::files::FsError&) {
        return std::nullopt;
    }
    return si::Sizes{human(space.total), human(space.available)};
}

// The optional lines of the software page: a version the host has, or "".
std::string optional_text(const py::object& value) { return host::truthy(value) ? host::str_bytes(value) : std::string(); }

// KeyboardInterrupt and SystemExit derive from BaseException and not from Exception, so the
// handlers that test with this rethrow them instead of treating them as a missing optional value.
bool is_exception(const py::error_already_set& e) { return e.matches(PyExc_Exception); }

}  // namespace

// ---------------------------------------------------------------- summary

void summary(py::object self) {
    si::SummaryInputs in;
    in.free_memory = host_text(converter("MemFree,Supershort"));
    py::object pairs = about("GetIPsFromNetworkInterfaces");
    // A missing getter gives None, which cannot be iterated; the empty tuple put in its place
    // makes the loop run zero times and leaves the address list empty.
    for (auto pair : pairs.is_none() ? py::object(py::tuple()) : pairs) {
        py::object p = py::reinterpret_borrow<py::object>(pair);
        in.addresses.emplace_back(host::str_bytes(p[py::int_(0)]), host::str_bytes(p[py::int_(1)]));
    }
    // on_finish stores OS on the instance before it calls whichInfo, and this page relies on that
    // order for a current value; it does not ask for the distro itself.
    in.os = host::str_bytes(self.attr("OS"));
    in.kernel = host_text(about("getKernelVersionString"));
    in.flash_date = host_text(about("getFlashDateString"));
    in.uptime = host_text(about("getBoxUptime"));
    // The placeholder is part of the translated text, so the number can only be filled in after
    // translation. Untranslated, a counter of 12 gives "System restarts: 12" and a line break.
    py::object restarts = global("_")(py::str("System restarts: %d\n"));
    py::object count = global("config").attr("misc").attr("startCounter").attr("value");
    // This is Python's `%` operator. It returns a new reference, which the steal takes over, or
    // null with a Python error set; the null has to be thrown before the line is used.
    py::object line = py::reinterpret_steal<py::object>(PyNumber_Remainder(restarts.ptr(), count.ptr()));
    if (!line) throw py::error_already_set();
    in.restarts = host::str_bytes(line);
    in.skin = host::str_bytes(global("config").attr("skin").attr("primary_skin").attr("value"));
    // Passed as a callable, so skinVersion runs only if summary_page asks for it, and through the
    // instance, so an override counts. It captures `self` by reference and must not be kept beyond
    // this function.
    in.skin_version = [&self] { return host::str_bytes(self.attr("skinVersion")()); };
    in.width = global("size_width").cast<long long>();
    in.height = global("size_height").cast<long long>();
    show(self, si::summary_page(in, translator()));
}

// ---------------------------------------------------------------- storage

py::tuple get_partitions(py::object) {
    // a box without the kernel's list of file systems still lists its disks
    const auto filesystems = kiv::files::read_box_text("/proc/filesystems");
    // The mount table is not optional, unlike the list of file systems above: a failed read throws
    // and leaves the method, because without mounts there is nothing to split.
    const std::string mounts = kiv::files::read_box_file("/proc/mounts");
    const auto parts = filesystems ? si::block_partitions(mounts, si::block_filesystems(*filesystems))
                                   : si::block_partitions(mounts);
    // Holds one entry for each element of `parts`, in the same order. split_partitions answers
    // with positions, so skipping or reordering an entry here would make `split.external` point at
    // the wrong partitions below.
    std::vector<si::DeviceAndMount> names;
    names.reserve(parts.size());
    for (const auto& p : parts) names.push_back({p.device, p.mount_point});
    const auto split = si::split_partitions(names);
    py::object record = partition_type();
    py::list external;
    for (size_t i : split.external) {
        const auto& p = parts[i];
        external.append(record(host::fs_str(p.device), host::fs_str(p.mount_point), host::fs_str(p.type), host::fs_str(p.options)));
    }
    // The shape is a contract with storage, which reads the root device at index 0 and the list of
    // records at index 1, and takes `mountpoint` and `device` from each record by name.
    return py::make_tuple(host::fs_str(split.root_device), external);
}

// release() gives up the reference without dropping it, so the function object stays alive and its
// address cannot be reused by another object. The address comparison in human_size_of depends on
// that.
void keep_own_human_size(py::object function) { own_human_size = function.release().ptr(); }

void storage(py::object self) {
    // Called through the instance, so an override of get_partitions supplies the disks. text_of
    // then puts the values through str(), which also accepts values that are not strings.
    py::object parts = self.attr("get_partitions")();
    const std::string root_device = text_of(parts[py::int_(0)]);
    // The choice between the direct and the Python formatter is made once for the page and used
    // for the flash and every disk.
    const HumanSize human = human_size_of(self);
    const auto flash = sizes_of(human, "/");
    std::vector<si::ExternalDisk> disks;
    for (auto entry : parts[py::int_(1)]) {
        const std::string mount_point = text_of(entry.attr("mountpoint"));
        si::ExternalDisk disk{mount_point, text_of(entry.attr("device")), sizes_of(human, mount_point)};
        // A disk whose usage cannot be read is logged but still added, with empty sizes, so it
        // does not drop out of the list handed to storage_page.
        if (!disk.sizes) host::log_error("KIVinfo.storage", "no usage of " + mount_point);
        disks.push_back(std::move(disk));
    }
    show(self, si::storage_page(root_device, flash, disks, translator()));
}

py::str get_human_size(py::object, py::object size, py::object precision) {
    double value;
    // Python's bool is a subclass of int, so True passes this check and counts as 1. Any other
    // type goes to the branch that raises TypeError.
    if (PyFloat_Check(size.ptr()) || PyLong_Check(size.ptr())) {
        value = PyFloat_AsDouble(size.ptr());
        // -1.0 is both a valid result and the error mark of PyFloat_AsDouble, so only a pending
        // Python error tells them apart. A size of -1 passes, while an integer too large for a
        // double raises OverflowError here.
        if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    } else {
        // Names the type the way Python does when it compares a value with an integer: a text
        // argument reports '>=' not supported between instances of 'str' and 'int'.
        std::string type = py::str(py::type::handle_of(size).attr("__name__"));
        host::raise(PyExc_TypeError, "'>=' not supported between instances of '" + type + "' and 'int'");
    }
    // The precision stands in a format specification, so it is a whole number of digits.
    std::string spec;
    // A bool has to be excluded by name, since it passes the integer check but its text is "True"
    // or "False" and not digits.
    if (PyLong_Check(precision.ptr()) && !PyBool_Check(precision.ptr()))
        spec = py::str(precision);
    else
        host::raise(PyExc_ValueError, "Invalid format specifier");
    if (spec.front() == '-') host::raise(PyExc_ValueError, "Format specifier missing precision");
    // Nine characters are the limit that keeps std::stoi in range: 999999999 fits a 32-bit int,
    // while a ten-digit number might not. This check must therefore stay ahead of the conversion.
    if (spec.size() > 9) host::raise(PyExc_ValueError, "Too many decimal digits in format string");
    const int digits = std::stoi(spec);
    return host::fs_str(si::human_size(value, digits));
}

// ---------------------------------------------------------------- tuners

void nims(py::object self) {
    py::object manager = global("nimmanager");
    // Python's own range yields Python integers, so each `i` can be passed straight back to the
    // manager as a slot number.
    py::object slots = py::module_::import("builtins").attr("range")(manager.attr("getSlotCount")());
    std::vector<si::TunerSlot> lines;
    for (auto i : slots) {
        si::TunerSlot s;
        s.slot_name = host::str_bytes(manager.attr("getNim")(i).attr("getSlotName")());
        s.nim_name = host::str_bytes(manager.attr("getNimName")(i));
        s.type = host::str_bytes(manager.attr("getNim")(i).attr("getFriendlyType")());
        lines.push_back(std::move(s));
    }
    // get_box_proc_type_name falls back to tr("Unknown"). The same translated text is passed next
    // to it below, so the two can be compared in whatever language is active.
    const std::string hw_type = host::str_bytes(get_box_proc_type_name());
    show(self, si::nims_page(lines, hw_type, tr("Unknown"), translator()));
}

// ---------------------------------------------------------------- network

void network(py::object self) {
    py::object net = global("iNetwork");
    py::object adapters = net.attr("getConfiguredAdapters")();
    std::vector<si::AdapterLines> lines;
    // None and an empty list are treated alike: the loop is skipped and network_page still
    // receives an empty list, so the label is always rewritten.
    if (host::truthy(adapters)) {
        for (auto id : adapters) {
            // Captures the loop's `id` by reference, so it is only valid within the current
            // adapter's pass.
            auto attribute = [&](const char* key) { return net.attr("getAdapterAttribute")(id, key); };
            si::AdapterLines a;
            a.name = host::str_bytes(net.attr("getAdapterName")(id));
            a.mac = text_of(attribute("mac"));
            a.ip = host::str_bytes(format_ip(attribute("ip")));
            a.gateway = host::str_bytes(format_ip(attribute("gateway")));
            a.netmask = host::str_bytes(format_ip(attribute("netmask")));
            // text_of applies str() first, so a Python True would arrive as the text "True";
            // host::str_bytes alone is kept for values that are already text.
            a.dhcp = text_of(attribute("dhcp"));
            a.chipset = host::str_bytes(get_friendly_nic_chipset(py::reinterpret_borrow<py::object>(id)));
            a.speed = host::str_bytes(get_link_speed(py::reinterpret_borrow<py::object>(id)));
            lines.push_back(std::move(a));
        }
    }
    show(self, si::network_page(lines, translator()));
}

// ---------------------------------------------------------------- hardware and software

// The processor record: four texts (processor, speed, cores, temperature) on the receiver's
// image; one text with all of it on others, which then stands alone on the CPU line.
struct CpuRecord {
    std::string processor, speed, cores, temperature;
    bool whole = false;
};

CpuRecord cpu_record() {
    py::object record = about("getCPUInfoString");
    // None and a plain string both end here with `whole` set. For None the processor text is
    // empty, and hardware passes the flag on as processor_only.
    if (record.is_none() || PyUnicode_Check(record.ptr())) return {host_text(record), "", "", "", true};
    const auto items = host::unpack(record, 4);
    // Only the temperature may be absent from the four: None or an empty text there gives "",
    // while the first three go through without that test.
    return {host::str_bytes(items[0]), host::str_bytes(items[1]), host::str_bytes(items[2]), optional_text(items[3]), false};
}

void hardware(py::object self) {
    si::HardwareInputs in;
    in.brand = host_text(global("getMachineBrand")());
    in.name = host_text(global("getMachineName")());
    const CpuRecord cpu = cpu_record();
    in.processor = cpu.processor;
    in.cpu_speed = cpu.speed;
    in.cores = cpu.cores;
    in.processor_only = cpu.whole;
    // Read directly: the same text `cat` would print, without a shell.
    if (kiv::files::exists(host::box("/proc/stb/info/chipset"))) {
        std::string raw;
        try {
            raw = kiv::files::read_box_file("/proc/stb/info/chipset");
        } catch (const kiv::files::FsError&) {
        }
        in.chipset = host::str_bytes(host::decode_utf8(si::universal_newlines(raw)));
    }
    in.arch = host_text(converter("cpuArch"));
    py::object serial = global("getHWSerial")();
    // An empty serial leaves the field at its default. The literal "unknown" is replaced by the
    // processor's serial, and where the image has no such getter the resulting None becomes an
    // empty text.
    if (host::truthy(serial)) {
        if (serial.equal(py::str("unknown"))) serial = about("getCPUSerial");
        in.serial = host_text(serial);
    }
    in.temperature = cpu_record().temperature;
    in.system_temperature = optional_text(about("getSystemTemperature"));
    in.hdd_temperature = optional_text(converter("HddTemp"));
    in.ram_total = host_text(converter("RAMtotal"));
    in.ram_free = host_text(converter("RAMfree"));
    show(self, si::hardware_page(in, translator()));
}

void software(py::object self) {
    si::SoftwareInputs in;
    in.distro = host_text(global("getImageDistro")());
    in.version = host_text(global("getImageVersion")());
    in.build = host_text(global("getImageBuild")());
    in.type = host_text(global("getImageType")());
    in.build_date = host::str_bytes(self.attr("getBuildDateString")());
    in.oe = host_text(global("getOEVersion")());
    in.kernel = host_text(about("getKernelVersionString"));
    // Stays empty when the getter or the date conversion raises an ordinary exception, which sends
    // the code to the raw text further down.
    std::optional<std::string> driver;
    try {
        driver = si::driver_date_text(host::str_bytes(global("getDriverDate")()));
    } catch (py::error_already_set& e) {
        if (!is_exception(e)) throw;
    }
    // The fallback asks the getter again and shows its text unconverted. This call is outside the
    // try block, so a getter that fails a second time ends the page in which_info.
    in.driver_date = driver ? *driver : host_text(global("getDriverDate")());
    in.python = host_text(about("getPythonVersionString"));
    try {
        in.gstreamer = host::str_bytes(host::import_name("enigma", "getGStreamerVersionString")());
    } catch (py::error_already_set& e) {
        if (!is_exception(e)) throw;
        host::log_error("KIVinfo.software", "GStreamer: " + host::describe(e));
    }
    in.ffmpeg = optional_text(about("getVersionFromOpkg", "ffmpeg"));
    in.openssl = optional_text(about("getVersionFromOpkg", "openssl"));
    in.gcc = optional_text(about("getGccVersion"));
    in.glibc = optional_text(about("getGlibcVersion"));
    // Starting from an empty text means a failed import reaches optional_text below as "", the
    // same as a version that is present but empty.
    py::object webif = py::str("");
    try {
        webif = host::import_name("Plugins.Extensions.OpenWebif.controllers.defaults", "OPENWEBIFVER");
    } catch (py::error_already_set& e) {
        if (!is_exception(e)) throw;  // the web interface is not installed, or does not load
    }
    in.webif = optional_text(webif);
    in.folder = host_text(global("getImageFolder")());
    in.arch = host_text(global("getImageArch")());
    show(self, si::software_page(in, translator()));
}

// ---------------------------------------------------------------- team and shared functions

void team(py::object self) { show(self, si::team_page(translator())); }

py::str get_image_install_date(py::object) {
    // The date comes from the folder's inode change time, in whole seconds, and not from its
    // modification time; the two can differ, for example after a change of permissions.
    struct stat st {};
    if (::stat(host::box("/usr/share/meta").c_str(), &st) != 0) return py::str("No Info");
    return host::fs_str(si::fixed_time_text(st.st_ctim.tv_sec));
}

py::str get_build_date_string(py::object) {
    // A missing file is left to build_date_text, which receives nullopt and decides the wording.
    // Only a file that exists but cannot be read gives "No Info" directly.
    if (!kiv::files::exists(host::box("/etc/timestamp"))) return host::fs_str(si::build_date_text(std::nullopt));
    try {
        return host::fs_str(si::build_date_text(kiv::files::read_box_file("/etc/timestamp")));
    } catch (const kiv::files::FsError&) {
        return py::str("No Info");
    }
}

py::str get_uptime(py::object) {
    const auto content = kiv::files::read_box_text("/proc/uptime");
    if (!content) return py::str("No Info");
    const size_t end = content->find('\n');
    // Passes the first line with its line break: for "350.10 1200.40" the break is at index 14 and
    // 15 characters are taken. Without a break `end` is npos, which must not be incremented, since
    // it would wrap to 0 and give an empty line.
    const auto line = si::uptime_text(std::string_view(*content).substr(0, end == std::string::npos ? end : end + 1));
    return host::fs_str(line.value_or("No Info"));
}

py::str skin_version(py::object) {
    const auto content = kiv::files::read_box_text("/usr/share/enigma2/Corvel/version");
    return host::fs_str(content ? std::string(si::strip(*content)) : std::string("7+"));
}

}  // namespace kiv::info
