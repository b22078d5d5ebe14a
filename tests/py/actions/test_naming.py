"""New folder, new file and rename through the on-screen keyboard."""
import os
import stat

import pytest

from Screens.VirtualKeyBoard import VirtualKeyBoard

from actions_support import LEFT, choose, error, from_menu, select, settled


def refreshed(host, mark):
    settled(host)
    return len(host.events("outside.FileList.refresh")) > mark


def keyboard(host):
    top = host.top()
    assert isinstance(top, VirtualKeyBoard)
    [opened] = [e for e in host.events("screen.open") if e.screen is top]
    assert opened.with_callback
    return opened.kwargs


def test_make_new_offers_folder_and_file(host, fm):
    from_menu(host, fm, "make_new")
    start = host.events("outside.popup.start")[-1]
    assert (start.rows, start.text_in_rows, start.height, start.width, start.pos_left, start.pos_top,
            start.width_offset) == (2, [("New folder", "make_new_folder"), ("New file", "make_new_file")],
                                    70, "auto", "center", "center", 200)


@pytest.mark.parametrize("umask,mode", [(0o022, 0o755), (0o077, 0o700)])
def test_new_folder_under_the_umask(host, fm, messages, umask, mode):
    old = os.umask(umask)
    try:
        from_menu(host, fm, "make_new")
        choose(host, fm, "make_new_folder")
        assert keyboard(host) == {"title": "Name", "text": ""}
        mark = len(host.events("outside.FileList.refresh"))
        host.answer("New one", VirtualKeyBoard)
    finally:
        os.umask(old)
    made = host.root.map(LEFT + "New one")
    assert os.path.isdir(made) and stat.S_IMODE(os.stat(made).st_mode) == mode
    assert refreshed(host, mark) and messages == []
    assert "New one/" in [row[0] for row in fm["list_left"].fileList]


def test_new_file_holds_two_newlines(host, fm, messages):
    from_menu(host, fm, "make_new")
    choose(host, fm, "make_new_file")
    assert keyboard(host) == {"title": "Name", "text": ""}
    host.answer("notes.md", VirtualKeyBoard)
    with open(host.root.map(LEFT + "notes.md"), "rb") as f:
        assert f.read() == b"\n\n"
    assert messages == []


@pytest.mark.parametrize("kind,name,text", [
    ("make_new_folder", "a_folder", "[Errno 17] File exists: '{folder}a_folder'"),
    ("make_new_file", "x.txt", "[Errno 17] File exists: '{folder}x.txt'"),
    ("make_new_file", "missing/deeper.txt", "[Errno 2] No such file or directory: '{folder}missing/deeper.txt'"),
])
def test_an_existing_name_is_kept_and_reported(host, fm, messages, kind, name, text):
    before = open(host.root.map(LEFT + "x.txt")).read()
    from_menu(host, fm, "make_new")
    choose(host, fm, kind)
    mark = len(host.events("outside.FileList.refresh"))
    host.answer(name, VirtualKeyBoard)
    assert messages == [error(text.format(folder=host.root.map(LEFT)))]
    assert open(host.root.map(LEFT + "x.txt")).read() == before
    assert refreshed(host, mark)                  # the panes are read again all the same


@pytest.mark.parametrize("kind", ["make_new_folder", "make_new_file", "rename"])
@pytest.mark.parametrize("typed", [None, ""])
def test_a_cancelled_keyboard_changes_nothing(host, fm, messages, kind, typed):
    select(fm, "x.txt")
    if kind == "rename":
        from_menu(host, fm, "rename")
    else:
        from_menu(host, fm, "make_new")
        choose(host, fm, kind)
    host.root.mark()
    mark = len(host.events("outside.FileList.refresh"))
    host.answer(typed, VirtualKeyBoard)
    assert host.root.changes() == {"created": [], "modified": [], "removed": []}
    assert not refreshed(host, mark) and messages == []


@pytest.fixture
def animations(fm, monkeypatch):
    texts = []
    monkeypatch.setattr(fm, "start_animate", texts.append)
    return texts


