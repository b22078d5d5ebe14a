"""The aspect-ratio and video-mode selectors over the chooser and the video driver's files."""
import os

import pytest

import hostsim
from Tools.KIVplayer.choose import Choose

ASPECTS = ["4:3 letterbox", "4:3 panscan", "16:9", "16:9 always", "16:10 letterbox", "16:10 panscan",
           "16:9 letterbox"]


def chooser_opened(host):
    (e,) = host.events("outside.choose.open")
    return e


def log_lines(capsys):
    return [ln for ln in capsys.readouterr().out.splitlines() if ln]


# ---------------------------------------------------------------- aspect ratio

@pytest.fixture
def aspect(kp, host):
    return kp.KIVaspectSelection(host.session)


def state(selector):
    return selector.__dict__["_%s__ExGreen_state" % type(selector).__name__]


def test_aspect_list(host, aspect):
    assert state(aspect) == aspect.STATE_HIDDEN == 0
    aspect.aspectSelection()
    e = chooser_opened(host)
    assert e.title == "Please select an aspect ratio..." and e.selection == 6
    assert e.list == [(name, str(i)) for i, name in enumerate(ASPECTS)]
    assert e.keys == ["green", ""] + [str(d) for d in range(10)]
    assert isinstance(host.top(), Choose)
    assert state(aspect) == aspect.STATE_HIDDEN


@pytest.mark.parametrize("family", ["oe-a", "common"])
@pytest.mark.parametrize("key,value", [("GREEN", 0), ("OK", 6), ("0", 2), ("4", 6)])
def test_a_choice_sets_the_aspect_and_hides(host, kp, aspect, capsys, monkeypatch, family, key, value):
    """The receiver's family's AVSwitch class has no setAspectRatio: the number reaches the A/V
    switch all the same. Where the class has it, it is the road."""
    host.av_family(family)
    through_class = []

    class Watched(kp.AVSwitch):
        if family == "common":
            def setAspectRatio(self, ratio):
                through_class.append(ratio)
                super().setAspectRatio(ratio)
    monkeypatch.setattr(kp, "AVSwitch", Watched)
    aspect.aspectSelection()
    capsys.readouterr()
    host.press(key)
    assert [e.value for e in host.events("av.aspect")] == [value] and host.av["aspect"] == value
    assert through_class == ([value] if family == "common" else [])
    assert log_lines(capsys) == ["do self.STATE_HIDDEN"] and state(aspect) == 0
    assert host.top() is host.session.infobar


def test_dismissing_keeps_the_aspect(host, aspect, capsys):
    aspect.aspectSelection()
    host.press("EXIT")
    assert host.events("av.aspect") == [] and state(aspect) == 0
    assert log_lines(capsys) == ["do self.STATE_HIDDEN"]


def test_answers_that_are_not_aspects(host, aspect, capsys):
    aspect.aspectSelected(("x", 3))
    assert state(aspect) == 0 and log_lines(capsys) == []
    aspect.aspectSelected(("nothing", ""))
    assert log_lines(capsys) == ["do self.STATE_HIDDEN"]
    aspect.aspectSelected(("next", "resolution"))       # toggles: hidden -> aspect list
    assert log_lines(capsys) == ["0", "self.STATE_HIDDEN", "do self.STATE_ASPECT"]
    assert state(aspect) == aspect.STATE_ASPECT and isinstance(host.top(), Choose)
    host.press("EXIT")


def test_toggle_cycles_hidden_aspect_resolution(host, aspect, capsys):
    aspect.ExGreen_toggleGreen()
    assert log_lines(capsys) == ["0", "self.STATE_HIDDEN", "do self.STATE_ASPECT"]
    assert state(aspect) == 1 and isinstance(host.top(), Choose)
    host.answer(None, Choose)
    capsys.readouterr()
    aspect.ExGreen_doAspect()
    host.answer(None, Choose)
    capsys.readouterr()
    aspect.__dict__["_KIVaspectSelection__ExGreen_state"] = aspect.STATE_ASPECT
    aspect.ExGreen_toggleGreen("ignored")
    # the video-mode step records its state and opens nothing of its own
    assert log_lines(capsys) == ["1", "self.STATE_ASPECT", "do self.STATE_RESOLUTION"]
    assert state(aspect) == 2 and host.top() is host.session.infobar
    aspect.ExGreen_toggleGreen()
    assert log_lines(capsys) == ["2", "self.STATE_RESOLUTION", "do self.STATE_HIDDEN"]
    assert state(aspect) == 0 and host.top() is host.session.infobar


# ---------------------------------------------------------------- video mode

@pytest.fixture
def modes(kp, host):
    hostsim.write_stb_video(videomode_preferred="pal 720p50 1080i50 1080p24\n")
    return kp.KIVresolutionSelection(host.session)


def videomode(host):
    with open(host.root.map("/proc/stb/video/videomode")) as f:
        return f.read()


