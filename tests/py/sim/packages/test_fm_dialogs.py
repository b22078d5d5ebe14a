"""The file manager package's hosted dialogs: popup list, file information, archive viewer."""
import subprocess

import pytest

from enigma import ePoint, eSize

from Plugins.SystemPlugins.FileManagerKIV.FileInfo import FileInfo
from Plugins.SystemPlugins.FileManagerKIV.archive import ArchiveViewer
from Plugins.SystemPlugins.FileManagerKIV.popup import KIVpopUpMenu

ROWS = [("Copy", "copy"), ("-", ""), ("Rename", "rename", "extra"), ("About", "about")]


@pytest.fixture
def popup(host):
    dlg = host.session.instantiateDialog(KIVpopUpMenu)
    yield dlg
    host.session.deleteDialog(dlg)


@pytest.mark.parametrize("call", [
    lambda d: d.start(4, ROWS, 60, 600, 150, "center", 0),
    lambda d: d.start(rows=4, text_in_rows=ROWS, height=60, width=600, pos_left=150,
                      pos_top="center", width_offset=0),
])
def test_popup_start_records_and_shows_with_the_mark_on_row_0(host, popup, call):
    assert popup.Shown is False
    call(popup)
    [ev] = host.events("outside.popup.start")
    assert ev.fields == {"rows": 4, "text_in_rows": ROWS, "height": 60, "width": 600,
                         "pos_left": 150, "pos_top": "center", "width_offset": 0}
    assert popup.Shown is True and popup.instance.isVisible()
    assert popup["menu"].rowTexts() == ["Copy", "-", "Rename", "About"]
    assert popup.response() == ("Copy", "copy", "")
    # four rows of 60 at x 150, centred vertically on the 1080 desktop
    assert (popup.instance.position(), popup.instance.size()) == (ePoint(150, 420), eSize(600, 240))


@pytest.mark.parametrize("width,width_offset,pos,expected_w,expected_pos", [
    ("auto", 250, ("center", "center"), 6 * 14 + 40 + 250, None),
    (500, 200, (10, 20), 700, (10, 20)),
])
def test_popup_width_and_position(host, popup, width, width_offset, pos, expected_w, expected_pos):
    popup.start(2, [("Local", "a"), ("Remote", "b")], 70, width, pos[0], pos[1], width_offset)
    size = popup.instance.size()
    assert (size.width(), size.height()) == (expected_w, 140)
    p = popup.instance.position()
    if expected_pos is None:
        assert (p.x(), p.y()) == ((1920 - expected_w) // 2, (1080 - 140) // 2)
    else:
        assert (p.x(), p.y()) == expected_pos


def test_popup_keys_move_the_mark_through_its_map_or_its_shown_list(host, popup):
    popup.start(4, ROWS, 60, 600, 0, 0, 0)
    popup["menu"].instance.allowNativeKeys(False)
    host.press("DOWN")                                   # map not begun, the list's own keys off
    assert popup.response()[1] == "copy"
    popup["menu"].instance.allowNativeKeys(True)
    assert host.press("DOWN") is popup["menu"].instance  # the shown native list takes it
    assert popup.response() == ("-", "", "")              # separators can be marked
    host.press("UP")
    popup["actions"].execBegin()
    assert host.press("DOWN") is popup["actions"]
    assert popup.response() == ("-", "", "")
    host.press("DOWN")
    assert popup.response() == ("Rename", "rename", "extra")
    host.press("UP"), host.press("UP"), host.press("UP")  # wraps
    assert popup.response() == ("About", "about", "")
    host.press("OK")                                     # not the popup's: the host's map takes it
    assert popup.Shown is True
    popup["actions"].execEnd()


def test_popup_restart_replaces_rows_and_stop_hides(host, popup):
    popup.start(4, ROWS, 60, 600, 0, 0, 0)
    popup.down()
    popup.start(1, [("Only", "only")], 60, 600, 0, 0, 0)
    assert popup.response() == ("Only", "only", "")
    popup.stop()
    assert popup.Shown is False and not popup.instance.isVisible()
    assert [e.kind for e in host.events("outside.popup")] == [
        "outside.popup.start", "outside.popup.start", "outside.popup.stop"]
    popup.start(0, [], 60, 600, 0, 0, 0)
    assert popup.response() == ("", "", "")


def test_file_info(host, tmp_path):
    f = tmp_path / "Film.mkv"
    f.write_bytes(b"x" * 2048)
    dlg = host.session.instantiateDialog(FileInfo)
    dlg.start(str(f), useWebInfo=True, extension="mkv")
    assert dlg.Shown and dlg.instance.isVisible()
    text = dlg["text"].getText()
    assert "Film.mkv" in text and "2.0 KB" in text and "-rw" in text
    dlg.stop()
    assert not dlg.Shown
    dlg.start(str(tmp_path / "gone"), True, "")
    assert "Error" in dlg["text"].getText()
    start = host.events("outside.FileInfo.start")[0]
    assert start.fields == {"filename": str(f), "useWebInfo": True, "extension": "mkv"}
    host.session.deleteDialog(dlg)


def _packed(tool):
    """Makes an archive with the real tool from a folder holding "a b.txt", "it's.txt" and "dir/c.txt"."""
    argv = {"zip": ["zip", "-q", "-r"], "tar": ["tar", "-czf"], "7z": ["7za", "a", "-bd", "-y"]}[tool]

    def make(path):
        src = path.parent / "src"
        (src / "dir").mkdir(parents=True)
        for rel in ("a b.txt", "it's.txt", "dir/c.txt"):
            (src / rel).write_text(rel)
        subprocess.run(argv + [str(path), "a b.txt", "it's.txt", "dir"], cwd=src, check=True,
                       stdout=subprocess.DEVNULL)
    return make


@pytest.mark.parametrize("name,make,names", [
    ("a.zip", _packed("zip"), ["a b.txt", "it's.txt", "dir/", "dir/c.txt"]),
    ("b.TAR.GZ", _packed("tar"), ["a b.txt", "it's.txt", "dir/", "dir/c.txt"]),
    ("c.7z", _packed("7z"), ["a b.txt", "dir", "dir/c.txt", "it's.txt"]),
    ("c.rar", lambda p: p.write_bytes(b"Rar!"), []),
    ("damaged.zip", lambda p: p.write_bytes(b"PK\x03\x04 not really"), []),
    ("damaged.7z", lambda p: p.write_bytes(b"7z not really"), []),
])
def test_archive_viewer_lists_the_content_with_the_real_tools(host, tmp_path, name, make, names):
    path = tmp_path / name
    make(path)
    dlg = host.session.instantiateDialog(ArchiveViewer)
    dlg.start(str(path), mode="preview")
    assert sorted(dlg.names) == sorted(names)
    text = dlg["text"].getText()
    assert all(n in text for n in names)
    assert ("No preview" in text) is (not names)
    dlg.stop()
    assert [(e.kind, e.fields) for e in host.events("outside.archive")] == [
        ("outside.archive.start", {"filename": str(path), "mode": "preview"}),
        ("outside.archive.stop", {})]
    host.session.deleteDialog(dlg)
