"""The icon file follows the desktop width, read when the module loads."""
import pytest

from fresh import run_fresh


def _question_icon_for_desktop():
    import os
    from Plugins.SystemPlugins.FileManagerKIV.KIVMessage import KIVMessage
    import hostsim
    host = hostsim.start()
    d = host.session.instantiateDialog(KIVMessage)
    d.start(-1, "Q", "?", "question", False, True)
    names = [os.path.basename(e.path) for e in host.events("pixmap.load")
             if "/images/message/" in e.path and "wait" not in e.path]
    names = [n for n in names if n not in ("grey.png", "red.png")]
    assert names == [os.environ["EXPECTED_ICON"]], names


@pytest.mark.parametrize("desktop,icon", [
    ("1920x1080", "question.png"),
    ("3840x2160", "question.png"),
    ("1280x720", "question2.png"),
    ("1919x1080", "question2.png"),
])
def test_icon_by_desktop_width(desktop, icon):
    run_fresh(_question_icon_for_desktop, {"KIV_DESKTOP": desktop, "EXPECTED_ICON": icon})