def test_mode_list_from_the_preferred_modes(host, modes, capsys):
    modes.resolutionSelection()
    e = chooser_opened(host)
    assert e.title == "Please select a resolution..."
    assert e.list == [("Playing Video: 1920x1080@50.0hz", ""), ("--", ""), ("720p@50hz", "720p50"),
                      ("1080i@50hz", "1080i50"), ("1080p@24hz", "1080p24")]
    assert e.selection == 3                                  # the mode playing now
    assert e.keys == ["green", "yellow", "blue", ""] + [str(d) for d in range(10)]
    assert modes.filename == "/proc/stb/video/videomode_preferred"
    assert log_lines(capsys) == ["1080i50"]
    host.press("EXIT")


@pytest.mark.parametrize("show_all,files,filename,first", [
    (True, {}, "/proc/stb/video/videomode_choices", "480i"),
    (False, {"videomode_preferred": None}, "/proc/stb/video/videomode_edid", "720p@50hz"),
    (False, {"videomode_preferred": None, "videomode_edid": None}, "/proc/stb/video/videomode_edid", None),
])
def test_which_mode_list(host, kp, show_all, files, filename, first):
    hostsim.write_stb_video(**files)
    s = kp.KIVresolutionSelection(host.session)
    s.resolutionSelection(show_all)
    rows = chooser_opened(host).list
    assert s.filename == filename
    assert (rows[2][0] if len(rows) > 2 else None) == first
    host.press("EXIT")


@pytest.mark.parametrize("files,box,header,log", [
    ({"framerate": "23976\n"}, "korvan4k", "Playing Video: 1920x1080@23.976hz", []),
    ({"framerate": None}, "korvan4k", "Playing Video: 1920x1080@50.0hz",
     ["[KIVresolutionSelection] Error open /proc/stb/vmpeg/0/framerate !!"]),
    ({"framerate": None, "xres": "500\n", "yres": "2d0\n"}, "azboxhd", "Playing Video: 1280x720@50.0hz", []),
])
def test_header(host, kp, capsys, files, box, header, log):
    hostsim.write_stb_video(**files)
    host.branding["getBoxType"] = box
    kp.KIVresolutionSelection(host.session).resolutionSelection()
    assert chooser_opened(host).list[0] == (header, "")
    assert log_lines(capsys) == log + ["1080i50"]
    host.press("EXIT")


def test_a_mode_line_ending_in_a_blank_gives_an_empty_row(host, kp):
    hostsim.write_stb_video(videomode_preferred="720p50 1080p50 \n", videomode="2160p50\n")
    kp.KIVresolutionSelection(host.session).resolutionSelection()
    e = chooser_opened(host)
    assert e.list[-1] == ("", "") and e.selection == 0
    host.press("EXIT")


def test_choosing_a_mode_writes_it(host, modes, capsys):
    modes.resolutionSelection()
    capsys.readouterr()
    host.press("DOWN")
    host.press("OK")                                        # 1080p24
    assert videomode(host) == "1080p24"
    assert log_lines(capsys) == ["do self.STATE_HIDDEN"] and state(modes) == 0
    assert host.top() is host.session.infobar


@pytest.mark.parametrize("answer", [None, ("Playing Video: 1920x1080@50.0hz", ""), ("--", ""),
                                    ("Auto", "auto"), ("Exit", "exit"), ("Other", "576i")])
def test_answers_that_write_nothing(host, modes, capsys, answer):
    modes.resolutionSelection()
    capsys.readouterr()
    host.answer(answer, Choose)
    assert videomode(host) == "1080i50\n"
    assert log_lines(capsys) == ["do self.STATE_HIDDEN"] and state(modes) == 0


def test_an_answer_that_is_no_text_does_nothing(modes, capsys):
    modes.ResolutionSelected(("x", 7))
    assert log_lines(capsys) == [] and state(modes) == 0


@pytest.mark.parametrize("entry,text", [("xres", None), ("yres", "zz\n"), ("videomode", None), ("framerate", "")])
def test_a_driver_entry_that_cannot_be_read_opens_no_list(host, kp, capsys, entry, text):
    hostsim.write_stb_video(**{entry: text})
    kp.KIVresolutionSelection(host.session).resolutionSelection()
    assert host.events("outside.choose.open") == []
    lines = log_lines(capsys)
    assert len(lines) == 1 and "/proc/stb/" in lines[0] and entry in lines[0]


def test_a_refused_write_is_logged_and_still_hides(host, modes, capsys):
    modes.resolutionSelection()
    path = host.root.map("/proc/stb/video/videomode")
    os.remove(path)
    os.mkdir(path)                                           # the driver takes nothing now
    capsys.readouterr()
    host.press("OK")
    lines = log_lines(capsys)
    assert lines[0].startswith("[KIVresolutionSelection]") and "1080i50" in lines[0]
    assert lines[1:] == ["do self.STATE_HIDDEN"] and state(modes) == 0


def test_the_other_selectors_step(modes, capsys, host):
    modes.ExGreen_doAspect()
    assert log_lines(capsys) == ["do self.STATE_ASPECT"] and state(modes) == 1
    assert host.top() is host.session.infobar
    modes.ExGreen_doResolution()
    assert state(modes) == 2 and isinstance(host.top(), Choose)
    host.press("EXIT")
    assert state(modes) == 0
