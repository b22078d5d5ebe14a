"""The summary page, the team page and the screen's shared page functions."""
import os
import re
import time

import pytest

import Plugins.Extensions.tManager.KIVinfo as K
from Components.config import config

def page(screen):
    return screen["myText"].getText()

@pytest.fixture
def skin_setting():
    yield config.skin.primary_skin
    config.skin.primary_skin.value = "Corvel/skin.xml"

def test_summary_line_by_line(info, host, skin_setting):
    host.root.write("/usr/share/enigma2/Corvel/version", "7.3\n")
    config.misc.startCounter.value = 12
    info.summary()
    assert page(info) == ("Free memory: 391 MB\n"
                          "IP address: \teth0: 192.168.1.10\n"
                          "Operating system: tarne2 - v.6.5 (kernel 4.4.35) \n"
                          "\n"
                          "Installed: 17.05.2024\n"
                          "\n"
                          "System uptime: 2 hours 5 minutes\n"
                          "System restarts: 12\n"
                          "\n"
                          "Default skin: Corvel - v.7.3 - 1920x1080px")

@pytest.mark.parametrize("pairs,lines", [
    ([], "IP address: Operating system: "),
    ([("eth0", "10.0.0.2"), ("wlan0", "10.0.0.3")], "IP address: \teth0: 10.0.0.2\n\twlan0: 10.0.0.3\nOperating"),
])
def test_summary_addresses(info, host, pairs, lines):
    host.about["GetIPsFromNetworkInterfaces"] = pairs
    info.summary()
    assert lines in page(info)

@pytest.mark.parametrize("flash,line", [
    ("2024-05-17", "Installed: 17.05.2024\n\n"),
    ("2024-5-17", "Installed: 2024-5-17\n\n"),
    ("2024-05-17-1", "Installed: 2024-05-17-1\n\n"),
    ("unknown", "Installed: unknown\n\n"),
    ("", "Installed: \n\n"),
])
def test_summary_install_date(info, host, flash, line):
    host.about["getFlashDateString"] = flash
    info.summary()
    assert "(kernel 4.4.35) \n\n" + line + "System uptime" in page(info)

@pytest.mark.parametrize("setting,version_file,line", [
    ("Corvel/skin.xml", "7.3\n", "Default skin: Corvel - v.7.3 - 1920x1080px"),
    ("Corvel-Dark/skin.xml", None, "Default skin: Corvel-Dark - v.7+ - 1920x1080px"),
    ("Other/skin.xml", "7.3\n", "Default skin: Other - 1920x1080px"),
    ("corvel/skin.xml", "7.3\n", "Default skin: corvel - 1920x1080px"),
])
def test_summary_default_skin(info, host, skin_setting, setting, version_file, line):
    if version_file:
        host.root.write("/usr/share/enigma2/Corvel/version", version_file)
    skin_setting.value = setting
    info.summary()
    assert page(info).endswith("\n\n" + line)

def test_summary_removes_every_skin_file_name_and_counts_zero(info, host):
    host.about["getBoxUptime"] = "up/skin.xml"
    config.misc.startCounter.value = 0
    info.summary()
    assert "System uptime: up\nSystem restarts: 0\n\nDefault skin: Corvel" in page(info)
    assert "/skin.xml" not in page(info)

def test_summary_asks_afresh_each_time(info, host, monkeypatch):
    made = []

    class Counting(K.KIVpiLayInfo):
        def __init__(self, type):
            made.append(type)
            super().__init__(type)

    monkeypatch.setattr(K, "KIVpiLayInfo", Counting)
    info.summary()
    first = page(info)
    info.summary()
    assert page(info) == first
    assert made == ["MemFree,Supershort", "MemFree,Supershort"]

