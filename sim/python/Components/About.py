"""The host's `about`: the module itself, whose functions describe the box and its image.

An answer a test has not scripted (host.about[<function name>] = value, or a function of the
call's arguments) is computed as the host computes it, from the box's files under KIV_ROOT:
memory and processor from /proc/cpuinfo, uptime from /proc/uptime, the kernel from
/proc/version, adapters from /sys/class/net. `getVersionFromOpkg` may also be scripted with a
dictionary of package names. `enigma.getGStreamerVersionString` reads its answer here too."""
import os
import platform
import sys

from hostsim import boxfiles
from hostsim import core

# Scripted answers by function name; emptied at every reset.
ANSWERS = {}

GSTREAMER_DEFAULT = "GStreamer 1.22.0"


@core.on_reset
def _reset():
    ANSWERS.clear()


def _answer(name, compute, *args):
    if name in ANSWERS:
        value = ANSWERS[name]
        return value(*args) if callable(value) else value
    return compute(*args)


def _ips():
    out = []
    for name in boxfiles.adapters():
        ip = boxfiles.ipv4(name)
        if ip is not None:
            out.append((name, ".".join(str(n) for n in ip)))
    return out


def GetIPsFromNetworkInterfaces():
    return _answer("GetIPsFromNetworkInterfaces", _ips)


def getKernelVersionString():
    return _answer("getKernelVersionString", lambda: boxfiles.kernel_version() or core.translate("unknown"))


def _flash_date():
    stamp = (boxfiles.first_line("/etc/install") or "")[:8]
    if len(stamp) == 8 and stamp.isdigit():
        return "%s-%s-%s" % (stamp[:4], stamp[4:6], stamp[6:])
    return core.translate("unknown")


def getFlashDateString():
    return _answer("getFlashDateString", _flash_date)


def _uptime():
    try:
        secs = int(boxfiles.first_line("/proc/uptime").split(".")[0].split()[0])
    except (AttributeError, ValueError, IndexError):
        return "-"
    text = ""
    if secs > 86400:
        days = secs // 86400
        secs %= 86400
        text = ("%d day" if days == 1 else "%d days") % days + " "
    hours, minutes = secs // 3600, (secs % 3600) // 60
    text += ("%d hour" if hours == 1 else "%d hours") % hours + " "
    text += ("%d minute" if minutes == 1 else "%d minutes") % minutes
    return text


def getBoxUptime():
    return _answer("getBoxUptime", _uptime)


def _cpu_info():
    mhz = boxfiles.cpu_mhz()
    temperature = boxfiles.cpu_temperature()
    return (boxfiles.cpu_name(), "%d MHz" % mhz if mhz else "-", str(boxfiles.cpu_cores()),
            temperature + " \u00b0C" if temperature else "")


def getCPUInfoString():
    """(processor, speed, cores, temperature): four texts."""
    return _answer("getCPUInfoString", _cpu_info)


def _cpu_serial():
    for k, v in boxfiles.cpuinfo():
        if k == "Serial":
            return v
    return ""


def getCPUSerial():
    return _answer("getCPUSerial", _cpu_serial)


def _system_temperature():
    value = boxfiles.first_line("/proc/stb/sensors/temp0/value")
    return value + "\u00b0C" if value else ""


def getSystemTemperature():
    return _answer("getSystemTemperature", _system_temperature)


def getPythonVersionString():
    return _answer("getPythonVersionString", platform.python_version)


def getVersionFromOpkg(fileName):
    value = ANSWERS.get("getVersionFromOpkg")
    if isinstance(value, dict):
        return value.get(fileName, "")
    return _answer("getVersionFromOpkg", boxfiles.opkg_version, fileName)


def getGccVersion():
    return _answer("getGccVersion", boxfiles.gcc_version)


def _glibc():
    try:
        return os.confstr("CS_GNU_LIBC_VERSION").split()[1]
    except (ValueError, OSError, AttributeError, IndexError):
        return ""


def getGlibcVersion():
    return _answer("getGlibcVersion", _glibc)


def _gstreamer_version():
    return _answer("getGStreamerVersionString", lambda: GSTREAMER_DEFAULT)


about = sys.modules[__name__]
