"""The archive popup's rows: the preview in the hosted archive viewer, and extraction in the
host's console with the real tools into the other pane's folder, the archive's folder, the box's
temporary folder and its root (both under the test's root), with what the user reads afterwards."""
import contextlib
import os
import subprocess

import pytest

from Screens.Console import Console
from hostsim import map_path

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, RIGHT, choose, error, make, mounted, select

INSIDE = {"notes/a b.txt": "milk\n", "notes/it's.txt": "bread\n"}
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


def extracted(folder):
    return {rel: open(os.path.join(folder, rel)).read() for rel in INSIDE if os.path.exists(os.path.join(folder, rel))}


def run_row(host, fm, name, row):
    select(fm, name)
    host.press("OK")
    choose(host, fm, row)
    # a fast tool may have ended and closed the console already
    console = host.events("console.open")[-1].screen
    assert isinstance(console, Console)
    host.run_until(lambda: console not in host.stack() or console.finished)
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
    assert extracted(dest) == INSIDE
    # the console closed itself; "Finished" is up over the refreshed panes
    assert host.top() is fm and messages == [FINISHED] and fm.cacheDialog.Shown
    assert refreshes(host, fm)[mark:] == ["right", "left"]
    (opened,) = host.events("console.open")
    assert opened.title == "Extracting..." and len(opened.cmdlist) == 1
    assert opened.cmdlist[0].startswith("exec </dev/null; echo Extracting, please wait...\n")
    assert opened.kwargs["closeOnSuccess"] is True and opened.kwargs["finishedCallback"] == fm.run_after
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


@pytest.mark.parametrize("name,line", [
    ("notes.zip", "unzip -o '{a}notes.zip' -d '{r}'"),
    ("notes.tar.gz", "tar -xvf '{a}notes.tar.gz' -C '{r}'"),
    ("notes.7z", "7za x '{a}notes.7z' -o'{r}' -y"),
])
def test_plain_names_give_the_lines_byte_for_byte(host, fm, archives, name, line):
    run_row(host, fm, name, ROWS["target"])
    expected = "exec </dev/null; echo Extracting, please wait...\n" + line.format(a=archives, r=host.root.map(RIGHT))
    assert host.events("console.open")[0].cmdlist == [expected]
    assert [e.cmd for e in host.events("console.command")] == [expected]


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
    assert extracted(host.root.map(target)) == INSIDE and messages == [FINISHED]
    for folder in (host.root.map("/"), host.root.map(LEFT), host.root.map(target), cwd):
        assert not os.path.exists(os.path.join(folder, "owned"))


def test_a_translated_waiting_message_with_an_apostrophe_does_not_stop_the_extraction(host, fm, archives, messages,
                                                                                      monkeypatch):
    monkeypatch.setattr(main, "_", lambda text: "L'archive s'ouvre..." if text == "Extracting, please wait..." else text)
    console = run_row(host, fm, "notes.tar.gz", ROWS["target"])
    assert extracted(host.root.map(RIGHT)) == INSIDE and messages == [FINISHED]
    assert host.events("console.command")[0].output.startswith("L'archive s'ouvre...\n")
    assert console not in host.stack()


def test_a_failed_extraction_says_so_once_the_console_is_closed(host, fm, archives, messages):
    mark = len(host.events("outside.FileList.refresh"))
    console = run_row(host, fm, "damaged.zip", ROWS["target"])
    # the console stays with the tool's own report; the file manager's keys stay under it
    assert host.top() is console and console.errorOcurred
    assert "End-of-central-directory" in console["text"].getText()
    assert messages == [] and not fm.cacheDialog.Shown
    assert refreshes(host, fm)[mark:] == ["right", "left"]
    host.press("OK")
    assert host.top() is fm and messages == [FAILED] and fm.cacheDialog.Shown
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


def test_a_destination_that_cannot_be_written_is_a_failure(host, fm, archives, messages):
    gone = host.root.map("/home/root/gone/")
    os.makedirs(gone)
    fm["list_right"].changeDir(gone)
    os.rmdir(gone)
    console = run_row(host, fm, "notes.tar.gz", ROWS["target"])
    assert console.errorOcurred
    host.press("EXIT")
    assert messages == [FAILED]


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


