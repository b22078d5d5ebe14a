"""INFO and the "Properties" row, the file-information rows, opening any file as text with the
question before a large one, and the size text of that question."""
import os

import pytest

from hostsim import map_path
from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, answer, choose, from_menu, make, popup_rows, select, select_entry

FILES = ["Film.MKV", "song.mp3", "photo.PNG", "notes.txt", "README", "archive.tar.gz"]
POPUP = [("Regular File/Folder Info", "get_regular_file_info"), ("Metadata Info", "get_metadata_file_info")]
LIMIT = 20971520


@pytest.fixture
def files(fm):
    make(LEFT, files=FILES)
    make(LEFT + "v1.2/", files=["README"])
    fm["list_left"].refresh()
    return map_path(LEFT)


def file_info_starts(host):
    return [e.fields for e in host.events("outside.FileInfo.start")]


def opened(host):
    return [(e.cls, e.args) for e in host.events("screen.open")][1:]


# ------------------------------------------------------------ properties

@pytest.mark.parametrize("name,extension", [
    ("notes.txt", "txt"),
    ("archive.tar.gz", "gz"),
])
def test_info_on_other_files_opens_the_file_information_at_once(host, fm, files, name, extension):
    select(fm, name)
    host.press("INFO")
    assert file_info_starts(host) == [{"filename": files + name, "useWebInfo": True, "extension": extension}]
    assert (fm.filename_to_get_info, fm.extension) == (files + name, extension)
    assert fm.cacheDialogFileInfo.Shown and not fm["actions"].enabled
    host.press("OK")                                        # the dialog's own map closes it
    assert not fm.cacheDialogFileInfo.Shown and fm["actions"].enabled


def test_info_on_a_folder_drops_its_trailing_slash(host, fm, files):
    select(fm, "a_folder/")
    host.press("INFO")
    assert file_info_starts(host) == [{"filename": files + "a_folder", "useWebInfo": True, "extension": ""}]


def test_a_dot_in_a_folder_name_makes_the_extension_of_a_dotless_file(host, fm, files):
    fm["list_left"].changeDir(files + "v1.2/")
    select(fm, "README")
    host.press("INFO")
    assert file_info_starts(host)[0]["extension"] == "2/readme"


def test_a_path_without_any_dot_is_its_own_extension(host, fm):
    folder = "/tmp/kiv-no-dot-%d/" % os.getpid()
    os.makedirs(folder, exist_ok=True)
    try:
        open(folder + "README", "w").close()
        fm["list_left"].changeDir(folder)
        select(fm, "README")
        host.press("INFO")
        assert fm.extension == folder + "readme"
    finally:
        os.remove(folder + "README")
        os.rmdir(folder)


@pytest.mark.parametrize("name,shown", [
    ("Film.MKV", "cacheDialogPopUP"),
    ("song.mp3", "cacheDialogPopUP"),
    ("notes.txt", "cacheDialogFileInfo"),
    ("a_folder/", "cacheDialogFileInfo"),
])
def test_one_press_of_info_opens_one_dialog(host, fm, files, name, shown):
    select(fm, name)
    host.press("INFO")
    assert len(file_info_starts(host) + host.events("outside.popup.start")) == 1
    assert getattr(fm, shown).Shown and not fm["actions"].enabled


@pytest.mark.parametrize("name", ["Film.MKV", "song.mp3", "photo.PNG"])
def test_films_music_and_pictures_offer_two_kinds_of_information(host, fm, files, name):
    select(fm, name)
    from_menu(host, fm, "properties")
    assert popup_rows(fm) == POPUP
    start = host.events("outside.popup.start")[-1].fields
    assert {k: start[k] for k in ("rows", "height", "width", "pos_left", "pos_top", "width_offset")} == {
        "rows": 2, "height": 70, "width": "auto", "pos_left": "center", "pos_top": "center", "width_offset": 200}
    assert file_info_starts(host) == []
    choose(host, fm, "get_regular_file_info")
    assert file_info_starts(host) == [{"filename": files + name, "useWebInfo": True,
                                       "extension": name.rsplit(".", 1)[1].lower()}]


@pytest.mark.parametrize("where", ["device list", "no name"])
def test_info_does_nothing_on_the_device_list_or_without_a_selection(host, fm, files, monkeypatch, where):
    pane = fm["list_left"]
    if where == "device list":
        pane.changeDir(None)
        select_entry(pane, "dodaj_novi_izvor")
    else:
        monkeypatch.setattr(pane, "getFilename", lambda: None)
    host.press("INFO")
    assert file_info_starts(host) == [] and not host.events("outside.popup.start")
    assert not hasattr(fm, "filename_to_get_info")


def test_metadata_opens_the_media_information_when_the_program_is_there(host, fm, files):
    os.makedirs(host.root.map("/usr/bin"), exist_ok=True)
    os.symlink("/usr/bin/mediainfo", host.root.map("/usr/bin/mediainfo"))
    select(fm, "song.mp3")
    host.press("INFO")
    choose(host, fm, "get_metadata_file_info")
    assert opened(host) == [(main.KIVMediaInfo, (files + "song.mp3",))]
    host.join_threads("dajInfo")
    host.answer(None, main.KIVMediaInfo)


