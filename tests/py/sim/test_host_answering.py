"""The host's answering screens, the player shell, navigation, box identity and fake tools."""
import os
import subprocess

import pytest

from Screens.Console import Console
from Screens.InfoBar import MoviePlayer
from Screens.MessageBox import MessageBox
from Screens.VirtualKeyBoard import VirtualKeyBoard


@pytest.mark.parametrize("kwargs,keys,answer", [
    ({}, ["OK"], True),
    ({"default": False}, ["OK"], False),
    ({}, ["DOWN", "OK"], False),
    ({}, ["RIGHT", "LEFT", "OK"], True),
    ({}, ["EXIT"], False),
    ({"type": MessageBox.TYPE_INFO}, ["OK"], True),
    ({"type": MessageBox.TYPE_ERROR}, ["EXIT"], False),
    ({"type": MessageBox.TYPE_INFO, "close_on_any_key": True}, ["RED"], True),
])
def test_message_box_answers(host, kwargs, keys, answer):
    got = []
    box = host.open_with_callback(got.append, MessageBox, "Really?", **kwargs)
    assert box.text == "Really?" and box.type == kwargs.get("type", MessageBox.TYPE_YESNO)
    for k in keys:
        host.press(k)
    assert got == [answer]


@pytest.mark.parametrize("kwargs,after_ms,answer", [
    ({"timeout": 3}, 3000, True),
    ({"timeout": 2, "default": False}, 2000, False),
])
def test_message_box_timeout(host, kwargs, after_ms, answer):
    got = []
    host.open_with_callback(got.append, MessageBox, "t", **kwargs)
    host.advance(after_ms - 1)
    assert got == []
    host.advance(1)
    assert got == [answer]


def test_message_box_title_and_scripted_answer(host):
    got = []
    host.script(MessageBox, False)
    box = host.session.openWithCallback(got.append, MessageBox, "q", title="Asked")
    assert box.getTitle() == "Asked"
    box.setTitle("Renamed")
    assert box.getTitle() == "Renamed" and got == []
    host.run_pending()
    assert got == [False]


@pytest.mark.parametrize("how,answer", [("GREEN", "start"), ("EXIT", None), ("RED", None), ("answer", "typed")])
def test_virtual_keyboard(host, how, answer):
    got = []
    host.open_with_callback(got.append, VirtualKeyBoard, title="Name", text="start")
    if how == "answer":
        host.answer("typed", VirtualKeyBoard)
    else:
        host.press(how)
    assert got == [answer]


def test_console_records_lines_and_closes_on_success(host):
    host.console.script("fail", 1, "bad\n")
    done = []
    host.open(Console, title="Run", cmdlist=["echo a", "echo b"], finishedCallback=lambda: done.append(1),
              closeOnSuccess=True)
    assert [e.cmd for e in host.events("console.command")] == ["echo a", "echo b"]
    assert done == [1] and host.stack() == [host.session.infobar]
    c = host.open(Console, title="Run", cmdlist=["fail now"], closeOnSuccess=True)
    assert c.finished and host.top() is c and "bad" in c["text"].getText()
    (opened,) = [e for e in host.events("console.open") if e.cmdlist == ["fail now"]]
    assert opened.kwargs["closeOnSuccess"] is True
    host.press("OK")
    assert host.top() is host.session.infobar


def test_movie_player_plays_and_restores_the_service(host):
    from enigma import eServiceReference
    nav = host.session.nav
    live = nav.getCurrentlyPlayingServiceReference()
    assert live.toString().startswith("1:0:19:2B66:3F3:1:C00000:0:0:0:")
    assert live.getName() == "Stand-in TV"
    ref = eServiceReference("4097:0:0:0:0:0:0:0:0:0:/media/hdd/song.mp3")
    assert ref.getPath() == "/media/hdd/song.mp3"
    p = host.open(MoviePlayer, ref)
    assert nav.getCurrentlyPlayingServiceReference() is ref and p.skinName == "MoviePlayer"
    host.send("movieList")
    assert host.events("movieplayer.showMovies")
    host.send("leavePlayer")
    plays = [e.path for e in host.events("nav.play")]
    assert plays == ["/media/hdd/song.mp3", ""]
    assert nav.getCurrentlyPlayingServiceReference().toString() == live.toString()


