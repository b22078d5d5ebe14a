"""The swap-file manager, driven as a user would: its places and state read from the mount and
swap tables, the save checks, real enable and disable runs in the console (the real dd, the fake
swap tools) and the outcome it reports."""
import os
import subprocess

import pytest

from Plugins.Extensions.tManager import tarne2swap
from Plugins.Extensions.tManager.tarne2swap import Swap, TarneConsole, checkDev
from Screens.MessageBox import MessageBox

HEADER = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
HDD = "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n"
USB = "/dev/sdb1 /media/usb vfat rw,relatime 0 0\n"
MOUNTS_SAMPLE = ("rootfs / rootfs rw 0 0\n/dev/root / ext4 rw,relatime 0 0\nproc /proc proc rw 0 0\n"
                 "tmpfs /media tmpfs rw,size=64k 0 0\n" + HDD + USB +
                 "/dev/sdc1 /media/My\\040Stick vfat rw 0 0\n")
MARKER = "/etc/enigma2/.swap"


@pytest.fixture(autouse=True)
def quick_console():
    tarne2swap.autocloseconsoledelay.value = "3"
    yield
    tarne2swap.autocloseconsoledelay.value = "10"


def lay_out(host, mounts=HDD + USB, swaps=HEADER, folders=("/media/hdd", "/media/usb")):
    for f in folders:
        host.root.mkdir(f)
    if mounts is not None:
        host.root.write("/proc/mounts", mounts)
    if swaps is not None:
        host.root.write("/proc/swaps", swaps)


def rows(screen):
    return [(r[0], r[1].getText()) for r in screen["config"].list]


def status(screen):
    return screen["conn"].getText()


def make_active(host, box_path, mb=1):
    """A swap file made and switched on with the fake tools, as an earlier run would have."""
    path = host.root.map(box_path)
    with open(path, "wb") as f:
        f.write(b"\0" * (mb << 20))
    os.chmod(path, 0o600)
    for tool in ("mkswap", "swapon"):
        subprocess.run([tool, path], check=True, capture_output=True)
    return path


def save_and_run(host, screen):
    """Green, the half-second delay, the console's run to its end and OK: back on the screen."""
    host.press("GREEN")
    host.advance(500)
    console = host.top()
    assert isinstance(console, TarneConsole) and console.getTitle() == "Swap Manager"
    host.run_until(lambda: console.finished)
    output = console["text"].getText()
    host.press("OK")
    assert host.top() is screen
    return console, output


def tool_calls(host):
    return [" ".join([c["tool"]] + c["argv"]) for c in host.commands() if c["source"] == "tool"]


@pytest.mark.parametrize("mounts,places", [
    (MOUNTS_SAMPLE, [("/media/hdd/", "HDD"), ("/media/usb/", "USB")]),
    ("/dev/sdb1 /media/usb1 vfat rw 0 0\n", [("/media/usb1/", "USB1")]),
    (USB + HDD + USB, [("/media/usb/", "USB"), ("/media/hdd/", "HDD")]),
    ("/dev/sda1 /media/hdd2 ext4 rw 0 0\n", None),
    ("", None),
    (None, None),
])
def test_places_from_the_mount_table(host, mounts, places):
    lay_out(host, mounts=mounts)
    assert checkDev() == places


@pytest.mark.parametrize("swaps,state,entries", [
    (HEADER, "NOT active", [("Activate Swap File?", "no"), ("Swap file size", "8 MB"),
                            ("Swap file location", "HDD")]),
    (HEADER + "/media/usb/swapfile                     file\t\t131068\t\t0\t\t-2\n", "ACTIVE",
     [("Activate Swap File?", "yes"), ("Swap file size", "128 MB"), ("Swap file location", "USB")]),
    # the swap file among every line; a partition listed first is someone else's
    (HEADER + "/dev/sda2                               partition\t1048572\t\t0\t\t-2\n"
     "/media/usb/swapfile                     file\t\t8188\t\t0\t\t-3\n", "ACTIVE",
     [("Activate Swap File?", "yes"), ("Swap file size", "8 MB"), ("Swap file location", "USB")]),
    (HEADER + "/media/usb/old\\040swapfile              file\t\t12288\t\t0\t\t-2\n", "ACTIVE",
     [("Activate Swap File?", "yes"), ("Swap file size", "8 MB"), ("Swap file location", "USB")]),
    (HEADER + "/dev/sda2 partition big 0 -2\n", "NOT active",
     [("Activate Swap File?", "no"), ("Swap file size", "8 MB"), ("Swap file location", "HDD")]),
    (None, "NOT active", [("Activate Swap File?", "no"), ("Swap file size", "8 MB"),
                          ("Swap file location", "HDD")]),
])
def test_load_takes_the_system_state_over(host, swaps, state, entries):
    lay_out(host, swaps=swaps)
    screen = host.open(Swap)
    assert status(screen) == "Current Status: Swap is " + state
    assert rows(screen) == entries
    assert screen.getTitle() == "Manage Swap File"
    assert screen["oktext"].getText() == "Save" and screen["canceltext"].getText() == "Exit"
    assert screen.active_in_system is (state == "ACTIVE")


