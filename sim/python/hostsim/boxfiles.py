"""What the host's own modules read from the box's files, under KIV_ROOT: the answers of
`about`, `iNetwork`, `nimmanager`, `Tools.StbHardware` and the image converters when a test
has not scripted them. An adapter whose entry under the root is this machine's own (the
simulator links its entries) is asked of this machine's kernel for its IPv4 address and mask."""
import fcntl
import os
import re
import socket
import struct

from hostsim.core import map_path

# Adapters the host leaves out of its list.
_NOT_ADAPTERS = ("lo", "sit0", "wifi0", "wmaster0", "p2p0")


def read(box_path, default=None):
    """A box file's text, or `default` when it cannot be read."""
    try:
        with open(map_path(box_path), encoding="utf-8", errors="replace") as f:
            return f.read()
    except (OSError, ValueError):
        return default


def first_line(box_path, default=None):
    text = read(box_path)
    if text is None:
        return default
    return text.split("\n", 1)[0].strip()


def fields(box_path, sep=":"):
    """"key : value" lines of a procfs file, in order (keys may repeat)."""
    out = []
    for line in (read(box_path) or "").splitlines():
        if sep in line:
            k, v = line.split(sep, 1)
            out.append((k.strip(), v.strip()))
    return out


# ---------------------------------------------------------------- memory and processor

def meminfo_kb(key):
    for k, v in fields("/proc/meminfo"):
        if k == key:
            try:
                return int(v.split()[0])
            except (ValueError, IndexError):
                return None
    return None


def cpuinfo():
    return fields("/proc/cpuinfo")


def cpu_name():
    info = cpuinfo()
    for key in ("model name", "Processor", "cpu model", "system type", "Hardware"):
        for k, v in info:
            if k == key and v:
                return v
    return "unknown"


def cpu_cores():
    return sum(1 for k, _ in cpuinfo() if k == "processor") or 1


def cpu_mhz():
    for k, v in cpuinfo():
        if k == "cpu MHz":
            try:
                return int(float(v))
            except ValueError:
                break
    khz = first_line("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")
    if khz and khz.isdigit():
        return int(khz) // 1000
    return None


def cpu_arch():
    info = dict(cpuinfo())
    if "CPU architecture" in info:
        return "ARMv" + info["CPU architecture"]
    flags = " " + info.get("flags", "") + " "
    if " lm " in flags:
        return "x86_64"
    if flags.strip():
        return "x86"
    return ""


def cpu_temperature():
    """Degrees Celsius as text, or None."""
    value = first_line("/proc/stb/fp/temp_sensor_avs")
    if value and value.isdigit():
        return value
    value = first_line("/sys/devices/virtual/thermal/thermal_zone0/temp")
    if value and value.lstrip("-").isdigit():
        return str(int(value) // 1000)
    return None


# ---------------------------------------------------------------- network

def adapters():
    """The network adapters the box has, as the host lists them (sorted names)."""
    try:
        names = os.listdir(map_path("/sys/class/net"))
    except OSError:
        return []
    return sorted(n for n in names if n not in _NOT_ADAPTERS)


def adapter_up(name):
    return first_line("/sys/class/net/%s/operstate" % name) == "up"


def mac_address(name):
    return first_line("/sys/class/net/%s/address" % name)


def _is_this_machines(name):
    real = "/sys/class/net/%s/address" % name
    try:
        return os.path.samefile(map_path(real), real)
    except OSError:
        return False


def _ioctl_address(name, request):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        packed = fcntl.ioctl(s.fileno(), request, struct.pack("256s", name.encode()[:15]))
        return [int(b) for b in packed[20:24]]
    except OSError:
        return None
    finally:
        s.close()


def ipv4(name):
    """[a, b, c, d] of the adapter's address, or None."""
    return _ioctl_address(name, 0x8915) if _is_this_machines(name) else None      # SIOCGIFADDR


def netmask(name):
    return _ioctl_address(name, 0x891B) if _is_this_machines(name) else None      # SIOCGIFNETMASK


def gateway(name):
    """The default route's gateway of the adapter from /proc/net/route, or None."""
    for line in (read("/proc/net/route") or "").splitlines()[1:]:
        parts = line.split()
        if len(parts) > 2 and parts[0] == name and parts[1] == "00000000":
            try:
                return list(struct.pack("<I", int(parts[2], 16)))
            except ValueError:
                return None
    return None


def dhcp(name):
    for line in (read("/etc/network/interfaces") or "").splitlines():
        w = line.split()
        if len(w) >= 4 and w[0] == "iface" and w[1] == name and w[2] == "inet":
            return w[3] == "dhcp"
    return False


# ---------------------------------------------------------------- kernel and packages

def kernel_version():
    text = read("/proc/version")
    try:
        return text.split(" ", 4)[2].split("-", 2)[0]
    except (AttributeError, IndexError):
        return None


def gcc_version():
    text = read("/proc/version") or ""
    m = re.search(r"gcc version ([^\s,)]+)", text) or re.search(r"\(gcc[^()]*\([^()]*\) ([^\s,)]+)", text)
    return m.group(1) if m else ""


def opkg_version(package):
    for k, v in fields("/var/lib/opkg/info/%s.control" % package):
        if k == "Version":
            return v
    return ""


# ---------------------------------------------------------------- tuners

def nim_sockets():
    """[(slot, name, type)] from /proc/bus/nim_sockets."""
    slots = []
    current = None
    for line in (read("/proc/bus/nim_sockets") or "").splitlines():
        m = re.match(r"NIM Socket (\d+):", line)
        if m:
            current = {"slot": int(m.group(1)), "name": "", "type": ""}
            slots.append(current)
        elif current is not None and ":" in line:
            k, v = line.split(":", 1)
            if k.strip() == "Name":
                current["name"] = v.strip()
            elif k.strip() == "Type":
                current["type"] = v.strip()
    return [(s["slot"], s["name"], s["type"]) for s in slots]