def test_box_identity_and_video_switch(host):
    import boxbranding
    from Components.AVSwitch import AVSwitch
    from enigma import eAVSwitch
    assert (boxbranding.getBoxType(), boxbranding.getImageVersion()) == ("korvan4k", "6.5")
    host.branding["getImageVersion"] = "7.1"
    assert boxbranding.getImageVersion() == "7.1"
    assert AVSwitch().getFramebufferScale() == (17280, 17280)     # 16:9 output, 1920x1080
    host.av["output_aspect"] = (4, 3)
    eAVSwitch.getInstance().setAspectRatio(2)
    assert AVSwitch().getFramebufferScale() == (4320, 5760) and AVSwitch().getAspectRatioSetting() == 2
    assert [e.value for e in host.events("av.aspect")] == [2]
    with pytest.raises(TypeError):
        eAVSwitch.getInstance().setAspectRatio("3")     # an int only, as SWIG's
    host.reset()
    assert boxbranding.getImageVersion() == "6.5" and AVSwitch().getOutputAspect() == (16, 9)


def test_the_aspect_ratio_method_is_the_common_familys_alone(host):
    """The receiver's family's AVSwitch class has no setAspectRatio; the common family's hands the
    number to the C++ switch. A reset plays the receiver's again."""
    from Components.AVSwitch import AVSwitch
    assert not hasattr(AVSwitch(), "setAspectRatio")
    host.av_family("common")
    AVSwitch().setAspectRatio(5)
    assert host.av["aspect"] == 5 and [e.value for e in host.events("av.aspect")] == [5]
    host.reset()
    assert not hasattr(AVSwitch(), "setAspectRatio") and host.av["aspect"] == 0


def test_fake_opkg_records_and_follows_its_script(host):
    host.tools.script("opkg", [{"match": "^list-installed", "stdout": "pkg - 1.0\n"},
                               {"match": "^install", "stderr": "locked\n", "exit": 3,
                                "create": [host.root.map("/tmp/made")]}])
    run = lambda *a: subprocess.run(["opkg", *a], capture_output=True, text=True)
    r1, r2, r3 = run("list-installed", "pkg"), run("install", "x y"), run("update")
    assert (r1.returncode, r1.stdout) == (0, "pkg - 1.0\n")
    assert (r2.returncode, r2.stderr) == (3, "locked\n") and host.root.exists("/tmp/made")
    assert (r3.returncode, r3.stdout) == (0, "")
    assert [c["argv"] for c in host.commands()] == [["list-installed", "pkg"], ["install", "x y"], ["update"]]
    assert all(c["tool"] == "opkg" and c["cwd"] == os.getcwd() for c in host.commands())


def test_names_the_file_manager_binds_at_load():
    import enigma
    from Plugins.SystemPlugins.NetworkBrowser.MountEdit import AutoMountEdit
    from Components.ScrollLabel import ScrollLabel
    for name in ("eTimer", "getDesktop", "ePoint", "ePicLoad", "eSize", "eServiceReference"):
        assert hasattr(enigma, name)
    assert AutoMountEdit and ScrollLabel


def test_picture_decoder(host, tmp_path):
    import enigma
    import hostsim
    p = hostsim.write_png(str(tmp_path / "d.png"), 5, 6)
    dec = enigma.ePicLoad()
    got = []
    dec.PictureData.get().append(got.append)
    with pytest.raises(TypeError):
        dec.setPara((1, 2))
    dec.setPara((1920, 1080, 1, 1, False, 1, "#ff000000"))
    assert dec.startDecode(str(tmp_path / "none.png")) == 1
    assert dec.startDecode(p) == 0 and got == []
    host.run_pending()
    # as the receiver's decoder: a pixmap of the set-up's size, the picture in it scaled to meet
    # its edges, its shape kept and centred; an aspect of 0 fills the box
    pixmap = dec.getData().__deref__()
    assert got == [p] and pixmap.size == (1920, 1080) and pixmap.placed == (510, 0, 900, 1080)
    dec.setPara((300, 200, 0, 0, False, 1, "#ff000000"))
    dec.startDecode(p)
    host.run_pending()
    assert dec.getData().__deref__().placed == (0, 0, 300, 200)
    del got[:]
    gone = enigma.ePicLoad()
    gone.PictureData.get().append(lambda path: got.append("dropped"))
    gone.startDecode(p)
    del gone
    host.run_pending()
    assert got == []