def test_no_storage_device(host):
    lay_out(host, mounts="/dev/sda1 /media/hdd2 ext4 rw 0 0\n")
    screen = host.open(Swap)
    assert status(screen) == "No storage device found!" and screen["config"].list == []
    assert screen.mydev is None
    host.press("GREEN")
    assert status(screen) == "Swap is already disabled."
    host.press("EXIT")
    assert host.top() is host.session.infobar


def test_enabling_with_no_place_builds_nothing(host):
    lay_out(host)
    screen = host.open(Swap)
    host.press("RIGHT")
    host.root.write("/proc/mounts", "")       # the device went away; the reload finds none
    screen.first_load = True
    screen.loadSetting()
    host.press("GREEN")
    assert status(screen) == "No storage device found!" and host.top() is screen
    assert not host.events("container.execute")


def test_nothing_to_do(host):
    lay_out(host)
    screen = host.open(Swap)
    host.press("GREEN")
    assert status(screen) == "Swap is already disabled." and host.top() is screen


@pytest.mark.parametrize("policy", ["default", "keep"])
@pytest.mark.parametrize("area", [
    "/media/hdd/swapfile                     file\t\t33554428\t\t0\t\t-2\n",   # 32 GB
])
def test_an_unchanged_screen_changes_nothing(host, policy, area):
    host.config_policy(out_of_choices=policy)
    lay_out(host, swaps=HEADER + area)
    screen = host.open(Swap)
    assert screen.swap_location.value in ("/media/hdd/", "/media/usb/")
    host.press("GREEN")
    assert status(screen) == "No changes detected."
    host.advance(1000)
    assert host.top() is screen and not host.events("container.execute")


def test_green_twice_opens_one_console(host):
    lay_out(host)
    screen = host.open(Swap)
    host.press("RIGHT")
    host.press("GREEN")
    assert status(screen) == "Applying changes... Please wait." and screen.working
    host.advance(200)
    host.press("GREEN")
    host.advance(300)
    assert [type(s) for s in host.stack()][-2:] == [Swap, TarneConsole]
    assert status(screen) == "Processing swap file..."
    host.run_until(lambda: host.top().finished)
    host.press("OK")
    assert len(host.events("container.execute")) == 1 and not screen.working


def test_closing_before_the_apply_runs_nothing(host, capsys):
    lay_out(host)
    host.open(Swap)
    host.press("RIGHT")
    host.press("GREEN")
    host.press("EXIT")
    host.advance(1000)
    assert host.top() is host.session.infobar and not host.events("container.execute")
    assert "Dsave" not in capsys.readouterr().out


def test_not_enough_free_space(host):
    lay_out(host, folders=("/media/usb",))
    os.symlink("/proc", host.root.map("/media/hdd"))   # a folder with nothing free
    screen = host.open(Swap)
    host.press("RIGHT")
    host.press("GREEN")
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_ERROR
    assert box.text == "Not enough free space on device!\n\nAvailable: 0 MB\nRequested: 8 MB"
    assert not screen.working
    host.press("OK")
    host.advance(1000)
    assert host.top() is screen and not host.events("container.execute")


def test_failed_space_check_goes_on_and_a_failed_enable_says_so(host, capsys):
    lay_out(host, folders=("/media/hdd",))               # /media/usb is listed but missing
    screen = host.open(Swap)
    host.press("RIGHT")
    host.press("DOWN")
    host.press("DOWN")
    host.press("RIGHT")
    assert screen.swap_location.value == "/media/usb/"
    console, output = save_and_run(host, screen)
    assert "[Swap] Error checking free space: [Errno 2] No such file or directory" in capsys.readouterr().out
    assert "No such file or directory" in output and "FINISHED" not in output
    assert status(screen) == "Error: Swap could not be activated."
    assert rows(screen)[0] == ("Activate Swap File?", "no")


