"""The archive popup's rows: the preview in the hosted archive viewer, and extraction in the
host's console with the real tools into the other pane's folder, the archive's folder, the box's
temporary folder and its root (both under the test's root), with what the user reads afterwards:
an archive that does not fit is refused, and nothing is ever written outside the chosen folder."""
import contextlib
import io
import os
import random
import re
import shutil
import signal
import subprocess
import tarfile

import pytest

import hostsim
from Screens.Console import Console
from hostsim import map_path

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, RIGHT, choose, error, make, mounted, select, settled
from waits import Gate, never_waiting_on

INSIDE = {"notes/a b.txt": "milk\n", "notes/it's.txt": "bread\n"}
WAITING = (-1, "Extracting...", "Checking the archive, please wait...", "animation", False, False)
PLACING = (-1, "Extracting...", "Placing the extracted entries, please wait...", "animation", False, False)
FINISHED = (-1, "Information", "Finished", "information", False, False)
FAILED = error("The extraction failed. The console showed why.")
# the user's own stop is no error
LEFT_EARLY = (-1, "Information", "The extraction was stopped. Nothing was extracted.", "information", False, False)
ENDED = error("The extraction was ended before it finished. Nothing was extracted.")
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
            "plain tar": ["tar", "-cf", out, "notes"],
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
    host.join_threads("watchRoom")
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
    assert host.top() is fm and messages == [WAITING, PLACING, FINISHED] and fm.cacheDialog.Shown
    settled(host)
    assert sorted(refreshes(host, fm)[mark:]) == ["left", "right"]
    (opened,) = host.events("console.open")
    assert opened.title == "Extracting..." and len(opened.cmdlist) == 1
    assert opened.cmdlist[0].startswith("exec </dev/null; echo Extracting, please wait...\n")
    assert opened.kwargs["closeOnSuccess"] is True and opened.kwargs["finishedCallback"] == fm.run_after
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


@pytest.mark.parametrize("name,line", [
    ("notes.zip", "unzip -o '{a}notes.zip' -d '{u}'"),
    # a tar's stream passes through this process, which decompresses it: the line runs the tool
    # alone, reading a pipe of ours, once it said that it holds it
    ("notes.tar.gz", "exec 3>'{feed}' 4<'{stream}'; echo >&3; exec 3>&-\ntar -xvf - -C '{u}' <&4"),
    ("notes.7z", "7za x '{a}notes.7z' -o'{u}' -y"),
])
def test_plain_names_give_the_lines_byte_for_byte(host, fm, archives, name, line):
    """The tool unpacks into a new hidden folder of the chosen one, tied to a watchdog that ends
    it when a line can be read from a pipe of this process, or when its writer is gone."""
    run_row(host, fm, name, ROWS["target"])
    (cmd,) = host.events("console.open")[0].cmdlist
    ours = re.search(r"(/[^']*/\.kiv-extracting-[A-Za-z0-9]{6}/)[^/']+/'", cmd).group(1)
    assert ours == host.root.map(RIGHT) + os.path.basename(ours[:-1]) + "/"
    pipe = r"'(/proc/%d/fd/[0-9]+)'" % os.getpid()
    watch, report = re.search("<" + pipe, cmd).group(1), re.search(r"echo \$s >" + pipe, cmd).group(1)
    feed, stream = (re.search(p + pipe, cmd).group(1) if p in cmd else None for p in ("3>", "4<"))
    unpacking = ours + cmd.split(ours, 2)[1].split("/")[0] + "/"
    expected = ("exec </dev/null; echo Extracting, please wait...\n(read -r _ <'%s'; kill -9 0) & w=$!\n" % watch +
                line.format(a=archives, u=unpacking, feed=feed, stream=stream) +
                "\ns=$?; kill -9 $w 2>/dev/null; echo $s >'%s'; exit $s" % report)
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
    assert extracted(host.root.map(target)) == INSIDE and messages == [WAITING, PLACING, FINISHED]
    for folder in (host.root.map("/"), host.root.map(LEFT), host.root.map(target), cwd):
        assert not os.path.exists(os.path.join(folder, "owned"))


def test_a_translated_waiting_message_with_an_apostrophe_does_not_stop_the_extraction(host, fm, archives, messages,
                                                                                      monkeypatch):
    monkeypatch.setattr(main, "_", lambda text: "L'archive s'ouvre..." if text == "Extracting, please wait..." else text)
    console = run_row(host, fm, "notes.tar.gz", ROWS["target"])
    assert extracted(host.root.map(RIGHT)) == INSIDE and messages == [WAITING, PLACING, FINISHED]
    assert host.events("console.command")[0].output.startswith("L'archive s'ouvre...\n")
    assert console not in host.stack()


def test_a_failed_extraction_says_so_once_the_console_is_closed(host, fm, archives, messages, capsys):
    mark = len(host.events("outside.FileList.refresh"))
    console = run_row(host, fm, "damaged.zip", ROWS["target"])
    # the console stays with the tool's own report; the file manager's keys stay under it
    assert host.top() is console and console.errorOcurred
    assert "End-of-central-directory" in console["text"].getText()
    assert messages == [WAITING] and not fm.cacheDialog.Shown
    assert not leftovers(host.root.map(RIGHT))
    host.run_pending()
    settled(host)
    assert sorted(refreshes(host, fm)[mark:]) == ["left", "right"] and unlisted(fm)
    host.press("OK")
    assert host.top() is fm and messages == [WAITING, FAILED] and fm.cacheDialog.Shown
    assert "FileManagerKIV - KIVmain.extract: outcome: The extraction failed." in capsys.readouterr().out   # an error's line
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


WARNED = (-1, "Information", "Finished\nThe tool gave warnings, as its console showed.", "information", False, False)
WINDOWS = {"picon\\1_0_1.png": b"one\n", "picon\\sub\\2.png": b"two\n", "readme.txt": b"read me\n"}


def windows_zip(path, how):
    """A zip as Windows tools write them: members named with backslashes (made on MS-DOS), or a
    plain zip behind bytes that its offsets do not count (a self-extractor's stub, padding)."""
    import zipfile
    made = io.BytesIO()
    with zipfile.ZipFile(made, "w") as z:
        for name, data in WINDOWS.items():
            entry = zipfile.ZipInfo(name if how == "backslashes" else name.replace("\\", "/"))
            entry.create_system = 0
            z.writestr(entry, data)
    with open(path, "wb") as f:
        f.write((b"MZ" + bytes(254) if how == "stub" else b"") + made.getvalue())


def files_under(folder):
    return {os.path.relpath(os.path.join(top, n), folder): open(os.path.join(top, n), "rb").read()
            for top, _, names in os.walk(folder) for n in names}


@pytest.mark.parametrize("name,how,warning", [
    ("picons.zip", "backslashes", "picons.zip appears to use backslashes as path separators"),
    ("picons.zip", "stub", "256 extra bytes at beginning or within zipfile"),
    # 7za takes the .7z names: it keeps a backslash in the name, and cannot read past a stub
    ("picons.7z", "backslashes", None),
    ("picons.7z", "stub", None),
])
def test_a_zip_made_on_windows_lands_under_its_right_names(host, fm, console_runs, messages, capsys, name, how,
                                                         warning):
    """unzip unpacks both whole and ends with 1, "warnings, processing completed"; its listing ends
    so too and refuses nothing. The host's console stays open over that status, with the warning;
    once it is closed the entries are placed and the user reads that the tool warned."""
    dest = host.root.map(RIGHT)
    windows_zip(host.root.map(LEFT) + name, how)
    fm["list_left"].refresh()
    console = run_row(host, fm, name, ROWS["target"])
    landed = {rel.replace("\\", "/"): data for rel, data in WINDOWS.items()}
    if name.endswith(".7z") and how == "stub":
        assert [e.status for e in host.events("console.command")] == [2]
        host.press("OK")
        assert messages[-1] == FAILED and not leftovers(dest) and os.listdir(dest) == ["r.txt"]
        return
    if warning:
        assert [e.status for e in host.events("console.command")] == [1]
        assert host.top() is console and console.errorOcurred and warning in console["text"].getText()
        assert messages == [WAITING]
        host.press("OK")
        host.run_pending()
        host.join_threads("placeUnpacked")
        host.run_pending()
        assert messages == [WAITING, PLACING, WARNED]
        out = capsys.readouterr().out
        assert "FileManagerKIV - KIVmain.extract - the tool warned: warning" in out and warning in out
        assert "FileManagerKIV - KIVmain.extract - outcome: Finished\nThe tool gave warnings" in out
    else:
        assert messages == [WAITING, PLACING, FINISHED]
    assert files_under(dest) == dict(landed, **{"r.txt": open(dest + "r.txt", "rb").read()})
    assert not leftovers(dest)


# Names as a zip made on Windows may hold them: a "/" beside the backslashes (which Info-ZIP then
# keeps), parts that climb or start at the root, a folder (an entry of its own, by its MS-DOS
# attributes), and a name of our own records below a folder.
NAMED = {"docs\\readme.txt": b"r\n", "docs\\sub\\b.txt": b"b\n", "mix/a\\b.txt": b"m\n",
         "..\\..\\..\\evil.txt": b"e\n", "\\abs\\x.txt": b"x\n", "sub\\.kiv-archive-links": b"ours\n", "dir\\": None}


def made_on(path, system):
    """A zip of NAMED whose every member says it was made on `system` (the high byte of its
    "version made by": 0 FAT, 11 NTFS, 14 VFAT, 3 Unix)."""
    import zipfile
    with zipfile.ZipFile(path, "w") as z:
        for name, data in NAMED.items():
            entry = zipfile.ZipInfo(name)
            entry.create_system = system
            if system == 3:
                entry.external_attr = 0o100644 << 16
            else:
                entry.external_attr = 0x10 if data is None else 0x20
            z.writestr(entry, data or b"")


@pytest.mark.parametrize("system", [0, 11, 14, 3])
@pytest.mark.parametrize("tool", ["unzip", "busybox unzip", "7za"])
def test_names_of_a_zip_made_on_windows_mean_the_same_paths_whichever_tool_unpacks_it(
        host, fm, console_runs, messages, box_tools, tool, system):
    """Info-ZIP's unzip takes the backslashes of a FAT member for separators itself (with a
    warning); busybox's unzip (the box's own), 7za, and Info-ZIP for NTFS and VFAT write each name
    whole. Either way the entries land where the names mean, below the folder, and a name of our
    own records is left out. A zip made on Unix keeps its backslashes as characters."""
    if tool.startswith("busybox"):
        box_tools("unzip")
    dest, base = host.root.map(RIGHT), host.root.map(LEFT)
    name = "named." + ("7z" if tool == "7za" else "zip")
    made_on(base + name, system)
    fm["list_left"].refresh()
    console = run_row(host, fm, name, ROWS["target"])
    if system == 3:
        assert messages[-1] == FINISHED
        assert files_under(dest) == dict({n: d or b"" for n, d in NAMED.items()}, **{"r.txt": b"x"})
    else:
        said = "Finished\nEntries left out, as their names are the file manager's own: 1\nsub/.kiv-archive-links"
        if tool == "unzip" and system == 0:
            # it warned that the zip uses backslashes: its console stays until it is read
            assert console in host.stack()
            host.press("OK")
            host.run_pending()
            host.join_threads("placeUnpacked")
            host.run_pending()
            said += "\nThe tool gave warnings, as its console showed."
        assert messages[-1] == info(said)
        assert files_under(dest) == {"r.txt": b"x", "docs/readme.txt": b"r\n", "docs/sub/b.txt": b"b\n", "mix/a/b.txt": b"m\n",
                          "evil.txt": b"e\n", "abs/x.txt": b"x\n"}
        assert os.path.isdir(dest + "dir") and os.listdir(dest + "sub") == []
    # nothing climbed out of the folder (the tool unpacks two folders below it), nor started at the root
    assert not [p for p in ("/home/root/evil.txt", "/home/evil.txt", "/abs") if os.path.lexists(host.root.map(p))]
    assert not leftovers(dest)


def crafted_zip(path, members, comment=b""):
    """A zip of {name bytes: (system, data)} whose names hold what zipfile will not write (a NUL
    byte): each is written under a stand-in name of its length, then patched in its local and
    central entries. `comment(directory_at, directory_size)` gives the zip's comment."""
    import struct
    import zipfile
    made = io.BytesIO()
    stand_ins = [bytes([ord("A") + i]) * len(name) for i, name in enumerate(members)]
    with zipfile.ZipFile(made, "w") as z:
        for stand_in, (system, data) in zip(stand_ins, members.values()):
            entry = zipfile.ZipInfo(stand_in.decode())
            entry.create_system = system
            entry.external_attr = 0x20
            z.writestr(entry, data)
    raw = made.getvalue()
    for stand_in, name in zip(stand_ins, members):
        assert raw.count(stand_in) == 2
        raw = raw.replace(stand_in, name)
    size, at = struct.unpack("<II", raw[-10:-2])
    said = comment(at, size) if callable(comment) else comment
    with open(path, "wb") as f:
        f.write(raw[:-2] + struct.pack("<H", len(said)) + said)


def end_record(entries, size, at):
    import struct
    return b"PK\5\6" + struct.pack("<HHHHIIH", 0, 0, entries, entries, size, at, 0)


# Each name holds NUL bytes, where the tools end it ("\d", "\e"), and "..\0" parts behind them,
# which the kernel would read as "..": from the tool's folder in ours, four of them lead beside
# the chosen folder. One made on FAT (Info-ZIP takes its backslashes itself), one on NTFS.
CLIMBING = {b"\\d\0" + b"\\..\0" * 4 + b"\\outside\\x": (0, b"d\n"),
            b"\\e\0" + b"\\..\0" * 4 + b"\\outside\\y": (11, b"e\n"),
            b"keys\\SoftCam.Key": (0, b"keys\n")}


@pytest.mark.parametrize("where", ["settings", "usb", "usb unpacked on another disk", "root"])
@pytest.mark.parametrize("tool", ["unzip", "busybox unzip", "7za"])
def test_a_name_holding_nul_bytes_lands_as_the_tool_wrote_it_and_nothing_outside(host, fm, console_runs, messages,
                                                                              box_tools, tool, where):
    """Every tool ends a name at its first NUL byte; the file manager reads the zip's own names so
    too, and nothing is made, moved or renamed beside the chosen folder, on whichever disk, nor
    beside the folder of another disk the tool unpacked on."""
    if tool.startswith("busybox"):
        box_tools("unzip")
    name = "crafted." + ("7z" if tool == "7za" else "zip")
    members = dict(CLIMBING)
    linked = host.root.map("/home/root/big/")
    if where.endswith("another disk"):
        # most of it lands through the user's link on the root's disk: the tool unpacks there
        os.makedirs(linked)
        members[b"big/blob"] = (0, blob(600 << 10, 1))
    crafted_zip(host.root.map(LEFT) + name, members)
    fm["list_left"].refresh()
    with contextlib.ExitStack() as stack:
        if where == "settings":
            dest = host.root.map("/etc/enigma2/")
            write(dest + "settings", b"config.osd.language=en_GB\n")
        elif where.startswith("usb"):
            dest = host.root.map("/media/usb/")
            os.makedirs(dest)
            stack.enter_context(mounted(dest, size="1m"))
            if where.endswith("another disk"):
                os.symlink(linked, dest + "big")
        else:
            dest = host.root.map("/")
        watched = {above: sorted(os.listdir(above))
                   for above in (os.path.dirname(os.path.dirname(dest)), os.path.dirname(os.path.dirname(linked)))}
        before = set(os.listdir(dest))
        if where != "root":
            fm["list_right"].changeDir(dest)
        console = run_row(host, fm, name, ROWS["root" if where == "root" else "target"])
        # Info-ZIP warned that the FAT member uses backslashes
        read_warnings(host, console)
        assert messages[-1][2].startswith("Finished")
        assert {n: open(dest + n, "rb").read() for n in ("d", "e", "keys/SoftCam.Key")} == {
            "d": b"d\n", "e": b"e\n", "keys/SoftCam.Key": b"keys\n"}
        assert set(os.listdir(dest)) - before == {"d", "e", "keys"} and not leftovers(dest)
        if where.endswith("another disk"):
            assert os.listdir(linked) == ["blob"]
        assert {above: sorted(os.listdir(above)) for above in watched} == watched


