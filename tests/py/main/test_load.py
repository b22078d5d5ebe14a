"""Module `main` at load: the names it binds, the shared INI object, the skins and the log line."""
import configparser
import math
import os
import threading

import pytest

from fresh import run_fresh

SKINS = {"KIVmain": "kivmain_1080.xml", "KIVPreviewTextFile": "kivpreviewtext_1080.xml",
         "KIVPreviewImageFile": "kivpreviewimage_1080.xml", "KIVMediaInfo": "kivmediainfo_1080.xml"}


def _load_with_desktop():
    import contextlib
    import io
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        import Plugins.SystemPlugins.FileManagerKIV.main as main
    lines = [ln for ln in out.getvalue().splitlines() if " - skin " in ln]
    assert lines == ["FileManagerKIV" + os.environ["EXPECTED_LINE"]], lines
    assert main.size_width == int(os.environ["KIV_DESKTOP"].split("x")[0])
    # the width only changes the message: every width reads the 1080 skins
    for cls, name in SKINS.items():
        skinfile = getattr(main, cls).skinfile
        assert os.path.basename(skinfile) == name
        assert os.path.basename(os.path.dirname(skinfile)) == "skin"


@pytest.mark.parametrize("desktop,line", [
    ("1920x1080", " - skin 1080p... ok"),
    ("3840x2160", " - skin 1080p... ok"),
    ("1280x720", " - skin 720p... ne bum islo"),
    ("1919x1080", " - skin je ispod 720p... ne bum islo"),
    ("1366x768", " - skin je ispod 720p... ne bum islo"),
    ("1024x576", " - skin je ispod 720p... ne bum islo"),
    ("720x576", " - skin je ispod 720p... ne bum islo"),
])
def test_log_line_per_desktop_width(desktop, line):
    run_fresh(_load_with_desktop, {"KIV_DESKTOP": desktop, "EXPECTED_LINE": line})


def _state_right_after_load():
    import Plugins.SystemPlugins.FileManagerKIV.main as main
    assert isinstance(main.config_INI, configparser.RawConfigParser)
    assert main.config_INI.sections() == []
    assert not hasattr(main, "SUBTILE_FOR_PLAYER")
    # one object for the process: values are read verbatim and keys keep their case
    main.config_INI.read_string("[Tarne2 Images]\nType = http\npass = a%b\n")
    assert main.config_INI.items("Tarne2 Images") == [("Type", "http"), ("pass", "a%b")]
    main.config_INI.read_string("[Other]\ntype = sftp\n")
    assert main.config_INI.sections() == ["Tarne2 Images", "Other"]


def test_shared_ini_is_empty_at_load_and_reads_verbatim():
    run_fresh(_state_right_after_load)


def test_bound_names_are_the_host_package_and_library_objects():
    import Plugins.SystemPlugins.FileManagerKIV as pkg
    import Plugins.SystemPlugins.FileManagerKIV.main as main
    from Plugins.SystemPlugins.FileManagerKIV import FileList, mount, settings
    from Plugins.SystemPlugins.FileManagerKIV.pack import packinstall
    from Plugins.SystemPlugins.FileManagerKIV.KIVMessage import KIVMessage
    from Components import config as config_module
    from Screens.InfoBar import MoviePlayer
    from Screens.Screen import Screen

    assert main._ is pkg._
    assert main.KIVMessage is KIVMessage
    assert main.rCloud is mount
    assert main.InstallSomething is packinstall.InstallSomething
    assert main.FileList is FileList.FileList
    assert main.EXTENSIONS_ARCHIVE is FileList.EXTENSIONS_ARCHIVE
    assert (main._PLUGIN_NAME, main._RCLONE_CONFIG) == (settings._PLUGIN_NAME, settings._RCLONE_CONFIG)
    # the configuration module comes whole; the name `config` is the tree
    assert main.config is config_module.config
    assert main.ConfigYesNo is config_module.ConfigYesNo
    assert main.Thread is threading.Thread and main.log is math.log and main.os_popen is os.popen
    assert main.S_IRUSR == 0o400 and main.S_IXOTH == 0o001
    assert main.Image.open and not hasattr(main, "chardet")   # the detector is libuchardet, in C
    assert main.KIVmain.__bases__ == (Screen,)
    assert main.TubePlayer.__bases__ == (MoviePlayer,)
    assert not hasattr(main.TubePlayer, "skinfile")


def test_skins_are_the_files_read_whole():
    import Plugins.SystemPlugins.FileManagerKIV.main as main
    for cls in SKINS:
        klass = getattr(main, cls)
        with open(klass.skinfile, encoding="utf-8") as f:
            assert klass.skin == f.read()


@pytest.mark.parametrize("output_aspect,ratio", [((16, 9), 1.0), ((4, 3), 0.75)])
def test_get_scale_is_the_frame_buffer_scale(host, output_aspect, ratio):
    # the host gives large fixed-point pairs; only their ratio means anything
    import Plugins.SystemPlugins.FileManagerKIV.main as main
    from Components.AVSwitch import AVSwitch
    host.av["output_aspect"] = output_aspect
    scale = tuple(main.getScale())
    assert scale == AVSwitch().getFramebufferScale()
    assert scale[0] / scale[1] == ratio


@pytest.mark.parametrize("cls,widgets", [
    ("KIVmain", {"list_left", "list_right", "arrow", "info", "leftPath", "rightPath", "anim"}),
    ("KIVPreviewTextFile", {"list", "key_red", "key_green", "key_yellow", "key_blue"}),
    ("KIVPreviewImageFile", {"mBackdrop", "pic_left", "pic_right", "name", "count"}),
    ("KIVMediaInfo", {"details", "key_red", "key_green", "key_yellow", "key_blue"}),
])
def test_each_skin_places_the_widgets_of_its_screen(cls, widgets):
    import xml.etree.ElementTree as ET
    import Plugins.SystemPlugins.FileManagerKIV.main as main
    screen = ET.fromstring(getattr(main, cls).skin)
    assert screen.tag == "screen"
    assert {w.get("name") for w in screen.iter("widget")} == widgets
    for w in screen.iter("widget"):
        x, y = (int(v) for v in w.get("position").split(","))
        width, height = (int(v) for v in w.get("size").split(","))
        if w.get("name") != "anim":       # parked off screen until the marquee places it
            assert 0 <= x and x + width <= 1920 and 0 <= y and y + height <= 1080, w.get("name")
        if w.get("name") in ("list_left", "list_right"):
            # the marquee lays its label over the selected row at a fixed 80-pixel pitch
            assert w.get("itemHeight") == "80" and height % 80 == 0
