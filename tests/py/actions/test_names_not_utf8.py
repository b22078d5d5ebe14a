"""Files named in Latin-1, as a FAT stick holds them: extracting, running and installing them
reaches each tool with the name's exact bytes, through console lines the host takes (valid
UTF-8), and the tools' output reaches the console screen whatever bytes it holds."""
import os
import subprocess

import pytest

from Screens.Console import Console

from actions_support import LEFT, RIGHT, answer, choose, select_bytes

LATIN1 = b"caf\xe9"


def opened_lines(host):
    lines = [line for e in host.events("console.open") for line in e.cmdlist]
    for line in lines:
        line.encode("utf-8")                 # the host's container refuses any other line
    return lines


@pytest.fixture
def console_runs(host):
    host.console_mode("run")


def test_an_archive_and_its_members_named_in_latin1_extract_byte_for_byte(host, fm, console_runs, messages,
                                                                          tmp_path, monkeypatch):
    monkeypatch.setenv("TAR_OPTIONS", "--quoting-style=literal")      # names printed raw, as the box's tar does
    work = tmp_path / "work"
    os.makedirs(os.fsencode(work / "notes"))
    for name in (LATIN1 + b".txt", "Čćž.txt".encode()):
        with open(os.fsencode(work / "notes") + b"/" + name, "w") as f:
            f.write("inside\n")
    archive = os.fsencode(host.root.map(LEFT)) + LATIN1 + b".tar"
    subprocess.run([b"tar", b"-cf", archive, b"notes"], cwd=work, check=True)
    fm["list_left"].refresh()
    host.pipe_chunk(1)                      # every character of the tool's listing split between reads
    select_bytes(fm, LATIN1 + b".tar")
    host.press("OK")
    choose(host, fm, "kompresija_extract_to_target_folder")
    host.join_threads("listArchive")
    host.run_until(lambda: host.events("console.command"))
    host.run_pending()
    host.join_threads("placeUnpacked")      # the entries move in on a worker
    host.run_pending()
    dest = os.fsencode(host.root.map(RIGHT)) + b"notes/"
    assert sorted(os.listdir(dest)) == sorted([LATIN1 + b".txt", "Čćž.txt".encode()])
    assert messages[-1][1:3] == ("Information", "Finished")
    opened_lines(host)
    (command,) = host.events("console.command")
    assert command.status == 0 and "notes/caf\ufffd.txt" in command.output and "notes/Čćž.txt" in command.output


def test_a_script_named_in_latin1_runs_and_its_output_is_shown(host, fm, console_runs, monkeypatch):
    monkeypatch.setenv("KIV_SIM_SCRIPT_EXEC", "1")       # the box's sh runs it, not only records it
    base = os.fsencode(host.root.map(LEFT))
    marker = host.root.map("/tmp/marker")
    os.makedirs(host.root.map("/tmp"), exist_ok=True)
    with open(base + LATIN1 + b".sh", "wb") as f:
        f.write(b"printf 'caf\\351 \\303'\necho \"$0\" > '" + marker.encode() + b"'\n")
    fm["list_left"].refresh()
    select_bytes(fm, LATIN1 + b".sh")
    host.press("OK")
    choose(host, fm, "run_script")
    console = host.top()
    assert isinstance(console, Console)
    host.run_until(lambda: console.finished)
    assert open(marker, "rb").read() == base + LATIN1 + b".sh\n"
    assert len(opened_lines(host)) == 2 and not console.errorOcurred
    assert "caf\ufffd \ufffd" in console["text"].getText()
    host.press("OK")
    assert host.top() is fm and fm["actions"].enabled


def test_a_package_in_a_folder_named_in_latin1_goes_to_the_package_manager_byte_for_byte(host, fm, console_runs):
    folder = os.fsencode(host.root.map("/media/usb/")) + LATIN1 + b"/"
    os.makedirs(folder)
    open(folder + b"tool_1.0_all.ipk", "w").close()
    fm["list_left"].changeDir(os.fsdecode(folder))
    select_bytes(fm, b"tool_1.0_all.ipk")
    host.press("OK")
    assert fm.popup_response1 == "install_ipk"
    answer(host, yes=True)
    console = host.top()
    host.run_until(lambda: console.finished)
    opened_lines(host)
    installs = [c["argv"] for c in host.commands() if c.get("tool") == "opkg"]
    assert installs[-1] == ["install", os.fsdecode(folder + b"tool_1.0_all.ipk")]
    assert not console.errorOcurred
    host.press("OK")


def typed_before_the_extension(host):
    for _ in range(4):
        host.press("REW")                 # the cursor one to the left
    host.type_text("s")


def extension_replaced(host):
    for _ in range(4):
        host.press("PREVIOUS")            # the character before the cursor deleted
    host.type_text(".md")


def typed_anew(host):
    host.press("PVR")                     # the whole text erased
    host.type_text("cafe.txt")


@pytest.mark.parametrize("name,edit,renamed", [
    # the byte that the keyboard showed as U+FFFD stays the name's
    (LATIN1 + b".txt", typed_before_the_extension, LATIN1 + b"s.txt"),
    (b"\x81ber.txt", extension_replaced, b"\x81ber.md"),          # "über" in code page 437
    (LATIN1 + b".txt", typed_anew, b"cafe.txt"),
])
def test_a_rename_keeps_the_bytes_of_a_name_that_is_no_utf8_where_the_user_kept_them(host, fm, messages,
                                                                                     name, edit, renamed):
    """The keyboard takes valid text only, so it shows such a name as the panes do; what the user
    keeps of it keeps its bytes, and no U+FFFD the user did not type reaches the new name."""
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    from actions_support import from_menu
    base = os.fsencode(host.root.map(LEFT))
    with open(base + name, "w") as f:
        f.write("inside\n")
    fm["list_left"].refresh()
    select_bytes(fm, name)
    from_menu(host, fm, "rename")
    keyboard = host.top()
    assert isinstance(keyboard, VirtualKeyBoard)
    assert keyboard["text"].getText() == name.decode("utf-8", "replace")
    edit(host)
    host.press("GREEN")
    assert messages == [] and os.path.exists(base + renamed) and not os.path.exists(base + name)
    assert open(base + renamed).read() == "inside\n"