@pytest.mark.parametrize("fake", [
    lambda at, size: end_record(1, 46, 12345),   # its directory nowhere
    lambda at, size: end_record(0, 0, at),       # none, at the real one's place
], ids=["nowhere", "empty"])
@pytest.mark.parametrize("tool", ["busybox unzip", "7za"])
def test_a_zip_whose_comment_holds_an_end_record_is_read_by_its_real_one(host, fm, console_runs, messages,
                                                                         box_tools, tool, fake):
    """7za reads the zip by the record whose directory is where it says, busybox's unzip by its
    entries (Info-ZIP takes the last record and fails): the Windows names land at their paths."""
    if tool.startswith("busybox"):
        box_tools("unzip")
    name = "commented." + ("7z" if tool == "7za" else "zip")
    crafted_zip(host.root.map(LEFT) + name, {b"picon\\1_0_1.png": (0, b"one\n"), b"picon\\sub\\2.png": (11, b"two\n")},
                comment=fake)
    dest = host.root.map(RIGHT)
    fm["list_left"].refresh()
    run_row(host, fm, name, ROWS["target"])
    assert messages[-1] == FINISHED
    assert files_under(dest) == {"picon/1_0_1.png": b"one\n", "picon/sub/2.png": b"two\n", "r.txt": b"x"}
    assert not leftovers(dest)


@pytest.mark.parametrize("tool,name,warning", [
    # Info-ZIP's on its standard output, among the names it unpacks (its status says it warned)
    ("unzip", "climbs.zip", 'warning:  skipped "../" path component(s) in ../evil.txt'),
    # 7za's in a list on its standard output (its status says nothing)
    ("7za", "trailing.7z", "There are data after the end of archive"),
])
def test_every_warning_of_the_tool_is_in_the_log(host, fm, console_runs, messages, capsys, tool, name, warning):
    import zipfile
    path = host.root.map(LEFT) + name
    if tool == "unzip":
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("../evil.txt", b"e\n")
    else:
        archive_of(host.root.map(LEFT), name, "7z", {"a.txt": b"a\n"})
        with open(path, "ab") as f:
            f.write(b"bytes after the end of the archive")
    fm["list_left"].refresh()
    console = run_row(host, fm, name, ROWS["target"])
    read_warnings(host, console)
    assert messages[-1][2].startswith("Finished")
    assert "FileManagerKIV - KIVmain.extract - the tool warned: " + warning in capsys.readouterr().out


def test_a_tar_member_named_like_a_warning_is_a_name(host, fm, console_runs, messages, capsys):
    """tar's standard output lists the members it unpacks; its warnings go to its error output."""
    archive_of(host.root.map(LEFT), "notes.tar.gz", "tar", {"warning: read me.txt": b"w\n"})
    fm["list_left"].refresh()
    run_row(host, fm, "notes.tar.gz", ROWS["target"])
    assert messages[-1] == FINISHED
    assert "the tool warned" not in capsys.readouterr().out
    assert os.path.exists(host.root.map(RIGHT) + "warning: read me.txt")


@pytest.mark.parametrize("tool,status", [("unzip", 2), ("busybox unzip", 1)])
def test_a_zip_whose_entry_is_damaged_fails_whatever_unzip_ends_with(host, fm, console_runs, messages, box_tools,
                                                                     tool, status):
    """Its listing is whole; its data is not. Info-ZIP ends with 2; busybox's unzip, the box's own,
    ends with 1 on any error ("unzip: crc error"): no warning either way, and nothing lands."""
    import random
    import zipfile
    if tool.startswith("busybox"):
        box_tools("unzip")
    letters = random.Random(1)
    text = "".join(letters.choice("abcdefgh \n") for _ in range(20000)).encode()
    made = io.BytesIO()
    with zipfile.ZipFile(made, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("settings.txt", text)
    data = bytearray(made.getvalue())
    at = data.index(b"settings.txt") + len("settings.txt") + 200
    data[at:at + 5] = bytes(b ^ 0x55 for b in data[at:at + 5])
    with open(host.root.map(LEFT) + "damaged.zip", "wb") as f:
        f.write(data)
    dest = host.root.map(RIGHT)
    fm["list_left"].refresh()
    run_row(host, fm, "damaged.zip", ROWS["target"])
    assert [e.status for e in host.events("console.command")] == [status]
    host.press("OK")
    host.run_pending()
    assert messages[-1] == FAILED and not leftovers(dest) and os.listdir(dest) == ["r.txt"]


def unlisted(fm):
    """No pane lists a folder of ours: they were refreshed after it was removed."""
    return not [row[0] for pane in ("list_left", "list_right") for row in fm[pane].fileList
                if row[0].startswith(".kiv-extracting-")]


@pytest.fixture
def held_tool(tmp_path):
    """A gate for a scripted tool to wait at, opened at the end of the test: the tool runs until
    the code under test stops it, on a machine however loaded."""
    gate = Gate(tmp_path, "tool-gate")
    yield gate.path
    gate.open()


def test_leaving_a_running_extraction_says_it_was_stopped(host, fm, archives, messages, capsys, held_tool):
    dest = host.root.map(RIGHT)
    host.tools.script("unrar", [{"match": "^x ", "create": ["{3}half.txt"], "wait_for": held_tool}])
    (opened,) = start_row(host, fm, "old.rar", ROWS["target"])
    console = opened.screen
    host.run_until(lambda: any(c.get("argv", [""])[0] == "x" for c in host.commands() if c.get("tool") == "unrar"))
    mark = len(host.events("outside.FileList.refresh"))
    host.press("EXIT")
    host.run_pending()
    assert console not in host.stack() and host.top() is fm
    assert messages == [WAITING, LEFT_EARLY] and fm.cacheDialog.Shown
    # the user's own stop is a note of the log, no error
    assert "FileManagerKIV - KIVmain.extract - outcome: The extraction was stopped." in capsys.readouterr().out
    assert not leftovers(dest) and os.listdir(dest) == ["r.txt"]
    host.run_pending()
    settled(host)
    assert sorted(refreshes(host, fm)[mark:]) == ["left", "right"] and unlisted(fm)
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
    assert os.path.exists(dest + "from-rar.txt") and messages == [WAITING, PLACING, FINISHED] and not leftovers(dest)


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


def test_closing_the_waiting_message_cancels_the_extraction(host, fm, archives, messages, capsys):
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
    # no error: the user asked for it
    assert "FileManagerKIV - KIVmain.extract - not extracted, the waiting message was closed: " in capsys.readouterr().out


def test_leaving_the_file_manager_while_its_archive_is_checked_leaves_no_folder_of_ours(host, fm, archives, messages,
                                                                                        capsys):
    """The waiting message is closed, then the file manager, while the listing is held; the
    check's result is for a closed screen, and what it made goes at once, said in the log."""
    dest = host.root.map(RIGHT)
    hold = host.root.map("/home/root/hold")
    host.tools.script("unrar", [{"match": "^l ", "wait_for": hold}])
    select(fm, "old.rar")
    host.press("OK")
    choose(host, fm, ROWS["target"])
    host.press("EXIT")
    fm.close(None)
    host.run_until(lambda: fm not in host.stack())
    open(hold, "w").close()
    host.join_threads("listArchive")
    host.run_pending()
    assert not host.events("console.open")
    assert not leftovers(dest) and os.listdir(dest) == ["r.txt"]
    out = capsys.readouterr().out
    assert ("FileManagerKIV - KIVmain.extract - not extracted, the file manager was closed while its archive was "
            "checked: %sold.rar" % archives) in out
    assert "FileManagerKIV - KIVmain.extract:" not in out      # no error


def test_an_error_before_the_console_leaves_no_folder_of_ours(host, fm, archives, messages, monkeypatch, capsys):
    def broken():
        raise RuntimeError("the message would not close")
    monkeypatch.setattr(fm, "KIVdialogStop", broken)
    assert start_row(host, fm, "notes.zip", ROWS["target"]) == []
    assert not leftovers(host.root.map(RIGHT)) and os.listdir(host.root.map(RIGHT)) == ["r.txt"]
    assert "FileManagerKIV - KIVmain.extract: RuntimeError: the message would not close" in capsys.readouterr().out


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
            assert messages == [WAITING, PLACING, FINISHED] and os.path.getsize(dest + "zeros.bin") == mib << 20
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
                                "Entries left out, as the folder has a link or another kind of entry by that name: 2")
    # the archive's link that led outside is gone: its name is a folder of the archive now
    assert os.listdir(dest + "lnk") == ["evil.txt"]
    # the user's links to folders lead the entries where they point, inside or outside; the
    # earlier archive's link, on record, leads nothing anywhere
    assert sorted(os.listdir(outside)) == ["keep.txt", "m.txt"] and open(outside + "keep.txt").read() == "keep\n"
    assert sorted(os.listdir(dest + "sub")) == ["x.txt"]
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


def test_copies_onto_a_disk_below_leave_it_its_inode_reserve(host, fm, console_runs, messages):
    """Ten files for a disk of 24 inodes below the folder (16 of them kept): those it has no inode
    for stay out."""
    dest = host.root.map(RIGHT)
    os.makedirs(dest + "disk")
    # unpacked beside it: the folder gets the most bytes
    files = {"disk/f%d.txt" % i: "%d\n" % i for i in range(10)}
    name = build(host.root.map(LEFT), "many.tar", "tar", [dict(files, **{"big.txt": "b" * 100000})])
    fm["list_left"].refresh()
    with mounted(dest + "disk", inodes=24):
        run_row(host, fm, name, ROWS["target"])
        assert messages[-1][2].startswith("The extraction is incomplete.")
        assert 0 < len(os.listdir(dest + "disk")) < 10
        assert os.statvfs(dest + "disk").f_favail >= 16
        assert not leftovers(dest)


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


def command_path(name):
    """Where the shell finds the command `name` ("" where it finds none)."""
    return subprocess.run(["sh", "-c", "command -v " + name], capture_output=True, text=True).stdout.strip()


def tools_first(monkeypatch, bin_dir, scripts):
    """Writes each script of {tool: script} into `bin_dir` as that tool, and puts `bin_dir` first
    on the PATH the console's children inherit."""
    os.makedirs(bin_dir, exist_ok=True)
    for tool, script in scripts.items():
        with open(bin_dir + tool, "w") as f:
            f.write(script)
        os.chmod(bin_dir + tool, 0o755)
    monkeypatch.setenv("PATH", bin_dir + ":" + os.environ["PATH"])


@pytest.fixture
def logged_tar(host, monkeypatch):
    """The real tar behind a wrapper that notes each run's first argument."""
    log = host.root.map("/home/root/tar.log")
    tools_first(monkeypatch, host.root.map("/home/root/.bin/"),
                {"tar": '#!/bin/sh\necho "$1" >> "%s"\nexec %s "$@"\n' % (log, command_path("tar"))})
    return lambda: open(log).read().split() if os.path.exists(log) else []


@pytest.fixture
def held_listing(host, monkeypatch):
    """The real tar behind a wrapper that notes each run's first argument, and whose listing, once
    the real one has ended, waits for the test's end: a listing that would read the archive to
    its end never ends by itself, however fast it reads."""
    log, hold = host.root.map("/home/root/tar.log"), host.root.map("/home/root/tar.hold")
    real = command_path("tar")
    tools_first(monkeypatch, host.root.map("/home/root/.held-listing-bin/"), {
        "tar": '#!/bin/sh\necho "$1" >> "%s"\n[ "$1" = -tvf ] || exec %s "$@"\n%s "$@"\ns=$?\n'
               'while [ ! -e "%s" ]; do sleep 0.01; done\nexit $s\n' % (log, real, real, hold)})
    yield lambda: open(log).read().split() if os.path.exists(log) else []
    open(hold, "w").close()


@pytest.mark.parametrize("kind", ["tar", "tar.xz", "busybox tar", "busybox tar.bz2", "zip", "7z"])
def test_picons_and_keys_land_where_the_users_links_lead(host, fm, console_runs, messages, box_tools, kind):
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
        box_tools("tar", "bzip2")      # busybox's tar, and what decompresses its stream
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


@pytest.mark.parametrize("compression,stick_size,tool", [
    ("gz", "32m", "tar"), ("bz2", "32m", "tar"), ("gz", "32m", "busybox tar"), ("bz2", "32m", "busybox tar"),
    ("gz", "4m", "tar"), ("bz2", "4m", "tar")])
def test_a_bundle_whose_picons_follow_its_settings_through_a_link_is_judged_where_each_lands(
        host, fm, console_runs, messages, box_tools, compression, stick_size, tool):
    """100 settings files for a nearly full flash, then 300 picons (4.7 MiB) through the user's link
    picon -> the stick: every member the check reads first is a settings file, and the whole stream
    is more than the flash (or the box's /tmp in RAM) holds; gzip's trailer says so, bzip2 says
    nothing. The picons unpack on the stick and land there, the settings on the flash; a stick
    too small for them is the one named, before any console."""
    flash, stick, tmp = host.root.map(RIGHT), host.root.map("/media/usb/"), host.root.map("/tmp/")
    for folder in (stick, tmp):
        os.makedirs(folder, exist_ok=True)
    settings = {"bouquets/userbouquet.%03d.tv" % i: b"#NAME bouquet %d\n" % i * 350 for i in range(100)}
    picons = {"picon/p%03d.png" % i: blob(16 << 10, i) for i in range(300)}
    name = archive_of(host.root.map(LEFT), "bundle.tar." + compression, "tar", dict(settings, **picons))
    fm["list_left"].refresh()
    if tool.startswith("busybox"):
        box_tools("tar", "bzip2")
    with contextlib.ExitStack() as mounts:
        mounts.enter_context(mounted(flash, size="4m"))
        mounts.enter_context(mounted(stick, size=stick_size))
        mounts.enter_context(mounted(tmp, size="1m"))
        write(flash + "filler", bytes(1 << 20))
        os.makedirs(stick + "picon")
        os.symlink(stick + "picon", flash + "picon")
        if stick_size == "4m":
            assert start_row(host, fm, name, ROWS["target"]) == []
            assert re.fullmatch(r"The archive does not fit into the folder\.\nToo little room in: %spicon\n"
                                r"Needed: 5\.\d MiB\nFree: 4\.0 MiB" % re.escape(stick), messages[-1][2]), messages[-1]
            assert os.listdir(stick + "picon") == [] and sorted(os.listdir(flash)) == ["filler", "picon"]
        else:
            run_row(host, fm, name, ROWS["target"])
            assert messages[-1] == FINISHED
            assert {rel: open(stick + rel, "rb").read() for rel in picons} == picons
            assert {rel: open(flash + rel, "rb").read() for rel in settings} == settings
            assert os.readlink(flash + "picon") == stick + "picon"
            assert not leftovers(flash) and not leftovers(stick + "picon") and os.listdir(tmp) == []


