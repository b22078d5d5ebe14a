"""The archive popup's rows: the preview in the hosted archive viewer, and extraction in the
host's console with the real tools into the other pane's folder, the archive's folder, the box's
temporary folder and its root (both under the test's root), with what the user reads afterwards:
an archive that does not fit is refused, and nothing is ever written outside the chosen folder."""
import contextlib
import os
import random
import re
import subprocess

import pytest

import hostsim
from Screens.Console import Console
from hostsim import map_path

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, RIGHT, choose, error, make, mounted, select

INSIDE = {"notes/a b.txt": "milk\n", "notes/it's.txt": "bread\n"}
WAITING = (-1, "Extracting...", "Checking the archive, please wait...", "animation", False, False)
FINISHED = (-1, "Information", "Finished", "information", False, False)
FAILED = error("The extraction failed. The console showed why.")
ROWS = {"target": "kompresija_extract_to_target_folder", "source": "kompresija_extract_to_source_folder",
        "tmp": "kompresija_extract_to_tmp_folder", "root": "kompresija_extract_to_root_folder"}


def pack(folder, name, tool):
    """An archive made with the real tool from the files of INSIDE."""
    work = os.path.join(folder, ".work-" + name)
    for rel, text in INSIDE.items():
        os.makedirs(os.path.dirname(os.path.join(work, rel)), exist_ok=True)
        with open(os.path.join(work, rel), "w") as f:
            f.write(text)
    out = os.path.join(folder, name)
    argv = {"zip": ["zip", "-q", "-r", out, "notes"], "tar": ["tar", "-czf", out, "notes"],
            "7z": ["7za", "a", "-bd", "-y", out, "notes"]}[tool]
    subprocess.run(argv, cwd=work, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", work], check=True)
    return out


@pytest.fixture
def console_runs(host):
    host.console_mode("run")


@pytest.fixture
def archives(fm, console_runs):
    base = map_path(LEFT)
    for name, tool in (("notes.zip", "zip"), ("notes.tar.gz", "tar"), ("notes.7z", "7z"), ("BACKUP.ZIP", "zip")):
        pack(base, name, tool)
    make(LEFT, files={"damaged.zip": "PK\x03\x04 not an archive", "tool_1.0_all.ipk": "!<arch>\n",
                      "old.rar": "Rar!"})
    fm["list_left"].refresh()
    return base


def leftovers(folder):
    """Unpacking folders left behind in `folder`, once their removal on a worker is over."""
    hostsim.host().join_threads("discardUnpacked")
    return [n for n in os.listdir(folder) if n.startswith(".kiv-extracting-")]


def extracted(folder):
    return {rel: open(os.path.join(folder, rel)).read() for rel in INSIDE if os.path.exists(os.path.join(folder, rel))}


def start_row(host, fm, name, row):
    """Chooses the row for the archive `name` and waits until its listing is judged."""
    opened = len(host.events("console.open"))
    select(fm, name)
    host.press("OK")
    choose(host, fm, row)
    host.join_threads("listArchive")
    return host.events("console.open")[opened:]


def run_row(host, fm, name, row):
    # the archive is listed first; a fast tool may have ended and closed the console already
    (opened,) = start_row(host, fm, name, row)
    console = opened.screen
    assert isinstance(console, Console)
    host.run_until(lambda: console not in host.stack() or console.finished)
    host.run_pending()
    # the entries move in on a worker; its outcome is posted to the main loop
    host.join_threads("placeUnpacked")
    host.run_pending()
    return console


def refreshes(host, fm):
    left, right = fm["list_left"], fm["list_right"]
    return [{left: "left", right: "right"}[e.pane] for e in host.events("outside.FileList.refresh")]


@pytest.mark.parametrize("name", ["notes.zip", "notes.tar.gz", "notes.7z", "BACKUP.ZIP"])
@pytest.mark.parametrize("where", ["target", "source", "tmp", "root"])
def test_extraction_into_each_folder_with_the_real_tools(host, fm, archives, messages, name, where):
    dest = {"target": host.root.map(RIGHT), "source": archives, "tmp": host.root.map("/tmp/"), "root": host.root.map("/")}[where]
    os.makedirs(dest, exist_ok=True)
    mark = len(host.events("outside.FileList.refresh"))
    run_row(host, fm, name, ROWS[where])
    assert extracted(dest) == INSIDE and not leftovers(dest)
    # the console closed itself; "Finished" is up over the refreshed panes
    assert host.top() is fm and messages == [WAITING, FINISHED] and fm.cacheDialog.Shown
    assert refreshes(host, fm)[mark:] == ["right", "left"]
    (opened,) = host.events("console.open")
    assert opened.title == "Extracting..." and len(opened.cmdlist) == 1
    assert opened.cmdlist[0].startswith("exec </dev/null; echo Extracting, please wait...\n")
    assert opened.kwargs["closeOnSuccess"] is True and opened.kwargs["finishedCallback"] == fm.run_after
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


@pytest.mark.parametrize("name,line", [
    ("notes.zip", "unzip -o '{a}notes.zip' -d '{u}'"),
    ("notes.tar.gz", "tar -xvf '{a}notes.tar.gz' -C '{u}'"),
    ("notes.7z", "7za x '{a}notes.7z' -o'{u}' -y"),
])
def test_plain_names_give_the_lines_byte_for_byte(host, fm, archives, name, line):
    """The tool unpacks into a new hidden folder of the chosen one."""
    run_row(host, fm, name, ROWS["target"])
    (cmd,) = host.events("console.open")[0].cmdlist
    unpacking = re.search(r"(/[^']*/\.kiv-extracting-[A-Za-z0-9]{6}/)'", cmd).group(1)
    assert unpacking == host.root.map(RIGHT) + os.path.basename(unpacking[:-1]) + "/"
    expected = "exec </dev/null; echo Extracting, please wait...\n" + line.format(a=archives, u=unpacking)
    assert cmd == expected and [e.cmd for e in host.events("console.command")] == [expected]


@pytest.mark.parametrize("tool,archive_name", [
    ("zip", "it's; $(touch owned).zip"),
    ("tar", "a'b `touch owned` c.tar"),
    ("7z", "x$(touch owned)'.7z"),
])
def test_names_that_would_break_out_of_the_quotes_stay_one_argument(host, fm, console_runs, messages, tool,
                                                                    archive_name):
    target = "/home/root/it's $(touch owned); dest/"
    os.makedirs(host.root.map(target))
    fm["list_right"].changeDir(host.root.map(target))
    pack(host.root.map(LEFT), archive_name, tool)
    fm["list_left"].refresh()
    cwd = os.getcwd()
    run_row(host, fm, archive_name, ROWS["target"])
    assert extracted(host.root.map(target)) == INSIDE and messages == [WAITING, FINISHED]
    for folder in (host.root.map("/"), host.root.map(LEFT), host.root.map(target), cwd):
        assert not os.path.exists(os.path.join(folder, "owned"))


def test_a_translated_waiting_message_with_an_apostrophe_does_not_stop_the_extraction(host, fm, archives, messages,
                                                                                      monkeypatch):
    monkeypatch.setattr(main, "_", lambda text: "L'archive s'ouvre..." if text == "Extracting, please wait..." else text)
    console = run_row(host, fm, "notes.tar.gz", ROWS["target"])
    assert extracted(host.root.map(RIGHT)) == INSIDE and messages == [WAITING, FINISHED]
    assert host.events("console.command")[0].output.startswith("L'archive s'ouvre...\n")
    assert console not in host.stack()


def test_a_failed_extraction_says_so_once_the_console_is_closed(host, fm, archives, messages):
    mark = len(host.events("outside.FileList.refresh"))
    console = run_row(host, fm, "damaged.zip", ROWS["target"])
    # the console stays with the tool's own report; the file manager's keys stay under it
    assert host.top() is console and console.errorOcurred
    assert "End-of-central-directory" in console["text"].getText()
    assert messages == [WAITING] and not fm.cacheDialog.Shown
    assert refreshes(host, fm)[mark:] == ["right", "left"]
    assert not leftovers(host.root.map(RIGHT))
    host.press("OK")
    assert host.top() is fm and messages == [WAITING, FAILED] and fm.cacheDialog.Shown
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


def test_a_destination_that_cannot_be_written_is_said_before_any_console(host, fm, archives, messages):
    gone = host.root.map("/home/root/gone/")
    os.makedirs(gone)
    fm["list_right"].changeDir(gone)
    os.rmdir(gone)
    assert start_row(host, fm, "notes.tar.gz", ROWS["target"]) == []
    assert messages == [WAITING, error("Cannot extract into the folder:\n%s\nNo such file or directory" % gone)]
    host.press("OK")
    assert fm["actions"].enabled


def secret_archive(folder, name, tool):
    """An archive whose content needs a password, made with the real tool."""
    work = os.path.join(folder, ".work-" + name)
    os.makedirs(work)
    with open(os.path.join(work, "secret.txt"), "w") as f:
        f.write("hidden\n")
    argv = {"zip": ["zip", "-q", "-P", "pass", os.path.join(folder, name), "secret.txt"],
            "7z": ["7za", "a", "-bd", "-y", "-ppass", os.path.join(folder, name), "secret.txt"]}[tool]
    subprocess.run(argv, cwd=work, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", work], check=True)


# tools that would ask a question get no keyboard: they end with an error, and the user is told
@pytest.mark.parametrize("name", ["secret.zip", "secret.7z"])
def test_a_tool_that_asks_ends_and_the_extraction_failed(host, fm, console_runs, messages, name):
    dest = host.root.map(RIGHT)
    secret_archive(host.root.map(LEFT), name, "zip" if name.endswith(".zip") else "7z")
    fm["list_left"].refresh()
    console = run_row(host, fm, name, ROWS["target"])
    assert console.finished and console.errorOcurred
    status = [e.status for e in host.events("console.command")]
    assert status == [{"secret.7z": 255}.get(name, status[0])] and status[0] != 0
    host.press("OK")
    assert messages == [WAITING, FAILED]
    assert not os.path.exists(os.path.join(dest, "secret.txt")) and not leftovers(dest)


def test_leaving_a_running_extraction_says_it_failed(host, fm, archives, messages):
    dest = host.root.map(RIGHT)
    host.tools.script("unrar", [{"match": "^x ", "create": ["{3}half.txt"], "sleep_ms": 30000}])
    (opened,) = start_row(host, fm, "old.rar", ROWS["target"])
    console = opened.screen
    host.run_until(lambda: any(c.get("argv", [""])[0] == "x" for c in host.commands() if c.get("tool") == "unrar"),
                   timeout=30)
    mark = len(host.events("outside.FileList.refresh"))
    host.press("EXIT")
    host.run_pending()
    assert console not in host.stack() and host.top() is fm
    assert messages == [WAITING, FAILED] and fm.cacheDialog.Shown
    assert not leftovers(dest) and os.listdir(dest) == ["r.txt"]
    assert refreshes(host, fm)[mark:] == ["right", "left"]
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


def test_rar_goes_to_unrar(host, fm, archives, messages):
    dest = host.root.map(RIGHT)
    host.tools.script("unrar", [{"match": "^x ", "stdout": "Extracting from old.rar\nAll OK\n",
                                 "create": ["{3}from-rar.txt"]}])
    run_row(host, fm, "old.rar", ROWS["target"])
    (listing, extraction) = [c["argv"] for c in host.commands() if c.get("tool") == "unrar"]
    assert listing == ["l", archives + "old.rar"]
    assert extraction[:2] == ["x", archives + "old.rar"] and extraction[3] == "-o+"
    assert extraction[2].startswith(dest + ".kiv-extracting-")
    assert os.path.exists(dest + "from-rar.txt") and messages == [WAITING, FINISHED] and not leftovers(dest)


@pytest.mark.parametrize("name", ["tool_1.0_all.ipk", "x.txt", "README"])
def test_packages_and_other_files_start_nothing(host, fm, archives, messages, name):
    mark = len(host.events("outside.FileList.refresh"))
    fm.extract(archives + name, host.root.map(RIGHT))
    assert host.top() is fm and not host.events("console.open") and messages == []
    assert refreshes(host, fm)[mark:] == []


def test_a_console_that_cannot_open_is_logged(host, fm, archives, monkeypatch, capsys, messages):
    monkeypatch.delattr(main, "Console")            # an image without the host's console
    fm.extract(archives + "notes.zip", host.root.map(RIGHT))
    host.join_threads("listArchive")
    assert "FileManagerKIV - KIVmain.extract: " in capsys.readouterr().out
    assert host.top() is fm and messages == [WAITING] and not fm.cacheDialog.Shown
    assert fm["actions"].enabled and not leftovers(host.root.map(RIGHT))


def test_closing_the_waiting_message_cancels_the_extraction(host, fm, archives, messages):
    hold = host.root.map("/home/root/hold")
    host.tools.script("unrar", [{"match": "^l ", "wait_for": hold}])
    select(fm, "old.rar")
    host.press("OK")
    choose(host, fm, ROWS["target"])
    assert messages == [WAITING] and fm.cacheDialog.Shown
    host.press("EXIT")
    open(hold, "w").close()
    host.join_threads("listArchive")
    assert not host.events("console.open") and host.top() is fm and not fm.cacheDialog.Shown
    assert not leftovers(host.root.map(RIGHT)) and os.listdir(host.root.map(RIGHT)) == ["r.txt"]


def test_finished_without_a_console_of_its_own(host, fm, messages):
    fm.run_after()
    assert messages == [FINISHED]


def test_preview_lists_the_content_in_the_archive_viewer(host, fm, archives):
    select(fm, "notes.7z")
    host.press("OK")
    choose(host, fm, "kompresija_preview_files")
    viewer = fm.cacheDialogArchiverViewer
    assert [e.fields for e in host.events("outside.archive.start")] == [
        {"filename": archives + "notes.7z", "mode": "preview"}]
    assert viewer.Shown and sorted(viewer.names) == ["notes", "notes/a b.txt", "notes/it's.txt"]
    assert not host.events("console.open")
    host.press("EXIT")
    assert not viewer.Shown and fm["actions"].enabled


# ------------------------------------------------------------ room and links

def info(text):
    return (-1, "Information", text, "information", False, False)


EXT = {"zip": "zip", "tar": "tar", "7z": "7z"}


def build(folder, name, tool, stages):
    """An archive made with the real tool, stage after stage (a later stage adds to it), each
    stage a mapping of relative path to a text or to ("link", target)."""
    out = os.path.join(folder, name)
    for i, stage in enumerate(stages):
        work = os.path.join(folder, ".work-%s-%d" % (name, i))
        for rel, what in stage.items():
            path = os.path.join(work, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(what, tuple):
                os.symlink(what[1], path)
            else:
                with open(path, "w") as f:
                    f.write(what)
        tops = sorted({rel.split("/")[0] for rel in stage})
        argv = {"zip": ["zip", "-q", "-y", "-r", out], "7z": ["7za", "a", "-bd", "-y", "-snl", out],
                "tar": ["tar", "-rf" if i else "-cf", out]}[tool] + tops
        subprocess.run(argv, cwd=work, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", work], check=True)
    return name


def zeros(folder, name, tool, mib):
    """An archive of one file of `mib` MiB of zeros: small, and large once unpacked."""
    work = os.path.join(folder, ".work-" + name)
    os.makedirs(work)
    with open(os.path.join(work, "zeros.bin"), "wb") as f:
        f.truncate(mib << 20)
    out = os.path.join(folder, name)
    argv = {"zip": ["zip", "-q", out, "zeros.bin"], "tar": ["tar", "-caf", out, "zeros.bin"],
            "7z": ["7za", "a", "-bd", "-y", out, "zeros.bin"]}[tool]
    subprocess.run(argv, cwd=work, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", work], check=True)
    return name


@pytest.mark.parametrize("tool,name,mib,fits", [
    ("zip", "zeros.zip", 40, False),
    ("tar", "zeros.tar", 40, False),
    ("tar", "zeros.tar.gz", 40, False),
    ("7z", "zeros.7z", 40, False),
    ("zip", "zeros.zip", 8, True),
])
def test_an_archive_is_unpacked_only_when_the_folder_has_room_for_what_it_lists(host, fm, console_runs, messages,
                                                                               tool, name, mib, fits):
    dest = host.root.map(RIGHT)
    zeros(host.root.map(LEFT), name, tool, mib)
    fm["list_left"].refresh()
    with mounted(dest, size="32m"):
        if fits:
            run_row(host, fm, name, ROWS["target"])
            assert messages == [WAITING, FINISHED] and os.path.getsize(dest + "zeros.bin") == mib << 20
        else:
            assert start_row(host, fm, name, ROWS["target"]) == []
            assert messages == [WAITING, error("The archive does not fit into the folder.\n"
                                               "Needed: %d.0 MiB\nFree: 32.0 MiB" % mib)]
            assert not leftovers(dest) and os.listdir(dest) == []
        host.press("OK")
        assert fm["actions"].enabled and not leftovers(dest)


@pytest.fixture
def outside(host):
    """A folder beside the chosen one, with a file that must stay alone there."""
    folder = host.root.map("/home/root/outside/")
    os.makedirs(folder)
    with open(folder + "keep.txt", "w") as f:
        f.write("keep\n")
    return folder


@pytest.mark.parametrize("first,second", [("zip", "zip"), ("tar", "tar"), ("zip", "tar"), ("tar", "7z"), ("7z", "zip")])
def test_a_link_of_one_archive_never_carries_the_next_one_outside(host, fm, console_runs, messages, outside,
                                                                  first, second):
    dest, base = host.root.map(RIGHT), host.root.map(LEFT)
    # the user's own links: one leads outside, one to a folder beside it, one to a file
    os.makedirs(dest + "sub")
    os.symlink(outside, dest + "mine")
    os.symlink("sub", dest + "here")
    os.symlink(outside + "keep.txt", dest + "kept")
    one = build(base, "one." + EXT[first], first, [{"lnk": ("link", outside), "in": ("link", "sub"), "a.txt": "a\n"}])
    two = build(base, "two." + EXT[second], second, [{"lnk/evil.txt": "evil\n", "in/y.txt": "y\n",
                                                      "mine/m.txt": "m\n", "here/x.txt": "x\n", "kept": "over\n",
                                                      "b.txt": "b\n"}])
    fm["list_left"].refresh()

    run_row(host, fm, one, ROWS["target"])
    assert messages[-1] == info("Finished\nLinks pointing outside the folder were left out: 1")
    assert not os.path.lexists(dest + "lnk") and os.readlink(dest + "in") == "sub"
    host.press("OK")

    run_row(host, fm, two, ROWS["target"])
    assert messages[-1] == info("Finished\n"
                                "Entries left out, as the folder has a link or another kind of entry by that name: 1")
    # the archive's link that led outside is gone: its name is a folder of the archive now
    assert os.listdir(dest + "lnk") == ["evil.txt"]
    # the user's links to folders lead the entries where they point, inside or outside
    assert sorted(os.listdir(outside)) == ["keep.txt", "m.txt"] and open(outside + "keep.txt").read() == "keep\n"
    assert sorted(os.listdir(dest + "sub")) == ["x.txt", "y.txt"]
    assert {n: os.readlink(dest + n) for n in ("mine", "here", "kept", "in")} == {
        "mine": outside, "here": "sub", "kept": outside + "keep.txt", "in": "sub"}
    assert open(dest + "b.txt").read() == "b\n" and not leftovers(dest)


@pytest.mark.parametrize("tool", ["tar", "zip", "7z"])
def test_a_link_of_an_archive_never_carries_its_own_members_outside(host, fm, console_runs, messages, outside, tool):
    dest, left = host.root.map(RIGHT), host.root.map(LEFT)
    name = build(left, "both." + EXT[tool], tool,
                 [{"lnk": ("link", outside)}, {"lnk/evil.txt": "evil\n"}] if tool != "tar" else [{"lnk": ("link", outside)}])
    if tool == "tar":
        # the file alone, without a member for the folder "lnk/": for that one tar makes a folder
        # in place of the link it set aside, and whether it fails on the link afterwards depends
        # on the clock (it knows what it set aside by its change time)
        os.makedirs(left + ".work/lnk")
        with open(left + ".work/lnk/evil.txt", "w") as f:
            f.write("evil\n")
        subprocess.run(["tar", "-rf", left + name, "lnk/evil.txt"], cwd=left + ".work", check=True)
        subprocess.run(["rm", "-rf", left + ".work"], check=True)
    fm["list_left"].refresh()
    console = run_row(host, fm, name, ROWS["target"])
    if console in host.stack():
        host.press("OK")     # the console keeps a failed run's report until it is read
    assert os.listdir(outside) == ["keep.txt"]
    # every tool fails on the member it cannot put through the link: nothing of the archive stays
    assert messages[-1] == FAILED and not leftovers(dest) and os.listdir(dest) == ["r.txt"]


def test_below_a_mount_point_of_the_folder_the_entries_are_copied_in(host, fm, console_runs, messages, outside):
    dest = host.root.map(RIGHT)
    os.makedirs(dest + "disk")
    name = build(host.root.map(LEFT), "disk.tar", "tar",
                 [{"disk/file.txt": "file\n", "disk/deep/d.txt": "deep\n", "disk/l": ("link", outside),
                   "disk/in": ("link", "file.txt")}])
    fm["list_left"].refresh()
    with mounted(dest + "disk"):
        for _ in range(2):   # the second time over what the first one put there
            run_row(host, fm, name, ROWS["target"])
            assert messages[-1] == info("Finished\nLinks pointing outside the folder were left out: 1")
            host.press("OK")
            assert sorted(os.listdir(dest + "disk")) == ["deep", "file.txt", "in"]
            assert open(dest + "disk/in").read() == "file\n" and open(dest + "disk/deep/d.txt").read() == "deep\n"
            assert not leftovers(dest)
    assert os.listdir(outside) == ["keep.txt"]


# ------------------------------------------------------------ the user's layout, room, leftovers

STOPPED = error("The extraction was stopped: the disk it unpacked to ran low on room. The folder is as it was.")


def blob(size, seed):
    """Bytes that no archive shrinks, the same for the same seed."""
    return random.Random(seed).randbytes(size)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def archive_of(folder, name, tool, files):
    """An archive made with the real tool from {relative path: bytes}."""
    work = os.path.join(folder, ".work-" + name)
    for rel, data in files.items():
        write(os.path.join(work, rel), data)
    out = os.path.join(folder, name)
    tops = sorted({rel.split("/")[0] for rel in files})
    argv = {"zip": ["zip", "-q", "-r", out], "tar": ["tar", "-caf", out],
            "7z": ["7za", "a", "-bd", "-y", out]}[tool] + tops
    subprocess.run(argv, cwd=work, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", work], check=True)
    return name


@pytest.fixture
def logged_tar(host, monkeypatch):
    """The real tar behind a wrapper that notes each run's first argument."""
    bin_dir, log = host.root.map("/home/root/.bin/"), host.root.map("/home/root/tar.log")
    os.makedirs(bin_dir)
    real = subprocess.run(["sh", "-c", "command -v tar"], capture_output=True, text=True, check=True).stdout.strip()
    with open(bin_dir + "tar", "w") as f:
        f.write('#!/bin/sh\necho "$1" >> "%s"\nexec %s "$@"\n' % (log, real))
    os.chmod(bin_dir + "tar", 0o755)
    monkeypatch.setenv("PATH", bin_dir + ":" + os.environ["PATH"])
    return lambda: open(log).read().split() if os.path.exists(log) else []


@pytest.fixture
def box_tar(host, monkeypatch):
    """busybox's tar in tar's place, as the box has it."""
    busybox = subprocess.run(["sh", "-c", "command -v busybox"], capture_output=True, text=True).stdout.strip()
    bin_dir = host.root.map("/home/root/.box-bin/")
    os.makedirs(bin_dir)
    with open(bin_dir + "tar", "w") as f:
        f.write('#!/bin/sh\nexec %s tar "$@"\n' % busybox)
    os.chmod(bin_dir + "tar", 0o755)
    def use():
        if not busybox:
            pytest.skip("no busybox here")
        monkeypatch.setenv("PATH", bin_dir + ":" + os.environ["PATH"])
    return use


@pytest.mark.parametrize("kind", ["tar", "tar.xz", "busybox tar", "zip", "7z"])
def test_picons_and_keys_land_where_the_users_links_lead(host, fm, console_runs, messages, box_tar, kind):
    """A 5 MiB picon set for a 2 MiB flash whose picon folder links to a big disk."""
    boxed = kind.startswith("busybox")
    if boxed:
        kind = kind.split()[1]
    tool = kind.split(".")[0]
    flash, disk = host.root.map(RIGHT), host.root.map("/media/hdd/")
    os.makedirs(disk, exist_ok=True)
    pngs = {"usr/share/enigma2/picon/p%d.png" % i: blob(1 << 20, i) for i in range(5)}
    name = archive_of(host.root.map(LEFT), "picons." + kind, tool,
                      dict(pngs, **{"usr/keys/SoftCam.Key": b"keys\n"}))
    fm["list_left"].refresh()
    if boxed:
        box_tar()
    with contextlib.ExitStack() as mounts:
        mounts.enter_context(mounted(flash, size="2m"))
        mounts.enter_context(mounted(disk, size="16m"))
        os.makedirs(disk + "picon")
        os.makedirs(flash + "usr/share/enigma2")
        os.makedirs(flash + "etc/keys")
        os.symlink(disk + "picon", flash + "usr/share/enigma2/picon")
        os.symlink("../etc/keys", flash + "usr/keys")
        run_row(host, fm, name, ROWS["target"])
        assert messages[-1] == FINISHED
        assert sorted(os.listdir(disk + "picon")) == ["p%d.png" % i for i in range(5)]
        assert open(disk + "picon/p4.png", "rb").read() == pngs["usr/share/enigma2/picon/p4.png"]
        assert open(flash + "etc/keys/SoftCam.Key").read() == "keys\n"
        assert os.readlink(flash + "usr/keys") == "../etc/keys"
        assert os.readlink(flash + "usr/share/enigma2/picon") == disk + "picon"
        assert not leftovers(flash) and not leftovers(disk + "picon")


def test_an_update_over_the_files_it_replaces_fits_a_nearly_full_flash(host, fm, console_runs, messages):
    flash = host.root.map(RIGHT)
    new = {"plugin/part%d.so" % i: blob(1020 << 10, 10 + i) for i in range(3)}
    name = archive_of(host.root.map(LEFT), "update.zip", "zip", new)
    fm["list_left"].refresh()
    os.makedirs(host.root.map("/tmp/"), exist_ok=True)
    with mounted(flash, size="4m"):
        for i in range(3):
            write(flash + "plugin/part%d.so" % i, blob(1 << 20, i))
        run_row(host, fm, name, ROWS["target"])
        assert messages[-1] == FINISHED
        assert {rel: open(flash + rel, "rb").read() for rel in new} == new
        assert not leftovers(flash) and not leftovers(host.root.map("/tmp/"))


def test_a_file_below_a_mount_point_is_kept_when_its_replacement_finds_no_room(host, fm, console_runs, messages,
                                                                               logged_tar):
    """A compressed tar's listing samples its first members only: the placement meets the full
    disk, and the old version stays whole."""
    dest = host.root.map(RIGHT)
    os.makedirs(dest + "disk")
    fill = {"a-fill/f%03d" % i: b"f\n" for i in range(main_sampled())}
    name = archive_of(host.root.map(LEFT), "big.tar.gz", "tar", dict(
        fill, **{"disk/big.bin": blob(1400 << 10, 1), "disk/small.txt": b"small\n", "top.txt": b"top\n"}))
    fm["list_left"].refresh()
    with mounted(dest + "disk", size="2m"):
        write(dest + "disk/big.bin", blob(1400 << 10, 2))
        made = len(logged_tar())
        run_row(host, fm, name, ROWS["target"])
        assert messages[-1] == error("The extraction is incomplete.\n"
                                     "Entries that could not be placed, kept as the folder had them: 1\ndisk/big.bin")
        assert open(dest + "disk/big.bin", "rb").read() == blob(1400 << 10, 2)
        assert open(dest + "disk/small.txt").read() == "small\n" and open(dest + "top.txt").read() == "top\n"
        assert sorted(os.listdir(dest + "disk")) == ["big.bin", "small.txt"] and not leftovers(dest)
    assert logged_tar()[made:] == ["-tvf", "-xvf"]


def main_sampled():
    """How many members of a compressed tar are listed before its console."""
    return 200


@pytest.mark.parametrize("name", ["zeros.tar", "zeros.tar.xz"])
def test_a_listing_that_cannot_be_trusted_is_not_the_only_guard(host, fm, console_runs, messages, logged_tar, name):
    """Owners and groups with blanks; in the compressed tar the large member comes after those
    that the listing samples."""
    dest = host.root.map(RIGHT)
    work = host.root.map("/home/root/.work/")
    os.makedirs(work + "a-fill")
    tops = ["zeros.bin"]
    if name.endswith(".xz"):
        for i in range(main_sampled()):
            open(work + "a-fill/f%03d" % i, "w").close()
        tops.insert(0, "a-fill")
    with open(work + "zeros.bin", "wb") as f:
        f.truncate(40 << 20)
    subprocess.run(["tar", "-caf", host.root.map(LEFT) + name, "--owner=a b", "--group=c d"] + tops,
                   cwd=work, check=True)
    fm["list_left"].refresh()
    made = len(logged_tar())
    with mounted(dest, size="32m"):
        if name.endswith(".xz"):
            console = run_row(host, fm, name, ROWS["target"])
            if console in host.stack():
                host.press("OK")   # a tool that met the full disk first keeps its report open
            assert messages[-1] in (STOPPED, FAILED) and logged_tar()[made:] == ["-tvf", "-xvf"]
        else:
            assert start_row(host, fm, name, ROWS["target"]) == []
            assert messages[-1] == error("The archive does not fit into the folder.\nNeeded: 40.0 MiB\nFree: 32.0 MiB")
        assert not leftovers(dest) and os.listdir(dest) == []


def test_leftovers_of_an_interrupted_extraction_go(host, fm, archives, messages):
    dest, elsewhere = host.root.map(RIGHT), host.root.map("/home/root/elsewhere/")
    for folder in (dest, elsewhere):
        write(folder + ".kiv-extracting-a1b2c3/deep/half.bin", b"half")
    write(dest + ".kiv-extracting-mine", b"a file of the user, by that name")
    # the record that the interrupted run left: the file manager's next start clears it
    write(host.root.map("/etc/enigma2/.kiv-unpacking"), (elsewhere + ".kiv-extracting-a1b2c3\0").encode())
    fm.layoutFinished()
    host.join_threads("discardLeftovers")
    assert os.listdir(elsewhere) == []
    # the next extraction into a folder clears what is left there
    run_row(host, fm, "notes.zip", ROWS["target"])
    assert messages[-1] == FINISHED and extracted(dest) == INSIDE
    assert sorted(os.listdir(dest)) == [".kiv-extracting-mine", "notes", "r.txt"]


def test_extracting_to_the_target_without_a_folder_says_so(host, fm, archives, messages):
    fm["list_right"].changeDir(None)
    start_row(host, fm, "notes.zip", ROWS["target"])
    assert messages == [error("The other pane shows the list of devices. Open a folder there to extract into it.")]
    assert not host.events("console.open")