def big_archive(folder, name):
    """A zip holding more than a small disk takes (random bytes do not shrink)."""
    work = os.path.join(folder, ".work-" + name)
    os.makedirs(work)
    with open(os.path.join(work, "big.bin"), "wb") as f:
        f.write(os.urandom(300 * 1024))
    with open(os.path.join(work, "small.txt"), "w") as f:
        f.write("small\n")
    subprocess.run(["zip", "-q", os.path.join(folder, name), "big.bin", "small.txt"], cwd=work, check=True)
    subprocess.run(["rm", "-rf", work], check=True)


# tools that would ask a question get no keyboard: they end with an error, and the user is told
@pytest.mark.parametrize("case", ["zip with a password", "7z with a password", "zip onto a full disk"])
def test_a_tool_that_asks_ends_and_the_extraction_failed(host, fm, console_runs, messages, case):
    base, dest = host.root.map(LEFT), host.root.map(RIGHT)
    name = {"zip with a password": "secret.zip", "7z with a password": "secret.7z",
            "zip onto a full disk": "big.zip"}[case]
    if case == "zip onto a full disk":
        big_archive(base, name)
    else:
        secret_archive(base, name, "zip" if name.endswith(".zip") else "7z")
    fm["list_left"].refresh()
    with mounted(dest, size="64k") if case == "zip onto a full disk" else contextlib.nullcontext():
        console = run_row(host, fm, name, ROWS["target"])
        assert console.finished and console.errorOcurred
        status = [e.status for e in host.events("console.command")]
        assert status == [{"secret.7z": 255, "big.zip": 50}.get(name, status[0])] and status[0] != 0
        host.press("OK")
        assert messages == [FAILED]
    assert not os.path.exists(os.path.join(dest, "secret.txt"))


def test_leaving_a_running_extraction_says_it_failed(host, fm, archives, messages):
    host.tools.script("unrar", [{"match": "^x ", "sleep_ms": 30000}])
    select(fm, "old.rar")
    host.press("OK")
    choose(host, fm, ROWS["target"])
    console = host.top()
    host.run_until(lambda: any(c.get("tool") == "unrar" for c in host.commands()), timeout=30)
    mark = len(host.events("outside.FileList.refresh"))
    host.press("EXIT")
    host.run_pending()
    assert console not in host.stack() and host.top() is fm
    assert messages == [FAILED] and fm.cacheDialog.Shown
    assert refreshes(host, fm)[mark:] == ["right", "left"]
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


def test_rar_goes_to_unrar(host, fm, archives, messages):
    dest = host.root.map(RIGHT)
    host.tools.script("unrar", [{"match": "^x ", "stdout": "Extracting from old.rar\nAll OK\n",
                                 "create": [dest + "from-rar.txt"]}])
    run_row(host, fm, "old.rar", ROWS["target"])
    calls = [c for c in host.commands() if c.get("tool") == "unrar"]
    assert [c["argv"] for c in calls] == [["x", archives + "old.rar", dest, "-o+"]]
    assert os.path.exists(dest + "from-rar.txt") and messages == [FINISHED]


@pytest.mark.parametrize("name", ["tool_1.0_all.ipk", "x.txt", "README"])
def test_packages_and_other_files_start_nothing(host, fm, archives, messages, name):
    mark = len(host.events("outside.FileList.refresh"))
    fm.extract(archives + name, host.root.map(RIGHT))
    assert host.top() is fm and not host.events("console.open") and messages == []
    assert refreshes(host, fm)[mark:] == []


def test_a_console_that_cannot_open_is_logged(host, fm, archives, monkeypatch, capsys, messages):
    monkeypatch.delattr(main, "Console")            # an image without the host's console
    fm.extract(archives + "notes.zip", host.root.map(RIGHT))
    assert "FileManagerKIV - KIVmain.extract: " in capsys.readouterr().out
    assert host.top() is fm and messages == []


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