def test_an_update_over_the_files_it_replaces_fits_a_nearly_full_flash(host, fm, console_runs, messages):
    """More than the flash has free altogether, and each new file fits beside its old version."""
    flash = host.root.map(RIGHT)
    new = {"plugin/part%d.so" % i: blob(600 << 10, 10 + i) for i in range(3)}
    name = archive_of(host.root.map(LEFT), "update.zip", "zip", new)
    fm["list_left"].refresh()
    os.makedirs(host.root.map("/tmp/"), exist_ok=True)
    with mounted(flash, size="4m"):
        for i in range(3):
            write(flash + "plugin/part%d.so" % i, blob(1 << 20, i))
        assert os.statvfs(flash).f_bavail * os.statvfs(flash).f_frsize < sum(map(len, new.values()))
        run_row(host, fm, name, ROWS["target"])
        assert messages[-1] == FINISHED
        assert {rel: open(flash + rel, "rb").read() for rel in new} == new
        assert not leftovers(flash) and not leftovers(flash + "plugin") and not leftovers(host.root.map("/tmp/"))


def test_a_single_file_larger_than_the_room_beside_its_old_version_is_refused(host, fm, console_runs, messages):
    dest = host.root.map(RIGHT)
    os.makedirs(dest + "disk")
    name = archive_of(host.root.map(LEFT), "big.tar", "tar", {"disk/big.bin": blob(1400 << 10, 1), "top.txt": b"top\n"})
    fm["list_left"].refresh()
    with mounted(dest + "disk", size="2m"):
        write(dest + "disk/big.bin", blob(1400 << 10, 2))
        free = os.statvfs(dest + "disk").f_bavail * os.statvfs(dest + "disk").f_frsize
        assert start_row(host, fm, name, ROWS["target"]) == []
        assert messages[-1] == error("The archive does not fit into the folder.\nToo little room in: %sdisk\n"
                                     "Needed: 1.4 MiB\nFree: %.1f KiB" % (dest, free / 1024))
        assert open(dest + "disk/big.bin", "rb").read() == blob(1400 << 10, 2)
        assert sorted(os.listdir(dest)) == ["disk", "r.txt"] and os.listdir(dest + "disk") == ["big.bin"]


@pytest.fixture
def held_tar(host, monkeypatch):
    """The real tar behind a wrapper whose unpacking waits while the returned file exists (its
    listing does not): what the test does meanwhile comes before the placement, however fast
    the tool."""
    hold = host.root.map("/home/root/tar.hold")
    tools_first(monkeypatch, host.root.map("/home/root/.held-bin/"), {
        "tar": '#!/bin/sh\n[ "$1" = -xvf ] && while [ -e "%s" ]; do sleep 0.01; done\nexec %s "$@"\n' % (hold, command_path("tar"))})
    return hold


def test_a_copy_that_would_leave_its_disk_without_its_reserve_keeps_the_old_file(host, fm, console_runs, messages, held_tar):
    """The room was there when the archive was judged; by the time the entries move in another
    writer has taken it. The copy is looked at before it starts: the old version stays whole."""
    dest = host.root.map(RIGHT)
    os.makedirs(dest + "disk")
    name = archive_of(host.root.map(LEFT), "new.tar", "tar",
                      {"disk/big.bin": blob(600 << 10, 1), "disk/small.txt": b"small\n", "top.bin": blob(1 << 20, 3)})
    fm["list_left"].refresh()
    with mounted(dest + "disk", size="2m"):
        write(dest + "disk/big.bin", blob(200 << 10, 2))
        open(held_tar, "w").close()
        (opened,) = start_row(host, fm, name, ROWS["target"])
        # the copy itself would still fit, but not with the few hundred KiB a disk keeps free
        free = os.statvfs(dest + "disk").f_bavail * os.statvfs(dest + "disk").f_frsize
        write(dest + "disk/other-writer", b"\0" * (free - (600 << 10) - (32 << 10)))
        os.remove(held_tar)
        finish(host, opened)
        assert messages[-1] == error("The extraction is incomplete.\n"
                                     "Entries that could not be placed, kept as the folder had them: 1\ndisk/big.bin")
        assert open(dest + "disk/big.bin", "rb").read() == blob(200 << 10, 2)
        assert open(dest + "disk/small.txt").read() == "small\n" and os.path.getsize(dest + "top.bin") == 1 << 20
        assert sorted(os.listdir(dest + "disk")) == ["big.bin", "other-writer", "small.txt"] and not leftovers(dest)


def zeros_tar(host, name):
    """A tar of a few empty files and then two of 24 and 16 MiB of zeros, owners and groups with
    blanks, compressed by the tool its extension names (".tar": none); gives the tar stream's
    length."""
    work = host.root.map("/home/root/.work/")
    os.makedirs(work + "a-fill")
    for i in range(5):
        open(work + "a-fill/f%d" % i, "w").close()
    for member, mib in (("b-first.bin", 24), ("c-then.bin", 16)):
        with open(work + member, "wb") as f:
            f.truncate(mib << 20)
    plain = work + "zeros.tar"
    subprocess.run(["tar", "-cf", plain, "--owner=a b", "--group=c d", "a-fill", "b-first.bin", "c-then.bin"],
                   cwd=work, check=True)
    length = os.path.getsize(plain)
    out = host.root.map(LEFT) + name
    compress = {"xz": ["xz", "-c", "--block-size=1MiB"], "gz": ["gzip", "-c"], "bz2": ["bzip2", "-c"],
                "tar": ["cat"]}
    with open(out, "wb") as f:
        subprocess.run(compress[name.rsplit(".", 1)[1]] + [plain], stdout=f, check=True)
    subprocess.run(["rm", "-rf", work], check=True)
    return length


def damage_the_first_member(path, at=0.3):
    """Bytes inside the first large member's compressed data changed: a tool that reads that far
    fails there and never sees the member after it; the stream's own records at its end, and a
    listing that stops at that member's header, do not see it."""
    with open(path, "r+b") as f:
        f.seek(int(os.path.getsize(path) * at))
        f.write(b"\x5a" * 64)


@pytest.mark.parametrize("name", ["zeros.tar.xz", "zeros.tar.gz", "many.tar"])
def test_a_tar_whose_records_say_it_cannot_fit_is_refused_before_its_console(host, fm, console_runs, messages,
                                                                              held_listing, name):
    """xz and gzip say the length of their stream in their own records (the gzip one is a lower
    bound), read without decompressing anything, and a tar that is not compressed is its stream;
    no tool lists it before the console. Its first members land where the stream does not fit:
    the rest are counted (they might land on another disk), up to the damage in the first large
    one, and the stream's records still say more than the folder holds."""
    dest = host.root.map(RIGHT)
    if name == "many.tar":
        archive_of(host.root.map(LEFT), name, "tar", {"f%04d.bin" % i: bytes(20 << 10) for i in range(2000)})
        length = os.path.getsize(host.root.map(LEFT) + name)
    else:
        length = zeros_tar(host, name)
        damage_the_first_member(host.root.map(LEFT) + name)
    fm["list_left"].refresh()
    made = len(held_listing())
    with mounted(dest, size="32m"):
        assert start_row(host, fm, name, ROWS["target"]) == []
        needed = length
        assert messages[-1] == error("The archive does not fit into the folder.\nNeeded: %.1f MiB\nFree: 32.0 MiB"
                                     % (needed / float(1 << 20)))
        assert held_listing()[made:] == [] and os.listdir(dest) == []


@pytest.fixture
def held_bzip2(host, monkeypatch):
    """bzip2 as tar runs it, behind a wrapper whose decompression keeps its output open once the
    real one has ended, until the returned file exists: whatever reads the archive to its end
    waits for the test. Each decompression notes its status in the returned file's ".log"."""
    hold = host.root.map("/home/root/bzip2.hold")
    tools_first(monkeypatch, host.root.map("/home/root/.bzip2-bin/"), {
        "bzip2": '#!/bin/sh\n[ "$1" = -d ] || exec %s "$@"\n%s "$@"\ns=$?\necho $s >> "%s.log"\n'
                 'while [ ! -e "%s" ]; do sleep 0.01; done\nexit $s\n' % ((command_path("bzip2"),) * 2 + (hold, hold))})
    yield hold
    open(hold, "w").close()


CUT = error("The archive is damaged or cut short: its data ends early. The folder is as it was.")
DAMAGED = error("The archive's data is damaged: the check of its compression failed. The folder is as it was.")
UNREAD = error("The archive could not be read to its end: reading its disk or share failed. The folder is as it was.")


@pytest.mark.parametrize("damaged", [False, True])
def test_a_tar_bz2_is_decompressed_once(host, fm, console_runs, messages, logged_tar, held_bzip2, capsys, damaged):
    """bzip2 keeps no record of its stream's length: the check reads the first members of the one
    decompression the tool then gets from its start, held here until the console is open. It
    unpacks the archive, or the archive is said to be damaged, and then nothing lands."""
    dest = host.root.map(RIGHT)
    name = archive_of(host.root.map(LEFT), "pack.tar.bz2", "tar",
                      {"a.txt": b"a\n", "big/b.bin": blob(9 << 20, 4), "c.txt": b"c\n"})
    if damaged:
        damage_the_first_member(host.root.map(LEFT) + name, at=0.8)
    fm["list_left"].refresh()
    made = len(logged_tar())
    (opened,) = start_row(host, fm, name, ROWS["target"])
    wait_for(lambda: logged_tar()[made:] == ["-xvf"], "the tool's own pass")
    open(held_bzip2, "w").close()
    finish(host, opened)
    close_failed(host, opened)
    # the one decompression; once the archive's end was read, the feed may end it before it says so
    ended = open(held_bzip2 + ".log").read().split() if os.path.exists(held_bzip2 + ".log") else []
    assert ended == ["2"] if damaged else ended in (["0"], [])
    if damaged:
        assert messages[-1] == CUT and not leftovers(dest) and os.listdir(dest) == ["r.txt"]
        assert "FileManagerKIV - KIVmain.extract - the decompression said: bzip2: " in capsys.readouterr().out
    else:
        assert messages[-1] == FINISHED and open(dest + "big/b.bin", "rb").read() == blob(9 << 20, 4)
        assert sorted(os.listdir(dest)) == ["a.txt", "big", "c.txt", "r.txt"]


@pytest.mark.parametrize("tool", ["tar", "busybox tar"])
@pytest.mark.parametrize("compressor", ["gzip", "bzip2", "xz"])
def test_a_decompression_killed_before_the_archives_end_is_a_cut_archive(host, fm, console_runs, messages, box_tools,
                                                                         monkeypatch, tmp_path, tool, compressor):
    """The decompression killed from outside (as the OOM killer does) halfway, past what the
    check before the console reads (a gzip is inflated here: the reader of its file, which is a
    process of its own where the archive lies on a share): the archive is said to be cut short,
    and nothing lands, whichever tar unpacks it."""
    from sleeping_share import sleeping_share
    with contextlib.ExitStack() as stack:
        folder = host.root.map(LEFT)
        if compressor == "gzip":
            folder = stack.enter_context(sleeping_share(tmp_path, folder.rstrip("/"))).disk + "/"
        dest = host.root.map(RIGHT)
        before = tree_of(dest)
        name = archive_of(folder, "ten.tar", "tar", {"m%d.bin" % i: blob(2 << 20, i) for i in range(10)})
        half = os.path.getsize(folder + name) // 2
        subprocess.run([compressor, folder + name], check=True)
        name += {"gzip": ".gz", "bzip2": ".bz2", "xz": ".xz"}[compressor]
        killed = "cat" if compressor == "gzip" else compressor
        if killed == "cat":
            half = os.path.getsize(folder + name) // 2
        if tool.startswith("busybox"):
            box_tools("tar")
        tools_first(monkeypatch, host.root.map("/home/root/.killed-bin/"), {
            killed: '#!/bin/sh\n%s "$@" | head -c %d\nkill -9 $$\n' % (command_path(killed), half)})
        fm["list_left"].refresh()
        (opened,) = start_row(host, fm, name, ROWS["target"])
        finish(host, opened)
        # the tool may have met its stream's end before it was stopped, and said so
        close_failed(host, opened)
        assert messages[-1] == CUT
        assert not leftovers(dest) and tree_of(dest) == before


def damage_the_check(path):
    """One byte of the compression's own check changed (gzip's CRC-32, bzip2's stream CRC, xz's
    block check): the data decodes as far as the tar's end, every header whole, and only the check
    after it fails."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if path.endswith(".gz"):
        data[-5] ^= 0x01
    elif path.endswith(".bz2"):
        data[-1] ^= 0x80
    else:
        index = (int.from_bytes(data[-8:-4], "little") + 1) * 4
        data[-12 - index - 1] ^= 0x01
    with open(path, "wb") as f:
        f.write(data)


@pytest.mark.parametrize("tool", ["tar", "busybox tar"])
@pytest.mark.parametrize("compressor,ext", [("gzip", ".gz"), ("bzip2", ".bz2"), ("xz", ".xz")])
def test_an_archive_whose_compressions_check_fails_lands_nothing(host, fm, console_runs, messages, box_tools, tool,
                                                                 compressor, ext):
    """A byte of the compression's own check damaged: `tar -tf` of the file fails, though its data
    decodes with every header whole. The tool never gets the archive's end: it is stopped, the
    user reads that the archive's data is damaged, and the folder is as it was, whichever tar
    unpacks it."""
    dest = host.root.map(RIGHT)
    before = tree_of(dest)
    # (zeros after the end as tar writes them: bzip2 keeps back what it decoded last when its
    # check fails)
    name = archive_of(host.root.map(LEFT), "pack.tar", "tar", {"a.txt": b"a\n", "d/b.bin": blob(40000, 1)})
    path = host.root.map(LEFT) + name
    subprocess.run([compressor, path], check=True)
    name, path = name + ext, path + ext
    damage_the_check(path)
    assert subprocess.run(["tar", "-tf", path], capture_output=True).returncode != 0
    if tool.startswith("busybox"):
        box_tools("tar")
    fm["list_left"].refresh()
    (opened,) = start_row(host, fm, name, ROWS["target"])
    finish(host, opened)
    close_failed(host, opened)
    assert messages[-1] == DAMAGED
    assert not leftovers(dest) and tree_of(dest) == before


def lone_empty_block(path, files):
    """A tar of {name: bytes} that ends with one empty block, not two."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, data in files.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
        end = tar.offset
    with open(path, "wb") as f:
        f.write(out.getvalue()[:end] + bytes(512))