@pytest.mark.parametrize("content,version", [
    ("7.3\n", "7.3"),
    ("  8.0 beta \r\n", "8.0 beta"),
    (None, "7+"),
    (b"\xff7\n", "7+"),
])
def test_skin_version(info, host, content, version):
    if content is not None:
        host.root.write("/usr/share/enigma2/Corvel/version", content)
    assert info.skinVersion() == version

@pytest.mark.parametrize("content,date", [
    ("202503051230\nmore\n", "05.03.2025"),
    ("20251305\n", "No Info"),
    ("20250230", "No Info"),
    ("", "No Info"),
    (b"2025\xff305\n", "No Info"),
    (None, "No info"),
])
def test_build_date(info, host, content, date):
    if content is not None:
        host.root.write("/etc/timestamp", content)
    assert info.getBuildDateString() == date

def test_build_date_of_an_unreadable_timestamp(info, host):
    host.root.mkdir("/etc/timestamp")
    assert info.getBuildDateString() == "No Info"

@pytest.fixture
def zone():
    saved = os.environ.get("TZ")

    def set_zone(tz):
        os.environ["TZ"] = tz
        time.tzset()
    yield set_zone
    if saved is None:
        os.environ.pop("TZ", None)
    else:
        os.environ["TZ"] = saved
    time.tzset()

@pytest.mark.parametrize("tz", ["UTC", "CET-1CEST,M3.5.0,M10.5.0/3", "EST+5"])
def test_install_date_is_the_local_status_change_time(info, host, zone, tz):
    zone(tz)
    path = host.root.write("/usr/share/meta", "")
    shown = info.getImageinstallDate()
    assert shown == time.ctime(os.stat(path).st_ctime)
    assert re.fullmatch(r"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4}", shown)

def test_install_date_without_the_file(info):
    assert info.getImageinstallDate() == "No Info"

@pytest.mark.parametrize("content,uptime", [
    ("59.12 102.5\n", " 0h:00m"),
    ("3725.99 1.0\n", " 1h:02m"),
    ("36000.00 5\n", "10h:00m"),
    ("86400.00 5\n", "24h:00m"),
    ("90061.00 5\n", "1d  1h:01m"),
    ("1000000.00 5\n", "11d 13h:46m"),
    ("", "No Info"),
    ("up 5\n", "No Info"),
    (None, "No Info"),
])
def test_uptime(info, host, content, uptime):
    if content is not None:
        host.root.write("/proc/uptime", content)
    assert info.getUptime() == uptime

@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("size,precision,text", [
    (512, 2, "512.00 B"),
    (1023, 2, "1023.00 B"),
    (1024, 2, "1.00 KB"),
    (1536, 1, "1.5 KB"),
    (0, 2, "0.00 B"),
    (2 ** 60, 2, "1024.00 PB"),
    (1536.0, 0, "2 KB"),
    (True, 1, "1.0 B"),
])
def test_human_size(info, size, precision, text):
    assert info.get_human_size(size, precision) == text

@pytest.mark.usefixtures("user_language")
def test_human_size_default_precision(info):
    assert info.get_human_size(1024) == "1.00 KB"
    assert info.get_human_size(size=3 * 2 ** 30, precision=1) == "3.0 GB"

@pytest.mark.parametrize("size,precision,error", [
    ("1024", 1, TypeError),
    (None, 1, TypeError),
    (1024, -1, ValueError),
    (1024, 1.5, ValueError),
    (1024, "1", ValueError),
    (1024, True, ValueError),
    (2 ** 2000, 1, OverflowError),
])
def test_human_size_failures_reach_the_caller(info, size, precision, error):
    with pytest.raises(error):
        info.get_human_size(size, precision)

def test_team_page_names_the_support_addresses(info, host):
    host.translation("mark")
    info.team()
    lines = page(info).split("\n")
    assert lines[0].startswith("\u00abTarnE2 support: https://") and lines[0].endswith("\u00bb")
    assert lines[1].startswith("\u00abTarnE2 support: https://") and lines[1] != lines[0]
    assert lines[2:] == [""]
