"""The hardware and software pages, and the module's start-up file and package version probes."""
import sys

import pytest

import enigma
import Plugins.Extensions.tManager.KIVinfo as K

from info import samples

OPENWEBIF = "Plugins.Extensions.OpenWebif.controllers.defaults"


def page(screen):
    return screen["myText"].getText()


def test_hardware_page(info, host):
    host.root.write("/proc/stb/info/chipset", "hi3798mv200\n")
    info.hardware()
    assert page(info) == ("Box: Korvan 4K\n"
                          "CPU: ARMv7 Processor rev 5 (v7l) - 4 x 1500 MHz\n"
                          "Chipset: hi3798mv200\n"
                          "Arch: ARMv7\n"
                          "HW Serial: A1B2C3\n"
                          "\n"
                          "CPU Temperature: 45\u00b0C\n"
                          "System Temperature: 40\u00b0C\n"
                          "HDD Temperature: 38\n"
                          "\n"
                          "Total memory: 970 MB\n"
                          "Free memory: 382 MB\n")


@pytest.mark.parametrize("chipset,lines", [
    (None, "(v7l) - 4 x 1500 MHz\nArch: ARMv7\n"),                  # no chipset line
    ("hi3798mv200", "Chipset: hi3798mv200Arch: ARMv7\n"),           # the entry's own line end only
    ("hi3798mv200\r\n", "Chipset: hi3798mv200\nArch: ARMv7\n"),
])
def test_hardware_chipset_line(info, host, chipset, lines):
    if chipset is not None:
        host.root.write("/proc/stb/info/chipset", chipset)
    info.hardware()
    assert lines in page(info)


@pytest.mark.parametrize("serial,lines", [
    ("unknown", "Arch: ARMv7\nHW Serial: 31a6c2f0d4b5e817\n\nCPU Temperature"),
    ("", "Arch: ARMv7\n\nCPU Temperature"),
])
def test_hardware_serial(info, host, serial, lines):
    host.stb["getHWSerial"] = serial
    info.hardware()
    assert lines in page(info)


def test_hardware_empty_temperatures(info, host):
    host.about["getCPUInfoString"] = ("ARMv7", "1500 MHz", "4", "")
    host.about["getSystemTemperature"] = ""
    host.converters["HddTemp"] = ""
    info.hardware()
    assert ("CPU Temperature: \nSystem Temperature: \nHDD Temperature: 0\n\n\nTotal memory: "
            in page(info))