def test_enable_in_a_root_with_a_blank_and_a_quote(host, tmp_path, monkeypatch):
    monkeypatch.setenv("KIV_ROOT", str(tmp_path / "the box's root"))
    lay_out(host)
    host.root.write(MARKER, "stale\n")
    screen = host.open(Swap)
    host.press("RIGHT")
    console, output = save_and_run(host, screen)
    assert output.startswith("Step 1/3: Creating 8 MB file...\n(This may take some time")
    assert "8388608 bytes" in output                    # the real dd
    assert "Setting up swapspace version 1" in output and "insecure" not in output
    assert output.endswith("--- FINISHED SUCCESSFULLY ---\n\nExecution finished.\n")
    assert status(screen) == "Success: Swap is now ACTIVE."
    assert rows(screen) == [("Activate Swap File?", "yes"), ("Swap file size", "8 MB"),
                            ("Swap file location", "HDD")]
    path = host.root.map("/media/hdd/swapfile")
    assert os.path.getsize(path) == 8 << 20 and os.stat(path).st_mode & 0o777 == 0o600
    assert host.root.read(MARKER) == "/media/hdd/swapfile\n"
    assert host.root.read("/proc/swaps").splitlines()[1].split()[:3] == ["/media/hdd/swapfile", "file", "8188"]
    mapped = host.root.map("/media/hdd/swapfile")
    assert tool_calls(host) == ["swapoff -- " + mapped, "mkswap -- " + mapped, "swapon -- " + mapped, "sync"]
    (line,) = [e.cmd for e in host.events("container.execute")]
    assert "killall" not in line and "/dev/zero" in line


def test_enable_on_a_disk_whose_path_is_no_utf8(host, tmp_path, monkeypatch):
    """The disk is mounted at a path that is no UTF-8 (here the box's root stands for it): the
    line the console gets is text the host takes, and its names hold the path's own bytes."""
    root = os.fsencode(tmp_path) + b"/disks \xe9 'x'"
    os.mkdir(root)
    monkeypatch.setenv("KIV_ROOT", os.fsdecode(root))
    lay_out(host)
    host.root.mkdir("/etc/enigma2")
    screen = host.open(Swap)
    host.press("RIGHT")
    console, output = save_and_run(host, screen)
    assert output.endswith("--- FINISHED SUCCESSFULLY ---\n\nExecution finished.\n")
    assert status(screen) == "Success: Swap is now ACTIVE."
    assert os.path.getsize(root + b"/media/hdd/swapfile") == 8 << 20
    assert host.root.read(MARKER) == "/media/hdd/swapfile\n"
    (line,) = [e.cmd for e in host.events("container.execute")]
    line.encode("utf-8")                                  # strict: the host's console takes it


def test_disable_a_file_whose_name_is_no_utf8(host):
    """The marker names the active file, at a path that is no UTF-8: it is switched off and
    removed by its own bytes."""
    lay_out(host)
    name = os.fsdecode(b"/media/hdd/caf\xe9/swapfile")
    host.root.mkdir(os.path.dirname(name))
    active = make_active(host, name)
    host.root.write(MARKER, os.fsencode(name) + b"\n")
    screen = host.open(Swap)
    assert status(screen) == "Current Status: Swap is ACTIVE"
    host.press("LEFT")
    console, output = save_and_run(host, screen)
    assert status(screen) == "Success: Swap is now DISABLED."
    assert not os.path.exists(active) and host.root.read("/proc/swaps") == HEADER


def test_resize_and_move_an_active_file(host):
    lay_out(host, swaps=HEADER)
    old = make_active(host, "/media/hdd/swapfile")
    screen = host.open(Swap)
    assert rows(screen)[2] == ("Swap file location", "HDD")
    host.press("DOWN")
    host.press("RIGHT")                                   # 16 MB
    host.press("DOWN")
    host.press("RIGHT")                                   # USB
    save_and_run(host, screen)
    assert status(screen) == "Success: Swap is now ACTIVE."
    assert rows(screen)[1:] == [("Swap file size", "16 MB"), ("Swap file location", "USB")]
    assert os.path.getsize(host.root.map("/media/usb/swapfile")) == 16 << 20
    assert os.path.exists(old)                            # the old file stays on its device
    assert [ln.split()[0] for ln in host.root.read("/proc/swaps").splitlines()[1:]] == ["/media/usb/swapfile"]