@pytest.mark.parametrize("tool", ["tar", "busybox tar"])
@pytest.mark.parametrize("compressor", [None, "gzip", "bzip2"])
def test_a_tar_that_ends_with_one_empty_block_lands(host, fm, console_runs, messages, box_tools, tmp_path, tool,
                                                    compressor):
    """Some writers end a tar with one empty block: both tars land it (GNU tar warns). The check
    reads such a small tar whole before the console; the tool then gets it with the archive's
    whole end."""
    dest = host.root.map(RIGHT)
    path = host.root.map(LEFT) + "lone.tar"
    lone_empty_block(path, {"a.txt": b"a\n", "b.txt": b"b\n"})
    for alone in ("tar", "busybox tar"):
        assert subprocess.run(alone.split() + ["-xf", path, "-C", str(tmp_path)], capture_output=True).returncode == 0
    if compressor:
        subprocess.run([compressor, path], check=True)
    name = "lone.tar" + {None: "", "gzip": ".gz", "bzip2": ".bz2"}[compressor]
    if tool.startswith("busybox"):
        box_tools("tar")
    fm["list_left"].refresh()
    (opened,) = start_row(host, fm, name, ROWS["target"])
    finish(host, opened)
    assert messages[-1] == FINISHED
    assert open(dest + "a.txt").read() == "a\n" and open(dest + "b.txt").read() == "b\n"


@pytest.mark.skipif(bool(os.environ.get("KIV_TSAN_RUNTIME")),
                    reason="ThreadSanitizer's own memory grows with every byte the process touches")