@pytest.mark.parametrize("row,offered,typed,renamed", [
    ("x.txt", "x.txt", "z.txt", "z.txt"),
    ("a_folder/", "a_folder", "c_folder", "c_folder"),
])
def test_rename_offers_the_bare_name_and_reselects_the_row(host, fm, animations, row, offered, typed,
                                                            renamed):
    select(fm, row)
    index = fm.ACTIVE_LIST.getSelectionIndex()
    from_menu(host, fm, "rename")
    assert keyboard(host) == {"title": "Name", "text": offered}
    assert fm.fajl_ili_folder == host.root.map(LEFT + offered) and fm.temp_name == offered
    assert fm.old_index == index
    host.answer(typed, VirtualKeyBoard)
    settled(host)
    assert os.path.exists(host.root.map(LEFT + renamed)) and not os.path.exists(host.root.map(LEFT + offered))
    # the row at the saved place is selected again, whatever stands there now
    assert fm.ACTIVE_LIST.getSelectionIndex() == index
    assert animations[-1] == fm.ACTIVE_LIST.getFilename()


def test_rename_onto_another_entry_is_refused(host, fm, messages, animations):
    select(fm, "x.txt")
    from_menu(host, fm, "rename")
    host.answer("y.bin", VirtualKeyBoard)
    assert messages == [error("[Errno 17] File exists: '{0}x.txt' -> '{0}y.bin'".format(host.root.map(LEFT)))]
    assert open(host.root.map(LEFT + "x.txt")).read() == "x" and os.path.exists(host.root.map(LEFT + "y.bin"))
    settled(host)
    assert animations                               # refresh, reselection and marquee all the same


def test_rename_to_its_own_name_is_no_clash(host, fm, messages):
    select(fm, "x.txt")
    from_menu(host, fm, "rename")
    host.answer("x.txt", VirtualKeyBoard)
    assert messages == [] and os.path.exists(host.root.map(LEFT + "x.txt"))


def test_a_name_with_a_slash_reaches_the_system_as_a_longer_path(host, fm, messages):
    select(fm, "x.txt")
    from_menu(host, fm, "rename")
    host.answer("a_folder/moved.txt", VirtualKeyBoard)
    assert os.path.exists(host.root.map(LEFT + "a_folder/moved.txt")) and messages == []


def test_rename_of_a_mount_root_names_the_mount(host, fm, messages):
    from actions_support import mounted
    path = host.root.map(LEFT + "mnt")
    os.mkdir(path)
    with mounted(path):
        fm["list_left"].refresh()
        select(fm, "mnt/")
        from_menu(host, fm, "rename")
        host.answer("other", VirtualKeyBoard)
        assert messages == [error("Not allowed on mounted folder/drive.")]


def test_a_new_file_on_a_full_disk_is_reported_and_not_left_empty(host, fm, messages):
    from actions_support import mounted
    disk = host.root.map(LEFT + "small/")
    os.mkdir(disk)
    with mounted(disk, size="8k"):
        with open(disk + "filler", "wb", buffering=0) as f:    # every block taken
            try:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
            except OSError:
                pass
        fm["list_left"].changeDir(disk)
        from_menu(host, fm, "make_new")
        choose(host, fm, "make_new_file")
        host.answer("notes.md", VirtualKeyBoard)
        assert messages == [error("[Errno 28] No space left on device: '%snotes.md'" % disk)]
        assert sorted(os.listdir(disk)) == ["filler"]
        assert "notes.md" not in [row[0] for row in fm["list_left"].fileList]
        fm["list_left"].changeDir(host.root.map(LEFT))


@pytest.mark.parametrize("typed", [".kiv-save-temporaries", ".KIV-Unpacking", "a_folder/.kiv-mark",
                                   ".kiv-extracting-Ab12Cd", ".kiv-archive-links/"])
def test_a_rename_to_a_name_of_the_file_managers_own_records_is_refused(host, fm, messages, animations, typed):
    """Such a file in the box's settings folder would be taken for a record the file manager
    wrote, at its next start."""
    select(fm, "x.txt")
    from_menu(host, fm, "rename")
    host.root.mark()
    host.answer(typed, VirtualKeyBoard)
    name = typed.rstrip("/").rsplit("/", 1)[-1]
    assert messages == [error("The entry was not renamed.\nThe file manager keeps this name for its own records:\n"
                              + name)]
    assert host.root.changes() == {"created": [], "modified": [], "removed": []}
    settled(host)
    assert animations                               # refresh, reselection and marquee all the same