def test_disable_removes_the_file_that_was_active(host):
    lay_out(host)
    active = make_active(host, "/media/hdd/swapfile")
    other = host.root.write("/media/usb/swapfile", "someone else's file")
    host.root.write(MARKER, "/media/hdd/swapfile\n")
    screen = host.open(Swap)
    host.press("LEFT")                                    # no
    host.press("DOWN")
    host.press("DOWN")
    host.press("RIGHT")                                   # the location entry now names USB
    console, output = save_and_run(host, screen)
    assert output.startswith("Stopping swap...\n\nDeleting file...\n")
    assert output.endswith("--- SWAP REMOVED ---\n\nExecution finished.\n")
    assert status(screen) == "Success: Swap is now DISABLED."
    assert not os.path.exists(active) and os.path.exists(other)
    assert not host.root.exists(MARKER)
    assert host.root.read("/proc/swaps") == HEADER


def test_disable_a_file_with_a_blank_in_its_name(host):
    lay_out(host)
    active = make_active(host, "/media/usb/old swapfile")
    screen = host.open(Swap)
    host.press("LEFT")
    save_and_run(host, screen)
    assert status(screen) == "Success: Swap is now DISABLED." and not os.path.exists(active)


def test_disable_that_leaves_swap_on_says_so(host):
    lay_out(host)
    active = make_active(host, "/media/hdd/swapfile")
    host.tools.script("swapoff", [{"match": ".", "stderr": "swapoff: busy\n", "exit": 255}])
    screen = host.open(Swap)
    host.press("LEFT")
    console, output = save_and_run(host, screen)
    assert status(screen) == "Error: Swap could not be deactivated."
    assert "Deleting file" not in output and os.path.exists(active)     # never removed while in use


ZRAM = "/dev/zram0                              partition\t\t262140\t\t0\t\t100\n"
PARTITION = "/dev/sda2                               partition\t1048572\t\t0\t\t-2\n"
RAM_FILE = "/dev/swapfile                           file\t\t8188\t\t0\t\t-2\n"


def listed(host):
    return [ln.split()[0] for ln in host.root.read("/proc/swaps").splitlines()[1:]]


# areas that are not the manager's swap file are left alone, whatever a run does
@pytest.mark.parametrize("other", [ZRAM, PARTITION, RAM_FILE])
@pytest.mark.parametrize("step", ["load", "enable", "disable"])
def test_other_swap_areas_are_left_alone(host, other, step):
    lay_out(host, swaps=HEADER + other)
    device = other.split()[0]
    if step == "disable":
        make_active(host, "/media/hdd/swapfile")
    screen = host.open(Swap)
    if step == "load":
        assert status(screen) == "Current Status: Swap is NOT active"
        host.press("GREEN")
        assert status(screen) == "Swap is already disabled."
        assert not host.events("container.execute")
    else:
        assert status(screen) == "Current Status: Swap is " + ("ACTIVE" if step == "disable" else "NOT active")
        host.press("RIGHT" if step == "enable" else "LEFT")
        console, output = save_and_run(host, screen)
        assert status(screen) == ("Success: Swap is now ACTIVE." if step == "enable" else
                                  "Success: Swap is now DISABLED.")
        assert "swapoff -a" not in tool_calls(host)
        assert host.root.exists("/media/hdd/swapfile") is (step == "enable")
    assert listed(host)[0] == device


def test_the_marker_names_the_file_among_two(host):
    lay_out(host)
    make_active(host, "/media/hdd/swapfile")
    make_active(host, "/media/usb/swapfile", mb=2)
    host.root.write(MARKER, "/media/usb/swapfile\n")
    screen = host.open(Swap)
    assert rows(screen)[1:] == [("Swap file size", "8 MB"), ("Swap file location", "USB")]
    host.press("LEFT")
    save_and_run(host, screen)
    assert listed(host) == ["/media/hdd/swapfile"] and not host.root.exists("/media/usb/swapfile")