def test_the_check_before_the_console_keeps_no_more_than_it_read_whatever_the_records(tmp_path):
    """Records the check reads and the tool never gets, each 640 MiB of zeros in a .tar.gz of
    700 KB: a volume label, a pax record the feed does not need, a GNU long name, a dumped folder's
    listing. The check before the console keeps what it reads for the tool, a bounded part of the
    stream whatever its records: the GUI grows by a few MiB at most, and gives them back once the
    check is given up. (Measured in a fresh interpreter, as its peak from a reset just before.)"""
    import gzip
    import check_memory
    from fresh import run_fresh
    left = tmp_path / "root" / LEFT.strip("/")
    left.mkdir(parents=True)
    huge = 640 << 20
    zeros = gzip.compress(bytes(64 << 20), compresslevel=1) * (huge // (64 << 20))
    end = tar_member(b"a.txt", b"a\n") + bytes(1024)
    body = b"%d comment=" % (huge + 20)
    body = b"%d comment=" % (huge + len(body) + 1)
    crafted = {
        "label.tar.gz": (tar_header(b"label", b"V", huge), b""),
        "pax.tar.gz": (tar_header(b"PaxHeaders/a.txt", b"x", len(body) + huge + 1) + body, b"\n"),
        "long.tar.gz": (tar_header(b"././@LongLink", b"L", huge), b""),
        "dumped.tar.gz": (tar_header(b"dumped/", b"D", huge), b""),
    }
    for name, (head, tail) in crafted.items():
        after = tail + bytes(-(len(head) - 512 + huge + len(tail)) % 512) + end
        (left / name).write_bytes(gzip.compress(head) + zeros + gzip.compress(after))
    out = run_fresh(check_memory.each_check_keeps_a_bounded_part_of_its_archive, {"KIV_ROOT": tmp_path / "root"})
    checked = {line.split()[1]: (int(line.split()[2]), int(line.split()[3]))
               for line in out.splitlines() if line.startswith("CHECKED ")}
    assert sorted(checked) == sorted(crafted), out
    for name, (grown, kept) in checked.items():
        assert grown < 12 << 20 and kept < 2 << 20, (name, grown >> 20, kept >> 20)


@pytest.mark.parametrize("kind", ["tar", "busybox tar", "tar that reads its stream whole first"])
def test_a_tar_bz2_larger_than_a_small_disk_in_ram_never_fills_it(host, fm, console_runs, messages, monkeypatch,
                                                                  kind):
    """The /tmp of the box is a tmpfs, here of 8 MiB, and a picon pack of 2 000 small files, a
    few bytes each by their sizes, whole pages of it once unpacked: more than it holds. bzip2 keeps
    no record of its length. The tool gets the archive's stream member by member as they fit the
    room there: the first that does not never reaches it (nor any after it), so it never meets a
    full disk, however fast it writes, and is stopped before it."""
    tmp = host.root.map("/tmp/")
    os.makedirs(tmp, exist_ok=True)
    name = archive_of(host.root.map(LEFT), "pack.tar.bz2", "tar", {"p%04d.png" % i: b"%d\n" % i for i in range(2000)})
    fm["list_left"].refresh()
    # the tool as the box has it, behind a copy of what it reads; or one that reads it all before
    # it writes anything, which no watch of the disk could stop in time
    real = command_path("busybox") + " tar" if kind.startswith("busybox") else command_path("tar")
    received = host.root.map("/home/root/received")
    reads = ('cat >"{r}"\n{t} "$@" <"{r}"' if kind.endswith("first") else 'tee "{r}" | {t} "$@"').format(r=received, t=real)
    tools_first(monkeypatch, host.root.map("/home/root/.copying-bin/"), {
        "tar": '#!/bin/sh\n[ "$1" = -xvf ] || exec %s "$@"\n%s\n' % (real, reads)})
    if kind.startswith("busybox"):
        tools_first(monkeypatch, host.root.map("/home/root/.box-bzip2/"),
                    {"bzip2": '#!/bin/sh\nexec %s bzip2 "$@"\n' % command_path("busybox")})
    with mounted(tmp, size="8m"):
        (opened,) = start_row(host, fm, name, ROWS["tmp"])
        finish(host, opened)
        assert messages[-1] == STOPPED and not leftovers(tmp) and os.listdir(tmp) == []
        (ran,) = host.events("console.command")
        assert "No space left on device" not in ran.output
    with open(received, "rb") as f:
        stream = f.read()
    assert b"p0100.png" in stream and b"p1999.png" not in stream


UNREADABLE = error("The extraction was stopped: the archive is damaged, or holds a header that tar tools read in "
                   "different ways. The folder is as it was.")


def tar_header(name, type=b"0", size=0, size_field=None, magic=b"ustar\x0000"):
    """A tar header as a crafting tool may write it: `size_field`, the size's 12 bytes as given."""
    h = bytearray(512)
    h[0:len(name)] = name
    h[100:124] = b"0000644\x000000000\x000000000\x00"
    h[124:136] = size_field if size_field is not None else b"%011o\x00" % size
    h[136:148] = b"00000000000\x00"
    h[156:157] = type
    h[257:265] = magic
    h[148:156] = b" " * 8
    h[148:156] = b"%06o\x00 " % sum(h)
    return bytes(h)


def tar_member(name, data, type=b"0"):
    return tar_header(name, type, len(data)) + data + b"\x00" * (-len(data) % 512)


def pax_member(records, type=b"x"):
    data = b""
    for key, value in records:
        rest = b" %s=%s\n" % (key, value)
        length = len(rest) + len(str(len(rest) + 2))
        data += b"%d%s" % (length, rest)
    return tar_member(b"PaxHeaders/f", data, type)


@pytest.mark.parametrize("block", [
    pytest.param(b"x" * 512, id="a block of data where a header goes"),
    pytest.param(tar_header(b"f", size_field=b"\t0000000012\x00"), id="a size led by a tab"),
    pytest.param(tar_header(b"f", size_field=b"\x00\x00000000012\x00"), id="a size led by two NULs"),
    pytest.param(pax_member([(b"size", b"0")]) + pax_member([(b"path", b"f")]), id="two pax headers"),
    pytest.param(tar_header(b"f", b"X", 0), id="a Solaris header"),
    pytest.param(pax_member([(b"size", b"4194304")], b"g"), id="a global header with a size"),
    pytest.param(tar_header(b"f", b"N", 0), id="GNU's old long names"),
    pytest.param(pax_member([(b"size", b"4194304")]) + tar_header(b"f", size=10), id="a pax size past the header's"),
])
def test_a_tar_is_stopped_before_a_header_that_the_tar_tools_read_otherwise(host, fm, console_runs, messages,
                                                                            capsys, held_listing, block):
    """After 600 members (more than the check before the console reads, whatever the pieces its
    stream comes in), a block that GNU tar and busybox tar read otherwise, or one of them cannot
    read, then 4 MiB that it may hide: its tool never gets the block, and is stopped."""
    dest = host.root.map(RIGHT)
    before = sorted(os.listdir(dest))
    stream = b"".join(tar_member(b"m%03d" % i, b"%d\n" % i) for i in range(600))
    stream += block + tar_member(b"hidden.bin", blob(4 << 20, 5)) + b"\x00" * 1024
    write(host.root.map(LEFT) + "crafted.tar", stream)
    fm["list_left"].refresh()
    (opened,) = start_row(host, fm, "crafted.tar", ROWS["target"])
    finish(host, opened)
    assert messages[-1] == UNREADABLE
    assert not leftovers(dest) and sorted(os.listdir(dest)) == before
    assert "the archive holds a header that the tar tools read otherwise" in capsys.readouterr().out


def tree_of(folder):
    """{relative path: its kind and content, or where its link leads}."""
    tree = {}
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                tree[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                tree[rel] = ("folder",)
            else:
                with open(path, "rb") as f:
                    tree[rel] = ("file", f.read())
    return tree


@pytest.mark.parametrize("tool", ["tar", "busybox"])
@pytest.mark.parametrize("form,compressor", [("v7", None), ("ustar", "gzip"), ("oldgnu", "bzip2"), ("gnu", None),
                                             ("pax", "xz")])
def test_every_form_of_tar_lands_as_its_tool_lands_it(host, fm, console_runs, messages, box_tools, tool, form,
                                                      compressor):
    """Folders, a link, a hard link, and where the form has them long names and a sparse file
    (which busybox's tar cannot unpack from GNU's own form)."""
    work = host.root.map("/home/root/work/")
    files = {"d/e/f.txt": b"f\n", "top.txt": b"top\n"}
    if form not in ("v7", "ustar"):
        files["long/" + "L" * 150 + "/" + "N" * 150 + ".txt"] = b"long\n"
    for rel, data in files.items():
        write(work + rel, data)
    os.symlink("d/e/f.txt", work + "link")
    os.link(work + "d/e/f.txt", work + "hard")
    names = sorted(os.listdir(work))
    options = []
    if form not in ("v7", "ustar"):
        # places enough for two blocks of its map after its header, and a hole at its end
        with open(work + "sparse.img", "wb") as f:
            for i in range(30):
                f.seek(i * 65536 + 100)
                f.write(b"place %d" % i)
            f.truncate(3 << 20)
        names.append("sparse.img")
        options.append("-S")
    name = "forms.tar" + {"gzip": ".gz", "bzip2": ".bz2", "xz": ".xz", None: ""}[compressor]
    archive = host.root.map(LEFT) + name
    subprocess.run(["tar", "--format=" + form] + options + ["-cf", archive + ".raw"] + names, cwd=work, check=True)
    with open(archive, "wb") as out:
        subprocess.run([compressor, "-c", archive + ".raw"] if compressor else ["cat", archive + ".raw"], stdout=out,
                       check=True)
    # as the tool unpacks it by itself
    real = host.root.map("/home/root/real/")
    os.makedirs(real)
    argv = [command_path("busybox"), "tar"] if tool == "busybox" else ["tar"]
    alone = subprocess.run(argv + ["-xf", archive + ".raw", "-C", real], capture_output=True)
    if form == "v7" and tool == "busybox":
        # busybox reads no header without ustar's magic: it reads the feed's own, and lands the
        # archive as GNU tar does
        assert alone.returncode and b"magic" in alone.stderr
        shutil.rmtree(real)
        os.makedirs(real)
        alone = subprocess.run(["tar", "-xf", archive + ".raw", "-C", real], capture_output=True)
    os.remove(archive + ".raw")
    if form == "pax" and tool == "busybox":
        # busybox lands GNU's pax sparse file as a folder of its map and data; the feed gives it in
        # GNU's own sparse form, which busybox refuses in words
        assert any(name.startswith("GNUSparseFile.") for name in os.listdir(real))
        alone = subprocess.CompletedProcess([], 1, b"", b"unknown typeflag: 0x53")
    fm["list_left"].refresh()
    if tool == "busybox":
        box_tools("tar", *([compressor] if compressor else []))
    dest = host.root.map(RIGHT)
    before = tree_of(dest)
    for opened in start_row(host, fm, name, ROWS["target"]):
        finish(host, opened)
        close_failed(host, opened)
    if alone.returncode:
        # refused before its console, or failed in it
        assert messages[-1][3] == "error", alone.stderr
        assert not leftovers(dest) and tree_of(dest) == before
    else:
        assert messages[-1] == FINISHED
        assert tree_of(dest) == dict(before, **tree_of(real))


HIDDEN = tar_member(b"hidden.bin", b"h" * (4 << 20))
REFUSED = "The archive cannot be read: it is damaged, or not a tar archive. Nothing was extracted.\nIt holds "


@pytest.mark.parametrize("tool", ["tar", "busybox"])
@pytest.mark.parametrize("crafted,refused", [
    pytest.param(tar_member(b"PaxHeaders/f", b" 20 path=hidden.bin\n", b"x") + tar_header(b"f", size=len(HIDDEN)),
                 "pax records that the feed cannot read", id="a blank before a pax record's length"),
    pytest.param(tar_member(b"PaxHeaders/f", b"\t20 path=hidden.bin\n", b"x") + tar_header(b"f", size=len(HIDDEN)),
                 "pax records that the feed cannot read", id="a tab before a pax record's length"),
    pytest.param(pax_member([(b"size", b"0" * 69990 + b"%d" % len(HIDDEN))]) + tar_header(b"f"),
                 "a pax record too long to read", id="a pax size of 70 000 digits"),
    pytest.param(tar_header(b"folder/", size=len(HIDDEN)), "a file with data whose name ends in '/'",
                 id="a file named as a folder"),
    pytest.param(tar_header(b"a/../../f", size=len(HIDDEN)), None, id="a name that climbs, with a size"),
])
def test_the_tool_writes_nothing_the_feed_did_not_count(host, fm, console_runs, messages, box_tools, tool, crafted,
                                                        refused):
    """Headers that GNU tar reads and the feed did not, each before a member's worth of data that
    holds a header of its own: the tool reads only what the feed wrote, so the hidden member never
    lands; what the feed cannot read is refused in words before the tool starts."""
    dest = host.root.map(RIGHT)
    before = tree_of(dest)
    write(host.root.map(LEFT) + "crafted.tar", crafted + HIDDEN + tar_member(b"after.txt", b"after\n") + b"\x00" * 1024)
    fm["list_left"].refresh()
    if tool == "busybox":
        box_tools("tar")
    opened = start_row(host, fm, "crafted.tar", ROWS["target"])
    for console in opened:
        finish(host, console)
        close_failed(host, console)
    left = leftovers(dest)  # once a failed run's folder has gone
    tree = tree_of(dest)
    assert not any("hidden" in rel for rel in tree), tree
    if refused:
        assert not opened and messages[-1] == error(REFUSED + refused + ".")
        assert not left and tree == before
    elif tool == "busybox":
        # busybox takes the name from its last '../': the member's data, as counted, is its content
        assert messages[-1] == FINISHED
        assert tree == dict(before, **{"after.txt": ("file", b"after\n"), "f": ("file", HIDDEN)})
    else:
        # GNU tar skips the member and its data, and fails in words: the folder as it was
        assert messages[-1] == error("The extraction failed. The console showed why.")
        assert not left and tree == before


@pytest.mark.parametrize("tool", ["tar", "busybox"])
def test_a_member_named_in_its_pax_records_alone_lands_under_that_name(host, fm, console_runs, messages, box_tools,
                                                                       tool):
    data = b"named by pax\n"
    stream = pax_member([(b"path", b"from/pax.txt")]) + tar_member(b"", data) + b"\x00" * 1024
    write(host.root.map(LEFT) + "paxname.tar", stream)
    fm["list_left"].refresh()
    if tool == "busybox":
        box_tools("tar")
    dest = host.root.map(RIGHT)
    before = tree_of(dest)
    run_row(host, fm, "paxname.tar", ROWS["target"])
    assert messages[-1] == FINISHED
    assert tree_of(dest) == dict(before, **{"from": ("folder",), "from/pax.txt": ("file", data)})


@pytest.mark.parametrize("tool", ["tar", "busybox"])
def test_gnu_tars_own_posix_archive_of_a_9_gib_sparse_file_lands_or_is_refused_in_words(host, fm, console_runs,
                                                                                      messages, box_tools, tool):
    """Its length past octal's in pax records, its map before its data: GNU tar gets it in GNU's
    own sparse form and lands it; busybox refuses that form in its own words, and nothing lands."""
    work = host.root.map("/home/root/work/")
    os.makedirs(work)
    with open(work + "big.img", "wb") as f:
        f.truncate(9 << 30)
        f.seek((9 << 30) - 3)
        f.write(b"end")
    subprocess.run(["tar", "--format=posix", "-cSf", host.root.map(LEFT) + "big.tar", "big.img"], cwd=work,
                   check=True)
    os.remove(work + "big.img")
    fm["list_left"].refresh()
    if tool == "busybox":
        box_tools("tar")
    dest = host.root.map(RIGHT)
    before = sorted(os.listdir(dest))
    for opened in start_row(host, fm, "big.tar", ROWS["target"]):
        finish(host, opened)
        close_failed(host, opened)
    if tool == "busybox":
        assert messages[-1][3] == "error"
        assert not leftovers(dest) and sorted(os.listdir(dest)) == before
        return
    assert messages[-1] == FINISHED
    landed = dest + "/big.img"
    assert os.path.getsize(landed) == 9 << 30
    with open(landed, "rb") as f:
        f.seek((9 << 30) - 3)
        assert f.read() == b"end"
    os.remove(landed)


def with_fields(header, fields):
    """The header with {offset: bytes} written over it, its checksum right again."""
    h = bytearray(header)
    for at, value in fields.items():
        h[at:at + len(value)] = value
    h[148:156] = b" " * 8
    h[148:156] = b"%06o\x00 " % sum(h)
    return bytes(h)


def gnu_sparse(name, places, data, real):
    """GNU's sparse file as a crafting tool may write it: its map's first four places (offset,
    length) in its header, 21 in each block after it, then `data`."""
    fields = {482: bytes([len(places) > 4]), 483: b"%011o\x00" % real}
    for i, (offset, length) in enumerate(places[:4]):
        fields[386 + 24 * i] = b"%011o\x00%011o\x00" % (offset, length)
    blocks = b""
    for i in range(4, len(places), 21):
        block = b"".join(b"%011o\x00%011o\x00" % place for place in places[i:i + 21])
        blocks += block.ljust(504, b"\x00") + bytes([i + 21 < len(places)]) + bytes(7)
    header = with_fields(tar_header(name, b"S", len(data), magic=b"ustar  \x00"), fields)
    return header + blocks + data + b"\x00" * (-len(data) % 512)


def pax_sparse(name, places, data, real, count=None):
    """GNU's pax sparse file (1.0): its map at its data's start, "<count>\n" then each place's
    "<offset>\n<length>\n"."""
    mapped = b"%d\n" % (len(places) if count is None else count) + b"".join(b"%d\n%d\n" % p for p in places)
    records = [(b"GNU.sparse.major", b"1"), (b"GNU.sparse.minor", b"0"), (b"GNU.sparse.name", name),
               (b"GNU.sparse.realsize", b"%d" % real)]
    return pax_member(records) + tar_member(b"./GNUSparseFile.1/" + name,
                                            mapped + b"\x00" * (-len(mapped) % 512) + data)


# What GNU tar would unpack from the member after a sparse one, were it to read that member's data
# as headers: a file, or 1 000 folders from 2 KB (a long name's record, then a folder).
CARRIERS = {
    "a file": (tar_member(b"EVIL", b"evil\n"), "EVIL"),
    "a thousand folders": (tar_member(b"././@LongLink", b"a/" * 1000 + b"\x00", b"L") + tar_header(b"x", b"5"), "a"),
}
NOT_ITS_DATA = "a sparse file's map whose places are not its data"


@pytest.mark.parametrize("carrier", CARRIERS)
@pytest.mark.parametrize("sparse,refused", [
    pytest.param(gnu_sparse(b"s.img", [(0, 512)], b"", 512), NOT_ITS_DATA, id="a place of a block, no data"),
    pytest.param(gnu_sparse(b"s.img", [(0, 100), (512, 100)], b"a" * 200, 612), NOT_ITS_DATA,
                 id="two places of one block of data"),
    pytest.param(pax_sparse(b"s.img", [(0, 512)], b"", 512), NOT_ITS_DATA, id="pax, a place of a block, no data"),
    pytest.param(gnu_sparse(b"s.img", [(0, 512)], b"a" * 512, 256), "a sparse file's map that reaches past its length",
                 id="a place past its length"),
])
def test_a_sparse_map_that_asks_for_other_data_than_its_own_is_refused(host, fm, console_runs, messages, sparse,
                                                                       refused, carrier):
    """GNU tar reads a sparse file's data place by place, whatever its size says (busybox's tar
    refuses such a file): a map whose places are not the member's data would have it read the
    next header as data and the next member's data as headers. Refused in words before the
    console; nothing lands."""
    dest = host.root.map(RIGHT)
    before = tree_of(dest)
    carried, landed = CARRIERS[carrier]
    stream = sparse + tar_member(b"carrier", carried) + tar_member(b"after.txt", b"after\n") + b"\x00" * 1024
    write(host.root.map(LEFT) + "crafted.tar", stream)
    fm["list_left"].refresh()
    opened = start_row(host, fm, "crafted.tar", ROWS["target"])
    for console in opened:
        finish(host, console)
        close_failed(host, console)
    assert landed not in os.listdir(dest)
    assert not opened and messages[-1] == error(REFUSED + refused + ".")
    assert not leftovers(dest) and tree_of(dest) == before


def test_a_sparse_map_past_the_first_members_stops_the_tool_before_it(host, fm, console_runs, messages, capsys):
    """After 600 members, more than the check before the console reads: its tool never gets the
    sparse file, and is stopped."""
    dest = host.root.map(RIGHT)
    before = tree_of(dest)
    stream = b"".join(tar_member(b"m%03d" % i, b"%d\n" % i) for i in range(600))
    stream += gnu_sparse(b"s.img", [(0, 512)], b"", 512) + tar_member(b"carrier", CARRIERS["a file"][0])
    write(host.root.map(LEFT) + "crafted.tar", stream + b"\x00" * 1024)
    fm["list_left"].refresh()
    (opened,) = start_row(host, fm, "crafted.tar", ROWS["target"])
    finish(host, opened)
    assert messages[-1] == UNREADABLE
    assert not leftovers(dest) and tree_of(dest) == before
    assert "(%s)" % NOT_ITS_DATA in capsys.readouterr().out


def test_a_sparse_map_of_a_million_places_is_refused_in_words(host, fm, console_runs, messages):
    """A pax sparse map of a million places in a .tar.gz of a few KiB: more than the feed holds,
    said at its first block, without reading the rest of it."""
    stream = pax_sparse(b"s.img", [(0, 0)] * 1000000, b"", 0) + b"\x00" * 1024
    packed = subprocess.run(["gzip", "-9c"], input=stream, capture_output=True, check=True).stdout
    assert len(packed) < 8192
    write(host.root.map(LEFT) + "million.tar.gz", packed)
    fm["list_left"].refresh()
    dest = host.root.map(RIGHT)
    before = tree_of(dest)
    assert start_row(host, fm, "million.tar.gz", ROWS["target"]) == []
    assert messages[-1] == error(REFUSED + "a sparse file's map longer than the feed holds.")
    assert not leftovers(dest) and tree_of(dest) == before


# 1960-01-01, and a second before the earliest time a box's busybox of 32-bit times sets
BEFORE_1970, BEFORE_1901 = -315619200, -(1 << 31) - 1


@pytest.mark.parametrize("tool", ["tar", "busybox"])
@pytest.mark.parametrize("form", ["gnu", "posix"])
def test_times_before_1970_and_owners_past_octal_land_as_both_tars_set_them(host, fm, console_runs, messages, box_tools,
                                                                             capsys, tool, form):
    """GNU tar's own archive of a file of 1960 and of one whose owner's number is past octal's
    (ids from a directory service), after a member dated before 1901: both tars get them in base
    256, which both read alike (busybox reads no pax record of them), and set them; the one
    before 1901, which busybox of a 32-bit box cannot set, lands at 1970's start, said in the
    log. (Only root's tar sets the owner.)"""
    work = host.root.map("/home/root/work/")
    write(work + "old.txt", b"old\n")
    os.utime(work + "old.txt", (BEFORE_1970, BEFORE_1970))
    write(work + "owned.txt", b"owned\n")
    owner = os.geteuid() == 0
    if owner:
        os.chown(work + "owned.txt", 3000000, 2097152)
    made = subprocess.run(["tar", "--format=" + form, "-cf", "-", "old.txt", "owned.txt"], cwd=work,
                          capture_output=True, check=True).stdout
    ancient = with_fields(tar_header(b"ancient.txt", size=8), {136: b"\xff" * 4 + BEFORE_1901.to_bytes(8, "big",
                                                                                                  signed=True)})
    write(host.root.map(LEFT) + "dated.tar", ancient + b"ancient\n".ljust(512, b"\x00") + made)
    fm["list_left"].refresh()
    if tool == "busybox":
        box_tools("tar")
    dest = host.root.map(RIGHT)
    run_row(host, fm, "dated.tar", ROWS["target"])
    assert messages[-1] == FINISHED
    assert os.stat(dest + "/old.txt").st_mtime == BEFORE_1970
    assert os.stat(dest + "/ancient.txt").st_mtime == 0
    if owner:
        assert (os.stat(dest + "/owned.txt").st_uid, os.stat(dest + "/owned.txt").st_gid) == (3000000, 2097152)
    assert "dated 1970-01-01, 1 member(s) dated before 1901-12-13 20:45:52" in capsys.readouterr().out


@pytest.mark.parametrize("first", [b"BZh91AY&SY", b"]", b"\x1f\x8b\x08 gzip", b"\xfd7zXZ"])
def test_a_tar_that_is_not_compressed_lands_whatever_its_first_name(host, fm, console_runs, messages, first):
    """Its first header's checksum is right: a tar, as the tar tools tell it (the NULs after a name
    complete xz's magic)."""
    stream = tar_member(first, b"first\n") + tar_member(b"second.txt", b"second\n") + b"\x00" * 1024
    write(host.root.map(LEFT) + "named.tar", stream)
    fm["list_left"].refresh()
    run_row(host, fm, "named.tar", ROWS["target"])
    assert messages[-1] == FINISHED
    dest = os.fsencode(host.root.map(RIGHT))
    assert {first, b"second.txt"} <= set(os.listdir(dest))
    assert open(dest + first, "rb").read() == b"first\n"


def test_a_tar_of_more_entries_than_a_disk_has_inodes_never_takes_its_last(host, fm, console_runs, messages):
    """3 000 empty files for a tmpfs of 64 inodes (the box's /tmp has a number of them)."""
    tmp = host.root.map("/tmp/")
    os.makedirs(tmp, exist_ok=True)
    stream = b"".join(tar_header(b"e%04d" % i) for i in range(3000)) + b"\x00" * 1024
    write(host.root.map(LEFT) + "empties.tar", stream)
    fm["list_left"].refresh()
    with mounted(tmp, size="8m", inodes=64):
        (opened,) = start_row(host, fm, "empties.tar", ROWS["tmp"])
        finish(host, opened)
        assert messages[-1] == STOPPED and not leftovers(tmp) and os.listdir(tmp) == []
        (ran,) = host.events("console.command")
        assert "No space left on device" not in ran.output


@pytest.mark.parametrize("kind", ["tar", "busybox tar"])
def test_a_tar_of_hard_links_never_takes_the_last_inode_of_a_tmpfs(host, fm, console_runs, messages, monkeypatch,
                                                                    kind):
    """10 files and 6 000 hard links to them for a tmpfs of 2 000 inodes: tmpfs charges an inode
    for each name, a hard link's too. The tool is stopped before the disk has none left."""
    tmp = host.root.map("/tmp/")
    os.makedirs(tmp, exist_ok=True)
    stream = b"".join(tar_member(b"f%d" % i, b"%d\n" % i) for i in range(10))
    for i in range(6000):
        link = bytearray(tar_header(b"l%04d" % i, b"1"))
        link[157:159] = b"f%d" % (i % 10)
        link[148:156] = b" " * 8
        link[148:156] = b"%06o\x00 " % sum(link)
        stream += bytes(link)
    write(host.root.map(LEFT) + "links.tar", stream + b"\x00" * 1024)
    # the tool behind a copy of what it reads
    real = command_path("busybox") + " tar" if kind.startswith("busybox") else command_path("tar")
    received = host.root.map("/home/root/received")
    tools_first(monkeypatch, host.root.map("/home/root/.copying-bin/"), {
        "tar": '#!/bin/sh\n[ "$1" = -xvf ] || exec %s "$@"\ntee "%s" | %s "$@"\n' % (real, received, real)})
    fm["list_left"].refresh()
    with mounted(tmp, size="8m", inodes=2000):
        (opened,) = start_row(host, fm, "links.tar", ROWS["tmp"])
        finish(host, opened)
        assert messages[-1] == STOPPED and not leftovers(tmp) and os.listdir(tmp) == []
        (ran,) = host.events("console.command")
        assert "No space left on device" not in ran.output
    with open(received, "rb") as f:
        stream = f.read()
    assert b"l2000" not in stream


def test_a_tar_of_many_folders_that_fits_lands(host, fm, console_runs, messages):
    """1 200 folders of a file of a byte each on a 16 MiB tmpfs, whose folders take no block: what
    its folders take there is charged, no more."""
    tmp = host.root.map("/tmp/")
    os.makedirs(tmp, exist_ok=True)
    stream = b"".join(tar_member(b"d%04d/f" % i, b"1") for i in range(1200)) + b"\x00" * 1024
    write(host.root.map(LEFT) + "folders.tar", stream)
    fm["list_left"].refresh()
    with mounted(tmp, size="16m"):
        (opened,) = start_row(host, fm, "folders.tar", ROWS["tmp"])
        finish(host, opened)
        assert messages[-1] == FINISHED
        assert len(os.listdir(tmp)) == 1200 and open(tmp + "d1199/f").read() == "1"


@pytest.mark.parametrize("kind", ["tar", "busybox tar"])
def test_a_tar_bz2_whose_end_is_followed_by_zeros_ends_with_its_tool(host, fm, console_runs, messages, box_tools,
                                                                     kind):
    """A tar's end followed by 1 TiB of zeros, in bzip2 streams of 64 MiB one after another (a file
    of 1.3 MB): the feed reads no further than the tar's end, which ends the tool's stream, and
    the decompression is ended: it succeeded, and nothing waits for the zeros, whichever tar
    (busybox's reads on to its stream's end)."""
    dest = host.root.map(RIGHT)
    name = archive_of(host.root.map(LEFT), "tail.tar.bz2", "tar", {"a.txt": b"a\n"})
    zeros = subprocess.run("head -c 64M /dev/zero | bzip2 -c", shell=True, capture_output=True, check=True).stdout
    with open(host.root.map(LEFT) + name, "ab") as f:
        f.write(zeros * 16384)
    if kind.startswith("busybox"):
        box_tools("tar", "bzip2")
    fm["list_left"].refresh()
    (opened,) = start_row(host, fm, name, ROWS["target"])
    finish(host, opened)
    assert messages[-1] == FINISHED and open(dest + "a.txt").read() == "a\n"


@pytest.mark.parametrize("name", ["pack.tar", "pack.tar.gz", "pack.tar.bz2"])
def test_a_tar_on_a_share_whose_server_dies_is_said_unread(host, fm, console_runs, messages, held_tar, tmp_path, name):
    """The server of the share a tar is on dies while its tool waits (the feed ahead of it by no
    more than its pipes hold): the read of the archive fails before the archive's end, whatever
    decompresses it. The tool is stopped: the user reads that the archive could not be read to
    its end (not that it is damaged: it is not), and nothing lands."""
    from sleeping_share import sleeping_share
    dest = host.root.map(RIGHT)
    before = sorted(os.listdir(dest))
    with sleeping_share(tmp_path, host.root.map(LEFT).rstrip("/")) as share:
        name = archive_of(share.disk + "/", name, "tar", {"f%d.bin" % i: blob(4 << 20, i) for i in range(8)})
        fm["list_left"].refresh()
        open(held_tar, "w").close()
        (opened,) = start_row(host, fm, name, ROWS["target"])
        share.process.kill()
        share.process.wait()
        os.remove(held_tar)
        finish(host, opened)
        # the tool may have met its stream's end before it was stopped, and said so
        close_failed(host, opened)
        assert messages[-1] == UNREAD
        assert not leftovers(dest) and sorted(os.listdir(dest)) == before


def test_a_local_tar_cut_short_while_its_feed_reads_it_is_said_cut(host, fm, console_runs, messages, held_tar):
    """A tar on the box's own disk, read by the feed itself, is cut to half its size by someone
    else while its tool waits: the stream ends before the archive's end, as any cut stream does,
    and nothing lands."""
    dest = host.root.map(RIGHT)
    before = sorted(os.listdir(dest))
    name = archive_of(host.root.map(LEFT), "pack.tar", "tar", {"f%d.bin" % i: blob(4 << 20, i) for i in range(8)})
    fm["list_left"].refresh()
    open(held_tar, "w").close()
    (opened,) = start_row(host, fm, name, ROWS["target"])
    path = os.path.join(host.root.map(LEFT), name)
    os.truncate(path, os.path.getsize(path) // 2)
    os.remove(held_tar)
    finish(host, opened)
    # the tool may have met its stream's end before it was stopped, and said so
    close_failed(host, opened)
    assert messages[-1] == CUT
    assert not leftovers(dest) and sorted(os.listdir(dest)) == before


@pytest.mark.parametrize("name,compress", [("cut.tar", None), ("cut.tar.gz", "gzip"), ("cut.tar.bz2", "bzip2")])
def test_a_small_tar_its_tool_cannot_read_to_its_end_is_refused_before_its_console(host, fm, console_runs, messages,
                                                                                   logged_tar, name, compress):
    """A listing of the first members reads a small archive whole: it shows, before anything is
    written, that the tool cannot read it to its end."""
    dest = host.root.map(RIGHT)
    work = host.root.map("/home/root/.work/")
    for i in range(3):
        write(work + "f%d.bin" % i, blob(64 << 10, i))
    plain = host.root.map(LEFT) + "cut.tar"
    subprocess.run(["tar", "-cf", plain, "f0.bin", "f1.bin", "f2.bin"], cwd=work, check=True)
    if compress:
        subprocess.run([compress, plain], check=True)
    os.truncate(host.root.map(LEFT) + name, os.path.getsize(host.root.map(LEFT) + name) * 2 // 3)
    fm["list_left"].refresh()
    made = len(logged_tar())
    assert start_row(host, fm, name, ROWS["target"]) == []
    assert messages[-1][2].startswith("The archive cannot be read: it is damaged, or not a tar archive. "
                                      "Nothing was extracted.\n")
    assert logged_tar()[made:] == [] and os.listdir(dest) == ["r.txt"]


@pytest.fixture
def slow_tool(host, monkeypatch):
    """A tar that lists as the real one does, and that extracts by filling the file system it
    unpacks to up to `leave` bytes (when given) and then waits until it is ended. It notes its
    process id in `pid` when it starts waiting."""
    pid = host.root.map("/home/root/slow.pid")
    tools_first(monkeypatch, host.root.map("/home/root/.slow-bin/"), {"tar": """#!/usr/bin/python3
import os, subprocess, sys, time
args = sys.argv[1:]
if args[0] != "-xvf":
    os.execv(%(real)r, [%(real)r] + args)
into = args[args.index("-C") + 1]
with open(%(pid)r + ".new", "w") as f:
    f.write(str(os.getpid()))
os.rename(%(pid)r + ".new", %(pid)r)
leave = os.environ.get("KIV_TEST_LEAVE")
if leave:
    st = os.statvfs(into)
    with open(os.path.join(into, "fill"), "wb") as f:
        f.write(b"\\0" * max(0, st.f_bavail * st.f_frsize - int(leave)))
        f.flush()
        os.fsync(f.fileno())
ui = os.environ.get("KIV_TEST_END_UI")
if ui:
    os.kill(int(ui), 15)
while True:
    time.sleep(1)
""" % {"real": command_path("tar"), "pid": pid}})
    return pid


def gone(pid):
    """The process has ended (a zombie that nobody reaps counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def wait_for(predicate, what):
    """Waits for an event of another process: the bound only fails a run that never sees it."""
    import time
    end = time.monotonic() + hostsim.core.WAIT_BOUND
    while not predicate():
        assert time.monotonic() < end, "never happened: " + what
        time.sleep(0.01)


@pytest.fixture
def meminfo(host):
    """The box's /proc/meminfo under the test's root; `meminfo(kib)` sets what is available."""
    def write_it(kib):
        host.root.write("/proc/meminfo", "MemTotal: %d kB\nMemFree: %d kB\nMemAvailable: %d kB\n"
                        % (8 << 20, kib, kib))
    write_it(4 << 20)
    return write_it


@pytest.mark.parametrize("where,name", [("disk", "small.tar.gz"), ("memory", "small.tar.gz"), ("disk", "small.tar.bz2")])
def test_the_watch_stops_a_tool_that_writes_more_than_its_archive_said(host, fm, console_runs, messages, slow_tool,
                                                                      meminfo, monkeypatch, where, name):
    """On a disk, the tool fills it up to a few KiB; in RAM, the box's memory runs short while it
    works. Either way the watch ends the tool itself, and the folder is as it was. (A .tar.bz2
    keeps no record of its length: only the watch keeps its tool within the room.)"""
    dest = host.root.map(RIGHT) if where == "disk" else host.root.map("/tmp/")
    os.makedirs(dest, exist_ok=True)
    name = archive_of(host.root.map(LEFT), name, "tar", {"a.txt": b"a\n"})
    fm["list_left"].refresh()
    if where == "disk":
        monkeypatch.setenv("KIV_TEST_LEAVE", str(16 << 10))
    with mounted(dest, size="8m"):
        before = sorted(os.listdir(dest))
        (opened,) = start_row(host, fm, name, ROWS["target" if where == "disk" else "tmp"])
        wait_for(lambda: os.path.exists(slow_tool), "the tool started")
        if where == "memory":
            meminfo(16 << 10)
        finish(host, opened)
        host.join_threads("discardUnpacked")
        assert messages[-1] == STOPPED and gone(int(open(slow_tool).read()))
        assert not leftovers(dest) and sorted(os.listdir(dest)) == before


def test_the_watch_keeps_its_distance_to_the_reserve_from_the_tools_first_byte(host, fm, console_runs, messages,
                                                                              slow_tool):
    """A RAM /tmp and a figure just under the room there: the tool takes most of the memory left
    between two looks, still short of the size its archive declared. It is stopped then: at that
    pace its next step passes the reserve, long before the watch would see it past its declared
    size."""
    tmp = host.root.map("/tmp/")
    os.makedirs(tmp, exist_ok=True)
    name = zeros(host.root.map(LEFT), "big.tar.xz", "tar", 48)
    fm["list_left"].refresh()

    def available(mib):
        # the UI keeps 64 MiB for itself; written whole, as the kernel gives it
        host.root.write("/proc/meminfo.new", "MemTotal: %d kB\nMemAvailable: %d kB\n" % (8 << 20, (64 + mib) << 10))
        os.replace(host.root.map("/proc/meminfo.new"), host.root.map("/proc/meminfo"))
    available(64)
    with mounted(tmp, size="64m"):
        (opened,) = start_row(host, fm, name, ROWS["tmp"])
        wait_for(lambda: os.path.exists(slow_tool), "the tool started")
        available(20)
        finish(host, opened)
        host.join_threads("discardUnpacked")
        assert messages[-1] == STOPPED and gone(int(open(slow_tool).read()))
        assert os.listdir(tmp) == []


@pytest.mark.parametrize("how", ["watchdog", "group"])
def test_a_tool_ended_by_a_signal_nothing_of_ours_sent_is_never_finished(host, fm, console_runs, messages, slow_tool,
                                                                        how):
    """The host reports a line ended by a signal as status 0. Here the watchdog is woken by
    another writer of its pipe, or the line's whole group is killed from outside (the kernel's
    out-of-memory killer, a user's kill)."""
    dest = host.root.map(RIGHT)
    name = archive_of(host.root.map(LEFT), "small.tar.gz", "tar", {"a.txt": b"a\n"})
    fm["list_left"].refresh()
    (opened,) = start_row(host, fm, name, ROWS["target"])
    wait_for(lambda: os.path.exists(slow_tool), "the tool started")
    if how == "watchdog":
        watch = re.search(r"<'(/proc/%d/fd/[0-9]+)'" % os.getpid(), opened.cmdlist[0]).group(1)
        with open(watch, "w") as f:
            f.write("x\n")
    else:
        os.killpg(opened.screen.container.getPID(), signal.SIGKILL)
    finish(host, opened)
    assert [e.status for e in host.events("console.command")] == [0]
    assert messages[-1] == ENDED and gone(int(open(slow_tool).read()))
    assert not leftovers(dest) and os.listdir(dest) == ["r.txt"]
    host.run_pending()
    assert unlisted(fm)


def gzip_variant(host, name, how):
    """The tar of zeros_tar as a gzip file that its trailer misjudges: one tar stream in two
    members (the last one 10 bytes), zeros after the stream up to a tape's block, or a download
    cut short."""
    zeros_tar(host, "plain.tar")
    plain, out = host.root.map(LEFT) + "plain.tar", host.root.map(LEFT) + name
    with open(out, "wb") as f:
        if how == "two members":
            f.write(subprocess.run(["sh", "-c", "head -c -10 \"$0\" | gzip -c; tail -c 10 \"$0\" | gzip -c", plain],
                                   capture_output=True, check=True).stdout)
        else:
            f.write(subprocess.run(["gzip", "-c", plain], capture_output=True, check=True).stdout)
    if how == "padded":
        os.truncate(out, (os.path.getsize(out) // 10240 + 1) * 10240)
    elif how == "cut":
        os.truncate(out, os.path.getsize(out) // 2)
    os.remove(plain)


@pytest.mark.parametrize("how", ["two members", "padded", "cut"])
def test_a_gzip_trailer_that_the_file_cannot_hold_is_not_taken(host, fm, console_runs, messages, logged_tar, capsys,
                                                               how):
    """40 MiB of files: the trailer says 10 bytes, or 0, or what the bytes where a download was cut
    say, none of it a figure of this archive. The first members are checked, and the tool's own
    pass unpacks the archive, or the archive is said to be cut short. (The folder has room
    enough that the watch never stops a tool that writes past the first members' bytes.)"""
    dest = host.root.map(RIGHT)
    gzip_variant(host, "zeros.tar.gz", how)
    fm["list_left"].refresh()
    made = len(logged_tar())
    with mounted(dest, size="128m"):
        (opened,) = start_row(host, fm, "zeros.tar.gz", ROWS["target"])
        finish(host, opened)
        if how == "cut":
            close_failed(host, opened)
            assert messages[-1] == CUT and not leftovers(dest) and os.listdir(dest) == []
            assert "the decompression said: the gzip stream is cut short" in capsys.readouterr().out
        else:
            assert messages[-1] == FINISHED and os.path.getsize(dest + "c-then.bin") == 16 << 20
        assert logged_tar()[made:] == ["-xvf"] and not leftovers(dest)


@pytest.mark.parametrize("name", ["x.tar.gz", "x.zip", "Gr\udcf6\udcdfe.7z"])
def test_a_fifo_by_an_archive_name_is_refused_without_a_wait(host, fm, console_runs, messages, name):
    """Nothing opens the FIFO: neither the listing's worker nor a tool waits for a writer."""
    fifo, dest = host.root.map(LEFT) + name, host.root.map(RIGHT)
    os.mkfifo(fifo)
    fm["list_left"].refresh()
    before = sorted(os.listdir(dest))
    shown_as = os.fsencode(name).decode("utf-8", "replace")   # as the pane and the words show it
    with never_waiting_on(fifo):
        assert start_row(host, fm, shown_as, ROWS["target"]) == []
        host.run_pending()
    assert messages[-1] == error("%s is not a regular file (a FIFO): it was not opened.\nNothing was extracted."
                                 % shown_as)
    assert sorted(os.listdir(dest)) == before


@pytest.mark.parametrize("available,fits", [(4 << 20, True), (16 << 10, False)])
def test_the_box_temporary_folder_in_ram_unpacks_only_what_the_memory_holds(host, fm, console_runs, messages, meminfo,
                                                                           available, fits):
    """An update for a nearly full flash unpacks in /tmp, a tmpfs with room enough, when the box's
    memory holds it too."""
    flash, tmp = host.root.map(RIGHT), host.root.map("/tmp/")
    os.makedirs(tmp, exist_ok=True)
    new = {"plugin/part%d.so" % i: blob(600 << 10, 10 + i) for i in range(3)}
    name = archive_of(host.root.map(LEFT), "update.zip", "zip", new)
    fm["list_left"].refresh()
    meminfo(available)
    with contextlib.ExitStack() as mounts:
        mounts.enter_context(mounted(flash, size="4m"))
        mounts.enter_context(mounted(tmp, size="64m"))
        for i in range(3):
            write(flash + "plugin/part%d.so" % i, blob(1 << 20, i))
        if fits:
            run_row(host, fm, name, ROWS["target"])
            assert messages[-1] == FINISHED and {rel: open(flash + rel, "rb").read() for rel in new} == new
        else:
            assert start_row(host, fm, name, ROWS["target"]) == []
            assert messages[-1][2].startswith("The archive does not fit into the folder.")
            assert open(flash + "plugin/part0.so", "rb").read() == blob(1 << 20, 0)
        assert not leftovers(flash) and os.listdir(tmp) == []


def test_extracting_into_the_temporary_folder_in_ram_is_judged_by_the_memory(host, fm, archives, messages, meminfo):
    tmp = host.root.map("/tmp/")
    os.makedirs(tmp, exist_ok=True)
    meminfo(16 << 10)
    with mounted(tmp, size="64m"):
        assert start_row(host, fm, "notes.zip", ROWS["tmp"]) == []
        assert messages[-1][2].startswith("The archive does not fit into the folder.\nNeeded: 11 B\nFree memory: ")
        assert os.listdir(tmp) == []


# ------------------------------------------------------------ records, names, and what a restart leaves

@contextlib.contextmanager
def settings_folder(host):
    """The box's /etc/enigma2 as a small file system of its own; `spoil(how)` makes it "full" (to
    its last byte) or "read-only" from then on, `mend()` gives it back."""
    settings = host.root.map("/etc/enigma2/")
    with mounted(settings, size="256k"):
        write(settings + "settings", b"config.osd.language=en_GB\n")

        def spoil(how):
            if how == "full":
                with open(settings + "filler", "wb", buffering=0) as f:
                    with contextlib.suppress(OSError):
                        while True:
                            f.write(b"\0" * 4096)
            else:
                subprocess.run(["/bin/mount", "-o", "remount,ro", settings], check=True)

        def mend():
            subprocess.run(["/bin/mount", "-o", "remount,rw", settings], check=True)
            with contextlib.suppress(FileNotFoundError):
                os.remove(settings + "filler")
        yield settings, spoil, mend


def snapshot(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
            if os.path.isfile(os.path.join(folder, name))}


REASON = {"full": "No space left on device", "read-only": "Read-only file system"}


@pytest.mark.parametrize("how", ["full", "read-only"])
def test_an_extraction_whose_work_cannot_go_on_record_does_not_start(host, fm, archives, messages, how):
    """What a restart would leave of it could never be told from the user's own files."""
    dest = host.root.map(RIGHT)
    with settings_folder(host) as (settings, spoil, mend):
        spoil(how)
        before = snapshot(settings)
        assert start_row(host, fm, "notes.zip", ROWS["target"]) == []
        text = messages[-1][2]
        assert messages[-1][1] == "Error" and text.endswith("\n" + REASON[how])
        assert text.startswith("The extraction cannot start: the record of its work cannot be written:\n" + settings)
        assert os.listdir(dest) == ["r.txt"] and snapshot(settings) == before
        mend()


def read_warnings(host, console):
    """A tool that warned keeps its console up until the user reads it: OK, and its files go on."""
    if console in host.stack():
        host.press("OK")
        host.run_pending()
        host.join_threads("placeUnpacked")
        host.run_pending()


def close_failed(host, opened):
    """A console whose tool failed shows why until it is closed: OK, and the outcome follows."""
    if opened.screen in host.stack():
        host.press("OK")
        host.run_pending()


def finish(host, opened):
    host.run_until(lambda: opened.screen not in host.stack() or opened.screen.finished)
    host.run_pending()
    host.join_threads("placeUnpacked")
    host.run_pending()
    host.join_threads("watchRoom")


@pytest.mark.parametrize("how", ["full", "read-only"])
def test_a_link_that_cannot_go_on_record_is_left_out_and_the_record_stays_whole(host, fm, console_runs, messages, how,
                                                                                held_tar):
    """The first archive leaves a link into a folder beside its own; the second one's link cannot
    be put on record and stays out; a third one, into the first one's folder, is carried by
    neither: the record of the first link is whole."""
    dest, base = host.root.map(RIGHT), host.root.map(LEFT)
    os.makedirs(dest + "y")
    os.makedirs(dest + "sub")
    one = build(base, "one.tar", "tar", [{"sub/a": ("link", "../y")}])
    two = build(base, "two.tar", "tar", [{"sub/b": ("link", "../y"), "c.txt": "c\n"}])
    three = build(base, "three.tar", "tar", [{"a/evil.txt": "evil\n", "b/fine.txt": "fine\n"}])
    fm["list_left"].refresh()
    with settings_folder(host) as (settings, spoil, mend):
        run_row(host, fm, one, ROWS["target"])
        assert messages[-1] == FINISHED and os.readlink(dest + "sub/a") == "../y"
        host.press("OK")
        open(held_tar, "w").close()
        (opened,) = start_row(host, fm, two, ROWS["target"])
        spoil(how)                       # once the second one's unpacking is on record
        before = snapshot(settings)
        os.remove(held_tar)
        finish(host, opened)
        assert messages[-1] == info("Finished\nLinks left out, as their record could not be written: 1\nsub/b")
        assert not os.path.lexists(dest + "sub/b") and open(dest + "c.txt").read() == "c\n"
        # nothing there was written over (the record of a folder that went may go with it)
        after = snapshot(settings)
        assert {name: before[name] for name in after} == after
        host.press("OK")
        mend()
        fm["list_right"].changeDir(dest + "sub/")
        run_row(host, fm, three, ROWS["target"])
        assert messages[-1] == info("Finished\n"
                                    "Entries left out, as the folder has a link or another kind of entry by that name: 1")
        assert os.listdir(dest + "y") == [] and open(dest + "sub/b/fine.txt").read() == "fine\n"
        assert not leftovers(dest) and not leftovers(dest + "sub")


def test_a_folder_of_the_user_named_like_ours_stays(host, fm, archives, messages):
    """Neither the next start nor the next extraction into its folder touches it, even when a
    damaged record names it."""
    dest = host.root.map(RIGHT)
    write(dest + ".kiv-extracting-photos/beach.jpg", b"photo")
    write(host.root.map("/etc/enigma2/.kiv-unpacking"),
          b"\0".join([b"", (dest + ".kiv-extracting-photos").encode(), b"0" * 32 + b" " + (dest + ".kiv-extracting-photos").encode(),
                      b"\xff\xfe damaged", b""]))
    fm.layoutFinished()
    host.join_threads("discardLeftovers")
    run_row(host, fm, "notes.zip", ROWS["target"])
    assert messages[-1] == FINISHED and extracted(dest) == INSIDE
    assert sorted(os.listdir(dest)) == [".kiv-extracting-photos", "notes", "r.txt"]
    assert open(dest + ".kiv-extracting-photos/beach.jpg", "rb").read() == b"photo"


@pytest.mark.parametrize("meanwhile", ["nothing", "standby", "question"])
def test_the_outcome_is_said_when_the_file_manager_was_closed_while_the_entries_were_placed(host, fm, console_runs,
                                                                                            messages, monkeypatch,
                                                                                            capsys, meanwhile):
    """The user takes the notice down and leaves the file manager the moment the entries are
    being placed (here as the notice comes up: all the user does below comes before the
    placement can say anything): its outcome goes to the host's notices and is shown over the
    InfoBar. It never stands over the standby screen, whose POWER still wakes the box, nor takes
    the OK of a screen the user opened meanwhile."""
    from Screens.MessageBox import MessageBox
    from Screens.Standby import Standby
    dest, base = host.root.map(RIGHT), host.root.map(LEFT)
    two = build(base, "two.tar", "tar", [{"two.txt": "two\n"}])
    fm["list_left"].refresh()
    start, answers, seen = fm.KIVdialogStart, [], {}

    def leaving(*args, **kwargs):
        start(*args, **kwargs)
        if messages[-1] != PLACING:
            return
        fm.KIVdialogStop()               # the notice
        fm.close(None)                   # and the file manager
        host.run_until(lambda: fm not in host.stack())
        seen["infobar"] = host.top()
        if meanwhile == "standby":
            host.press("POWER")
            assert isinstance(host.top(), Standby)
        elif meanwhile == "question":
            host.open_with_callback(answers.append, MessageBox, "Delete the recording?")
        seen["covering"] = host.top()
    monkeypatch.setattr(fm, "KIVdialogStart", leaving)
    start_row(host, fm, two, ROWS["target"])
    host.run_until(lambda: "covering" in seen)
    infobar, covering = seen["infobar"], seen["covering"]
    host.join_threads("placeUnpacked")
    host.run_pending()
    assert "FileManagerKIV - KIVmain.extract - outcome: Finished\n" in capsys.readouterr().out
    assert open(dest + "two.txt").read() == "two\n" and not leftovers(dest)
    if meanwhile != "nothing":
        assert host.top() is covering
        host.press("POWER" if meanwhile == "standby" else "OK")
        assert answers == ([True] if meanwhile == "question" else [])
    shown = host.top()
    assert isinstance(shown, MessageBox) and shown.type == MessageBox.TYPE_INFO and "Finished" == shown.text
    host.press("OK")
    assert host.top() is infobar


@pytest.mark.parametrize("family", ["oe-a", "common"])
@pytest.mark.parametrize("name,shown", [
    (b"caf\xe9", "caf\ufffd"),              # Latin-1, as a FAT stick or an old Linux box writes it
    (b"\x81ber.txt", "\ufffdber.txt"),      # "über" in code page 437, as DOS and old Windows archivers do
    (b"\xe2\x82.txt", "\ufffd.txt"),        # UTF-8 cut inside a character: one mark, as in the panes
])
def test_a_late_outcome_naming_a_member_that_is_no_utf8_is_shown_once_after_standby(host, fm, console_runs, messages,
                                                                                    monkeypatch, family, name, shown):
    """The outcome arrives while the file manager is closed and the box is in standby. Waking
    the box shows it over the InfoBar once, the name as the panes show such a name (a text the
    host's label refuses would leave the session out of exec, POWER and every other key dead,
    until the UI is restarted), and POWER still puts the box in standby afterwards."""
    from Screens.MessageBox import MessageBox
    from Screens.Standby import Standby
    host.av_family(family)
    base = os.fsencode(host.root.map(LEFT))
    work = base + b".work-late/"
    os.makedirs(work)
    os.mkfifo(work + name)                  # left out of the placement: no file, folder or link
    subprocess.run([b"tar", b"-cf", base + b"late.tar", name], cwd=work, check=True)
    subprocess.run([b"rm", b"-rf", work], check=True)
    fm["list_left"].refresh()
    start, seen = fm.KIVdialogStart, {}

    def leaving(*args, **kwargs):
        start(*args, **kwargs)
        if messages[-1] != PLACING:
            return
        fm.KIVdialogStop()
        fm.close(None)
        host.run_until(lambda: fm not in host.stack())
        seen["infobar"] = host.top()
        host.press("POWER")
    monkeypatch.setattr(fm, "KIVdialogStart", leaving)
    start_row(host, fm, "late.tar", ROWS["target"])
    host.run_until(lambda: "infobar" in seen)
    assert isinstance(host.top(), Standby)
    host.join_threads("placeUnpacked")
    host.run_pending()
    assert isinstance(host.top(), Standby)
    host.press("POWER")
    notice = host.top()
    assert isinstance(notice, MessageBox) and notice.text == (
        "Finished\nEntries left out, as they are no file, folder or link: 1\n" + shown)
    assert notice["text"].instance.getText() == notice.text
    host.press("OK")
    assert host.top() is seen["infobar"]
    assert [e.screen for e in host.events("screen.open") if isinstance(e.screen, MessageBox)] == [notice]
    host.press("POWER")
    assert isinstance(host.top(), Standby)
    host.press("POWER")
    assert host.top() is seen["infobar"]


# ------------------------------------------------------------ our records out of an archive's reach

OURS = [".kiv-archive-links", ".kiv-extracting-Ab12Cd", ".kiv-save-temporaries", ".kiv-unpacking", "sub/.KIV-MARK"]


def settings_pack(base, name, tool, program, fifos):
    """A settings pack as a stranger may make one: a channel list, and by the names of our records,
    marks and staging folders a record forged to name the box's program by every inode, one that
    is a link to the settings and, where the format holds them, a record and a member that are
    FIFOs."""
    work = base + ".work-pack/"
    write(work + "channels.xml", b"<channels/>\n")
    write(work + ".kiv-save-temporaries", b"".join(b"%d %s\0F0 %d %s\0" % (inode, program, inode, program)
                                                   for inode in range(1, 1000)))
    os.symlink("settings", work + ".kiv-archive-links")
    write(work + ".kiv-extracting-Ab12Cd/.kiv-mark", b"0" * 32)
    write(work + "sub/.KIV-MARK", b"0" * 32)
    if fifos:
        os.mkfifo(work + ".kiv-unpacking")
        os.mkfifo(work + "fifo")
    else:
        write(work + ".kiv-unpacking", b"0" * 32 + b" " + os.path.dirname(program) + b"\0")
    out = base + name
    argv = {"tar": ["tar", "-cf", out], "zip": ["zip", "-q", "-y", "-r", out],
            "7z": ["7za", "a", "-bd", "-y", "-snl", out]}[tool] + sorted(os.listdir(work))
    subprocess.run(argv, cwd=work, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", work], check=True)
    return name


@pytest.mark.parametrize("kind", ["tar", "busybox tar", "zip", "7z"])
def test_a_settings_pack_brings_nothing_onto_our_names_and_the_next_start_removes_nothing(host, fm, console_runs,
                                                                                        messages, box_tools, kind):
    settings = host.root.map("/etc/enigma2/")
    write(settings + "settings", b"config.osd.language=en_GB\n")
    program = host.root.map("/usr/bin/enigma2")
    write(program, b"the box's program\n")
    tool = kind.split()[-1]
    fifos = tool == "tar"
    name = settings_pack(host.root.map(LEFT), "settings." + EXT[tool], tool, os.fsencode(program), fifos)
    if kind.startswith("busybox"):
        box_tools("tar")
    fm["list_left"].refresh()
    fm["list_right"].changeDir(settings)
    run_row(host, fm, name, ROWS["target"])
    said = "Finished\nEntries left out, as their names are the file manager's own: 5\n" + "\n".join(OURS)
    if fifos:
        said += "\nEntries left out, as they are no file, folder or link: 1\nfifo"
    assert messages[-1] == info(said)
    # our records of this extraction went with it; the settings are as they were
    assert sorted(os.listdir(settings)) == ["channels.xml", "settings", "sub"] and os.listdir(settings + "sub") == []
    assert open(settings + "settings").read() == "config.osd.language=en_GB\n"
    host.press("OK")
    fm.layoutFinished()                  # the next start
    host.join_threads("discardLeftovers")
    host.join_threads("removeSaveLeftovers")
    assert open(program).read() == "the box's program\n"
    assert sorted(os.listdir(settings)) == ["channels.xml", "settings", "sub"]


def test_records_that_are_not_ours_are_said_and_neither_waited_on_nor_written_through(host, fm, console_runs, messages,
                                                                                      capsys):
    """What an earlier version let an archive leave: the record of our folders a FIFO, the
    record of the archives' links a link to the settings. A start and an extraction never wait on
    the FIFO; the links record is not trusted, so the archive's link to a folder stays out."""
    settings = host.root.map("/etc/enigma2/")
    write(settings + "settings", b"config.osd.language=en_GB\n")
    os.mkfifo(settings + ".kiv-unpacking")
    os.symlink("settings", settings + ".kiv-archive-links")
    dest, base = host.root.map(RIGHT), host.root.map(LEFT)
    os.makedirs(dest + "y")
    one = build(base, "one.tar", "tar", [{"a": ("link", "y"), "b.txt": "b\n"}])
    fm["list_left"].refresh()
    with never_waiting_on(settings + ".kiv-unpacking"):
        fm.layoutFinished()              # a start
        host.join_threads("discardLeftovers")
        run_row(host, fm, one, ROWS["target"])
    assert messages[-1] == info("Finished\nLinks left out, as their record could not be written: 1\na")
    assert open(dest + "b.txt").read() == "b\n" and not os.path.lexists(dest + "a")
    assert open(settings + "settings").read() == "config.osd.language=en_GB\n"
    assert os.readlink(settings + ".kiv-archive-links") == "settings"
    # the extraction's own record replaced the FIFO, and went once empty
    assert sorted(os.listdir(settings)) == [".kiv-archive-links", "settings"]
    out = capsys.readouterr().out
    assert out.count("KIVmain.extract: %s.kiv-unpacking: damaged, not trusted: a FIFO" % settings) == 2
    assert "KIVmain.extract: %s.kiv-archive-links: damaged, not trusted: a symbolic link" % settings in out


@pytest.fixture
def box_tools(host, monkeypatch):
    """busybox's applets in the place of the named tools, as the box has them."""
    busybox = command_path("busybox")

    def use(*tools):
        if not busybox:
            pytest.skip("no busybox here")
        tools_first(monkeypatch, host.root.map("/home/root/.box-tools/"),
                    {tool: '#!/bin/sh\nexec %s %s "$@"\n' % (busybox, tool) for tool in tools})
    return use


@pytest.mark.parametrize("tool,ext", [("unzip", "zip"), ("busybox unzip", "zip"), ("7z", "7z"), ("tar", "tar.gz"),
                                      ("busybox tar", "tar")])
@pytest.mark.parametrize("name,neighbour", [("Picons [1] *.", "Picons 1 x."), ("Picons *.", "Picons 1."),
                                            ("what?\\.", "whatX.")])
def test_the_archive_named_is_the_archive_extracted(host, fm, console_runs, messages, box_tools, tool, ext, name,
                                                    neighbour):
    """unzip, 7za (and unrar) read brackets, stars, question marks and backslashes in an archive's
    name as a pattern, which the neighbour's name matches."""
    if tool.startswith("busybox"):
        box_tools(tool.split()[1])
    kind = {"zip": "zip", "7z": "7z", "tar.gz": "tar", "tar": "tar"}[ext]
    base = host.root.map(LEFT)
    archive_of(base, neighbour + ext, kind, {"neighbour.txt": b"wrong\n"})
    archive_of(base, name + ext, kind, {"named.txt": b"right\n"})
    fm["list_left"].refresh()
    run_row(host, fm, name + ext, ROWS["target"])
    assert messages[-1] == FINISHED
    assert sorted(os.listdir(host.root.map(RIGHT))) == ["named.txt", "r.txt"]


@pytest.mark.parametrize("kind", ["tar", "busybox tar"])
def test_nothing_an_archive_brings_shares_its_data_with_a_file_outside(host, fm, console_runs, messages, box_tools,
                                                                         kind):
    """busybox tar keeps "../" in a hard link's target: a stranger's archive would make a file of
    the user's folder a second name of a system file, which an edit in place would rewrite."""
    import tarfile
    if kind.startswith("busybox"):
        box_tools("tar")
    dest = host.root.map(RIGHT)
    secret = host.root.map("/etc/secret/passwd")
    write(secret, b"root:x:0:0::/root:/bin/sh\n")
    # from the unpacking folder, as deep below the chosen one as any
    target = os.path.relpath(secret, dest + "x/y")
    with tarfile.open(host.root.map(LEFT) + "stranger.tar", "w") as t:
        readme = tarfile.TarInfo("readme.txt")
        readme.size = 6
        t.addfile(readme, io.BytesIO(b"hello\n"))
        link = tarfile.TarInfo("notes.txt")
        link.type, link.linkname = tarfile.LNKTYPE, target
        t.addfile(link)
    fm["list_left"].refresh()
    console = run_row(host, fm, "stranger.tar", ROWS["target"])
    if kind == "tar":
        # GNU tar refuses the link itself: the console keeps its report
        host.press("OK")
        assert messages[-1] == FAILED
    else:
        assert messages[-1] == info("Finished\n"
                                    "Entries left out, as they are second names of files outside the archive: 1\n"
                                    "notes.txt")
        assert open(dest + "readme.txt").read() == "hello\n"
    assert not os.path.lexists(dest + "notes.txt") and os.stat(secret).st_nlink == 1 and not leftovers(dest)


@pytest.mark.parametrize("kind", ["tar", "busybox tar"])
def test_an_archives_own_hard_links_land_as_links_on_another_disk(host, fm, console_runs, messages, box_tools, kind):
    """Five names of one 2 MiB file, below a mount point with 4 MiB: judged once, copied once."""
    dest, base = host.root.map(RIGHT), host.root.map(LEFT)
    work = base + ".work/"
    write(work + "disk/big.bin", blob(2 << 20, 7))
    for i in range(4):
        os.link(work + "disk/big.bin", work + "disk/same%d.bin" % i)
    write(work + "top.bin", blob(3 << 20, 8))
    subprocess.run(["tar", "-cf", base + "links.tar", "disk", "top.bin"], cwd=work, check=True)
    subprocess.run(["rm", "-rf", work], check=True)
    if kind.startswith("busybox"):
        box_tools("tar")
    fm["list_left"].refresh()
    os.makedirs(dest + "disk")
    with mounted(dest + "disk", size="4m"):
        run_row(host, fm, "links.tar", ROWS["target"])
        assert messages[-1] == FINISHED
        names = ["big.bin"] + ["same%d.bin" % i for i in range(4)]
        assert sorted(os.listdir(dest + "disk")) == sorted(names)
        assert len({os.stat(dest + "disk/" + n).st_ino for n in names}) == 1
        assert os.stat(dest + "disk/big.bin").st_nlink == 5 and open(dest + "disk/same3.bin", "rb").read() == blob(2 << 20, 7)
        assert not leftovers(dest) and not leftovers(dest + "disk")


class Loop:
    """A loop device of the test's. Loop devices are the machine's: once detached, its number may
    be another test's at once, so it is detached once and never again."""

    def __init__(self, device):
        self.device, self.held = device, True

    def detach(self):
        if self.held:
            self.held = False
            subprocess.run(["losetup", "-d", self.device], check=True)


@contextlib.contextmanager
def attached(image):
    """`image` on a loop device of its own (a Loop), for the block; skips where this machine has
    none."""
    r = subprocess.run(["losetup", "-f", "--show", image], capture_output=True, text=True)
    if r.returncode != 0:
        pytest.skip("no loop device here: " + (r.stderr.strip() or "losetup failed"))
    loop = Loop(r.stdout.strip())
    try:
        yield loop
    finally:
        loop.detach()


def test_an_archives_link_stays_on_record_when_its_disk_comes_back_under_another_number(host, fm, console_runs,
                                                                                       messages, tmp_path):
    image = str(tmp_path / "usb.img")
    with open(image, "wb") as f:
        f.truncate(16 << 20)
    made = subprocess.run(["mkfs.ext4", "-q", "-F", image], capture_output=True, text=True)
    if made.returncode != 0:
        pytest.skip("no ext4 file system can be made here: " + made.stderr.strip())
    usb, base = host.root.map("/media/usb/"), host.root.map(LEFT)
    os.makedirs(usb)
    one = build(base, "one.tar", "tar", [{"sub/a": ("link", "../y")}])
    three = build(base, "three.tar", "tar", [{"a/evil.txt": "evil\n"}])
    fm["list_left"].refresh()

    def extract_one(folder):
        os.makedirs(folder + "y")
        os.makedirs(folder + "sub")
        fm["list_right"].changeDir(folder)
        run_row(host, fm, one, ROWS["target"])
        assert messages[-1] == FINISHED and os.readlink(folder + "sub/a") == "../y"
        assert not leftovers(folder)             # nothing of ours uses the disk when it goes
        host.press("OK")
    with attached(image) as first:
        with mounted(usb, device=first.device):
            extract_one(usb)
            number = os.stat(usb).st_dev
        # while the disk is away, another extraction with a link of its own rewrites the record
        extract_one(host.root.map(RIGHT))
        with attached(image) as second:
            first.detach()
            with mounted(usb, device=second.device):
                assert os.stat(usb).st_dev != number
                fm["list_right"].changeDir(usb + "sub/")
                run_row(host, fm, three, ROWS["target"])
                assert messages[-1] == info(
                    "Finished\nEntries left out, as the folder has a link or another kind of entry by that name: 1")
                assert os.listdir(usb + "y") == [] and not leftovers(usb + "sub")


# In a UI of its own (a fresh interpreter over the test's root): the file manager extracts
# update.tar from the left pane into the right one, and prints the outcome. The preloaded library
# acts in this process only; the tools it starts get none of it.
def _extract_the_update():
    os.environ.pop("LD_PRELOAD", None)
    if os.environ.get("KIV_TEST_END_UI") == "":
        os.environ["KIV_TEST_END_UI"] = str(os.getpid())
    host = hostsim.start()
    host.console_mode("run")
    from actions_support import FM, LEFT as left, RIGHT as right, choose as choose_row, select as select_row
    from file_manager import open_file_manager
    from Plugins.SystemPlugins.FileManagerKIV import main as module
    FM.LeftPath.value, FM.RightPath.value = left, right
    fm = open_file_manager(host)
    select_row(fm, "update.tar")
    host.press("OK")
    choose_row(host, fm, "kompresija_extract_to_target_folder")
    host.join_threads("listArchive")
    host.run_until(lambda: host.events("console.command"))
    host.run_pending()
    host.join_threads("placeUnpacked")
    host.run_pending()
    print("OUTCOME", repr(fm.cacheDialog["message"].getText()))
    host.answer(None, module.KIVmain)


SHIM = os.path.join(__import__("buildtree").TESTMODS, "renameshim.so")


def update_over(host, count):
    """update.tar of `count` new files over their old versions in the right pane, and a folder
    below it on a disk of its own, where the new versions are copied to."""
    dest, base = host.root.map(RIGHT), host.root.map(LEFT)
    new = {"f%02d.bin" % i: blob(64 << 10, 100 + i) for i in range(count)}
    new.update({"disk/d%02d.bin" % i: blob(64 << 10, 200 + i) for i in range(count)})
    archive_of(base, "update.tar", "tar", new)
    old = {rel: blob(64 << 10, 300 + i) for i, rel in enumerate(sorted(new))}
    return dest, new, old


def fresh_ui(host, **env):
    from fresh import run_fresh
    if not os.path.exists(SHIM):
        pytest.skip("no preloadable library in this build: " + SHIM)
    env.setdefault("LD_PRELOAD", SHIM)
    env.update({"KIV_ROOT": str(host.root.path), "PATH": os.environ["PATH"], "PYTHONDONTWRITEBYTECODE": "1"})
    return env, run_fresh


def test_on_a_file_system_without_name_exchange_each_file_is_replaced_whole(host, fm, messages):
    dest, new, old = update_over(host, 6)
    os.makedirs(dest + "disk")
    with mounted(dest + "disk", size="8m"):
        for rel, data in old.items():
            write(dest + rel, data)
        env, run_fresh = fresh_ui(host, KIV_SHIM_NO_EXCHANGE="1")
        out = run_fresh(_extract_the_update, env)
        assert "OUTCOME 'Finished'" in out
        assert {rel: open(dest + rel, "rb").read() for rel in new} == new
        assert not leftovers(dest) and not leftovers(dest + "disk")


def test_a_gui_restart_while_the_tool_runs_ends_the_tool_and_the_next_start_clears_its_folder(host, fm, slow_tool):
    dest = host.root.map(RIGHT)
    update_over(host, 2)
    fm["list_left"].refresh()
    env, run_fresh = fresh_ui(host, KIV_TEST_END_UI="", LD_PRELOAD="")
    run_fresh(_extract_the_update, env, ended_by=signal.SIGTERM)
    # the UI is gone, and with it the one end of the watchdog's pipe: the tool goes too
    wait_for(lambda: os.path.exists(slow_tool) and gone(int(open(slow_tool).read())), "the tool ended")
    assert leftovers(dest)
    fm.layoutFinished()                  # the next start
    host.join_threads("discardLeftovers")
    assert os.listdir(dest) == ["r.txt"]


def test_a_gui_restart_while_the_entries_are_placed_leaves_nothing_of_ours_after_the_next_start(host, fm):
    """Each file is old or new, and whole; what waited in our folders (new versions not placed
    yet, a copy in flight, old versions swapped out) goes at the next start."""
    dest, new, old = update_over(host, 10)
    with contextlib.ExitStack() as mounts:
        # file systems that swap two names in one step, so that each file takes the same steps
        mounts.enter_context(mounted(dest, size="8m"))
        os.makedirs(dest + "disk")
        mounts.enter_context(mounted(dest + "disk", size="8m"))
        for rel, data in old.items():
            write(dest + rel, data)
        # a new version written on the disk, before it takes the old one's name
        env, run_fresh = fresh_ui(host, KIV_SHIM_END_AT="16")
        run_fresh(_extract_the_update, env, ended_by=signal.SIGTERM)
        now = {rel: open(dest + rel, "rb").read() for rel in new}
        assert all(now[rel] in (new[rel], old[rel]) for rel in new)
        assert any(now[rel] == new[rel] for rel in new) and any(now[rel] == old[rel] for rel in new)
        assert leftovers(dest) and leftovers(dest + "disk")
        fm.layoutFinished()
        host.join_threads("discardLeftovers")
        assert not leftovers(dest) and not leftovers(dest + "disk")
        assert sorted(os.listdir(dest + "disk")) == sorted(rel[5:] for rel in new if rel.startswith("disk/"))


def test_extracting_to_the_target_without_a_folder_says_so(host, fm, archives, messages):
    fm["list_right"].changeDir(None)
    start_row(host, fm, "notes.zip", ROWS["target"])
    assert messages == [error("The other pane shows the list of devices. Open a folder there to extract into it.")]
    assert not host.events("console.open")