def test_metadata_without_the_program_asks_to_install_it(host, fm, files, messages):
    select(fm, "Film.MKV")
    host.press("INFO")
    choose(host, fm, "get_metadata_file_info")
    assert messages == [(-1, "Information", "It seems you do not have MediaInfo library installed. Proceed with install?",
                         "question", False, True)]
    assert fm.popup_response1 == "install_mediainfo" and opened(host) == []
    answer(host, yes=True)
    assert [e.fields["packages"] for e in host.events("outside.packinstall.__installRST__")] == [["mediainfo"]]
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


# ------------------------------------------------------------ open as text

def sized(fm, name, size):
    with open(map_path(LEFT) + name, "wb") as f:
        f.truncate(size)
    fm["list_left"].refresh()
    select(fm, name)


def test_a_file_of_exactly_the_limit_opens_at_once(host, fm, messages):
    sized(fm, "big.log", LIMIT)
    from_menu(host, fm, "open_as_text")
    assert messages == []
    assert [(e.cls, e.args) for e in host.events("screen.open")][-1] == (main.KIVPreviewTextFile, (host.root.map(LEFT) + "big.log",))
    host.answer(None, main.KIVPreviewTextFile)


@pytest.mark.usefixtures("user_language")
def test_a_larger_file_is_asked_about_and_yes_opens_the_viewer_first(host, fm, messages, monkeypatch):
    sized(fm, "big.log", LIMIT + 1)
    from_menu(host, fm, "open_as_text")
    assert messages == [(-1, "Confirm", "This file is to big: 20.0 MiB. Are you sure? Your box may be blocked for a while",
                         "error", False, True)]
    assert fm.popup_response1 == "prevelik_file" and fm.filename_to_open_as_text == host.root.map(LEFT) + "big.log"
    order = []
    stop = fm.KIVdialogStop
    monkeypatch.setattr(fm, "KIVdialogStop", lambda: (order.append(type(host.top()).__name__), stop()))
    answer(host, yes=True)
    viewer = host.top()
    assert isinstance(viewer, main.KIVPreviewTextFile) and order == ["KIVPreviewTextFile"]
    assert not fm.cacheDialog.Shown
    # the file manager's keys stay off under the viewer and come back with it
    host.press("MENU")
    assert not fm.cacheDialogPopUP.Shown and host.top() is viewer
    host.answer(None, main.KIVPreviewTextFile)
    assert host.top() is fm
    host.press("MENU")
    assert fm.cacheDialogPopUP.Shown


def test_no_to_the_large_file_opens_nothing(host, fm, messages):
    sized(fm, "big.log", LIMIT + 1)
    from_menu(host, fm, "open_as_text")
    answer(host, yes=False)
    assert host.top() is fm and not fm.cacheDialog.Shown and fm["actions"].enabled
    assert not any(e.cls is main.KIVPreviewTextFile for e in host.events("screen.open"))


def test_a_file_whose_size_cannot_be_read_opens_without_a_question(host, fm, messages):
    make(LEFT, files=["gone.txt"])
    fm["list_left"].refresh()
    select(fm, "gone.txt")
    os.remove(host.root.map(LEFT) + "gone.txt")
    from_menu(host, fm, "open_as_text")
    assert messages == []
    assert host.events("screen.open")[-1].cls is main.KIVPreviewTextFile
    host.answer(None, main.KIVPreviewTextFile)
    host.take_errors()                      # the viewer's own report of the missing file, if any


# ------------------------------------------------------------ the size text

@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("args,kwargs,text", [
    ((0,), {}, "0 B"),
    ((1023,), {}, "1,023 B"),
    ((1024,), {}, "1.0 KiB"),
    ((1024 * 1024 - 1,), {}, "1,024.0 KiB"),
    ((25 * 1024 * 1024,), {}, "25.0 MiB"),
    ((1024 ** 3,), {}, "1.0 GiB"),
    ((1024 ** 8,), {}, "1.0 YiB"),
    ((1024 ** 9,), {}, "1,024.0 YiB"),
    ((10 ** 40,), {}, "8,271,806,125,530,277.0 YiB"),
    ((3,), {"pow": 2}, "3.0 MiB"),
    ((10 ** 15,), {"b": 1000, "u": "B", "pre": ["", "K", "M", "G", "T", "P"]}, "1.0 PB"),
    ((5000,), {"pre": [""]}, "5,000 B"),
    ((True,), {}, "1 B"),
])
def test_human_size(fm, args, kwargs, text):
    assert fm.human_size(*args, **kwargs) == text


def test_human_size_refuses_what_is_no_size(fm):
    for bad, error in (({"n": 1.5}, TypeError), ({"n": 5, "b": 1}, ValueError), ({"n": 5, "pre": []}, IndexError),
                       ({"n": 5, "pow": -1}, ValueError), ({"n": 10 ** 400, "pre": [""]}, OverflowError)):
        with pytest.raises(error):
            fm.human_size(**bad)