@pytest.mark.parametrize("when", ["before green", "between green and the apply"])
def test_a_place_that_has_gone_is_found_out_when_saving(host, when):
    lay_out(host)
    screen = host.open(Swap)
    host.press("RIGHT")
    host.press("DOWN")
    host.press("DOWN")
    host.press("RIGHT")
    assert screen.swap_location.value == "/media/usb/"
    if when == "before green":
        host.root.write("/proc/mounts", HDD)               # the stick was pulled
        host.press("GREEN")
    else:
        host.press("GREEN")
        host.root.write("/proc/mounts", HDD)
        host.advance(500)
    assert status(screen) == "No storage device found!" and not screen.working
    assert host.top() is screen and not host.events("container.execute")
    assert not host.root.exists("/media/usb/swapfile")


def test_a_resize_whose_swapoff_fails_says_so_and_keeps_the_file(host):
    lay_out(host)
    active = make_active(host, "/media/hdd/swapfile")
    host.tools.script("swapoff", [{"match": ".", "stderr": "swapoff: busy\n", "exit": 255}])
    screen = host.open(Swap)
    host.press("DOWN")
    host.press("RIGHT")                                   # 16 MB in the same place
    console, output = save_and_run(host, screen)
    assert "The swap file is in use and cannot be switched off." in output and "Step 1/3" not in output
    assert status(screen) == "Error: Swap file could not be resized."
    assert os.path.getsize(active) == 1 << 20 and listed(host) == ["/media/hdd/swapfile"]
    assert rows(screen)[1] == ("Swap file size", "8 MB")


@pytest.mark.parametrize("mounts,places", [
    ("//nas/films /media/hdd cifs rw 0 0\n" + USB, [("/media/usb/", "USB")]),
    ("nas:/export /media/hdd nfs4 rw,vers=4 0 0\n", None),
    ("gdrive: /media/usb fuse.rclone rw 0 0\nuser@nas:/ /media/hdd fuse.sshfs rw 0 0\n", None),
    ("/dev/sdb1 /media/usb fuseblk rw 0 0\n", [("/media/usb/", "USB")]),
])
def test_only_local_block_devices_are_places(host, mounts, places):
    lay_out(host, mounts=mounts)
    assert checkDev() == places


def test_enable_that_fails_late_removes_its_file(host):
    lay_out(host)
    host.tools.script("mkswap", [{"match": ".", "stderr": "mkswap: failed\n", "exit": 1}])
    screen = host.open(Swap)
    host.press("RIGHT")
    console, output = save_and_run(host, screen)
    assert "mkswap: failed" in output
    assert status(screen) == "Error: Swap could not be activated."
    assert not host.root.exists("/media/hdd/swapfile") and not host.root.exists(MARKER)


def test_aborted_enable_removes_its_file(host, tmp_path):
    lay_out(host)
    host.tools.script("mkswap", [{"match": ".", "wait_for": str(tmp_path / "never")}])
    screen = host.open(Swap)
    host.press("RIGHT")
    host.press("GREEN")
    host.advance(500)
    console = host.top()
    host.run_until(lambda: "Formatting" in console["text"].getText())
    assert host.root.exists("/media/hdd/swapfile")
    host.press("EXIT")
    host.press("OK")
    assert host.top() is screen
    assert status(screen) == "Process was aborted!"
    assert not host.root.exists("/media/hdd/swapfile")
    assert "killall" not in [c.get("tool") for c in host.commands()]


def test_texts_pass_through_the_panel_translation(host):
    host.translation("mark")
    lay_out(host)
    screen = host.open(Swap)
    assert status(screen) == "\u00abCurrent Status: Swap is NOT active\u00bb"
    assert screen.getTitle() == "\u00abManage Swap File\u00bb"
    assert rows(screen)[1] == ("\u00abSwap file size\u00bb", "8 MB")     # choice labels stay
    host.press("GREEN")
    assert status(screen) == "\u00abSwap is already disabled.\u00bb"


def test_console_result_other_than_an_abort(host):
    lay_out(host)
    screen = host.open(Swap)
    screen.scriptReturn()
    assert status(screen) == "Success: Swap is now DISABLED."
    screen.scriptReturn(5)
    assert status(screen) == "Process was aborted!"
    assert screen.findSwap() is None
    host.root.write("/proc/swaps", HEADER + "/media/hdd/swapfile file 131068 0 -2\n")
    assert screen.findSwap() == ("/media/hdd/", 131068)
