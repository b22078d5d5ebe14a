import pytest

import Plugins.Extensions.tManager.KIVinfo as K

# What the host answers in these tests unless a test says otherwise.
ABOUT = {
    "GetIPsFromNetworkInterfaces": [("eth0", "192.168.1.10")],
    "getKernelVersionString": "4.4.35",
    "getFlashDateString": "2024-05-17",
    "getBoxUptime": "2 hours 5 minutes",
    "getCPUInfoString": ("ARMv7 Processor rev 5 (v7l)", "1500 MHz", "4", "45 \u00b0C"),
    "getCPUSerial": "31a6c2f0d4b5e817",
    "getSystemTemperature": "40\u00b0C",
    "getPythonVersionString": "3.13.1",
    "getVersionFromOpkg": {"ffmpeg": "6.1.1", "openssl": "3.2.4"},
    "getGccVersion": "13.3.0",
    "getGlibcVersion": "2.40",
}
FIGURES = {"MemFree,Short": "391 MB (39%)", "MemFree,Supershort": "391 MB", "cpuArch": "ARMv7",
           "HddTemp": "38", "RAMtotal": "970 MB", "RAMfree": "382 MB"}


@pytest.fixture
def scripted(host):
    host.about.update(ABOUT)
    host.converters.update(FIGURES)
    host.stb.update({"getHWSerial": "A1B2C3", "getBoxProcType": "11"})
    host.network["getConfiguredAdapters"] = []
    return host


@pytest.fixture
def info(scripted):
    """The information screen, open over scripted host answers."""
    return scripted.open(K.KIVinfo)