def test_hardware_page_from_the_box(info, host):
    for name in ("getCPUInfoString", "getCPUSerial", "getSystemTemperature"):
        del host.about[name]
    host.converters.clear()
    host.stb.clear()
    host.root.write("/proc/cpuinfo", samples.CPUINFO_ARM)
    host.root.write("/proc/meminfo", samples.MEMINFO)
    host.root.write("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "1600000\n")
    host.root.write("/proc/stb/fp/temp_sensor_avs", "52\n")
    host.root.write("/proc/stb/info/sn", "KV4K-0042\n")
    info.hardware()
    assert page(info) == ("Box: Korvan 4K\n"
                          "CPU: ARMv7 Processor rev 5 (v7l) - 4 x 1600 MHz\n"
                          "Arch: ARMv7\n"
                          "HW Serial: KV4K-0042\n"
                          "\n"
                          "CPU Temperature: 52\u00b0C\n"
                          "System Temperature: \n"
                          "HDD Temperature: 0\n\n\n"
                          "Total memory: 970 MB\n"
                          "Free memory: 382 MB\n")


def test_software_page(info, host):
    host.root.write("/etc/timestamp", "202503051230\n")
    info.software()
    assert page(info) == ("Enigma2: tarne2\n"
                          "Version: 6.5 - build 001 / Type: release\n"
                          "Build date: 05.03.2025\n"
                          "OE: OE-Alliance 5.5\n"
                          "Kernel: 4.4.35\n"
                          "Driver date: 01.01.2025\n"
                          "\n"
                          "Python: 3.13.1\n"
                          "GStreamer: 1.22.0\n"
                          "FFmpeg: 6.1.1\n"
                          "OpenSSL: 3.2.4\n"
                          "GCC: 13.3.0\n"
                          "Glibc: 2.40\n"
                          "WebIf: OWIF 2.2.0\n"
                          "\n"
                          "Flash folder: korvan\n"
                          "Image arch: cortexa15hf-neon-vfpv4\n")


@pytest.mark.parametrize("driver,line", [
    ("20241231", "Driver date: 31.12.2024\n"),
    ("2024-12-31", "Driver date: 2024-12-31\n"),
    ("20241331", "Driver date: 20241331\n"),
    ("", "Driver date: \n"),
])
def test_software_driver_date(info, host, driver, line):
    host.branding["getDriverDate"] = driver
    info.software()
    assert "Kernel: 4.4.35\n" + line + "\n" in page(info)


def test_software_driver_date_asked_again_for_the_raw_line(info, monkeypatch):
    answers = iter([None, "sometime"])
    monkeypatch.setattr(K, "getDriverDate", lambda: next(answers))
    info.software()
    assert "Driver date: sometime\n" in page(info)


def test_software_optional_lines(info, host, monkeypatch):
    host.about["getVersionFromOpkg"] = {"openssl": "3.2.4"}
    host.about["getGccVersion"] = ""
    host.about["getGStreamerVersionString"] = "GStreamer 1.16.3"
    monkeypatch.setitem(sys.modules, OPENWEBIF, None)
    info.software()
    assert ("Python: 3.13.1\nGStreamer: 1.16.3\nOpenSSL: 3.2.4\nGlibc: 2.40\nFlash folder: korvan\n"
            in page(info))


def test_software_web_interface_that_fails_to_load(info, host, monkeypatch):
    class Broken:
        def __getattr__(self, name):
            raise RuntimeError("plugin broken")
    monkeypatch.setitem(sys.modules, OPENWEBIF, Broken())
    info.software()
    assert "WebIf" not in page(info) and "Glibc: 2.40\nFlash folder: korvan\n" in page(info)


def test_software_without_the_gstreamer_query(info, host, monkeypatch, capsys):
    monkeypatch.delattr(enigma, "getGStreamerVersionString")
    info.software()
    assert "Python: 3.13.1\nGStreamer: No Info\nFFmpeg: 6.1.1\n" in page(info)
    assert "KIVinfo - KIVinfo.software: GStreamer: ImportError" in capsys.readouterr().out


def test_read_startup(host, capsys):
    host.root.write("/boot/STARTUP", "line one\nline two\n")
    assert K.read_startup("/boot/STARTUP") == "line oneline two"
    assert capsys.readouterr().out == ""
    assert K.read_startup("/boot/missing") == " "
    assert capsys.readouterr().out == "[ERROR] failed to open file /boot/missing\n"


def test_read_startup_of_no_text_raises(host):
    host.root.write("/boot/STARTUP", b"\xff\xfe")
    with pytest.raises(UnicodeDecodeError):
        K.read_startup("/boot/STARTUP")


@pytest.mark.parametrize("content,result", [
    (samples.STARTUP, "linuxrootfs1"),
    ("boot rootsubdir=linuxrootfs4 rw", "linuxrootfs4"),
    ("boot rootsubdir=other1 rw", None),
    ("boot emmcflash0.kernel1 rootsubdir=", " "),
    ("boot emmcflash0.kernel1 linuxrootfs2 rw", None),     # no marker: nothing is named
    (None, " "),                                           # no file
])
def test_find_rootfssubdir(host, capsys, content, result):
    if content is not None:
        host.root.write("/boot/STARTUP_1", content)
    assert K.find_rootfssubdir("STARTUP_1") == result


@pytest.mark.parametrize("files,ffmpeg,openssl", [
    ({"ffmpeg": samples.control("ffmpeg", "6.1.1-R0")}, "6.1.1-r0", None),
    ({"openssl": samples.control("openssl", "3.2.4")}, None, "3.2.4"),
    ({"ffmpeg": "Package: ffmpeg\nDepends: x\n"}, None, None),
    ({"ffmpeg": b"Version: \xff\n"}, False, None),
])
def test_package_versions(host, files, ffmpeg, openssl):
    for name, text in files.items():
        host.root.write("/var/lib/opkg/info/%s.control" % name, text)
    assert K.getFFMPEGversion() == ffmpeg and type(K.getFFMPEGversion()) is type(ffmpeg)
    assert K.getOPENSSLversion() == openssl and type(K.getOPENSSLversion()) is type(openssl)
