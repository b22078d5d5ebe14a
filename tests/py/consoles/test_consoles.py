"""Every console of ours shows whatever bytes its tools print: a character split between two
reads, Latin-1 and a lone 0xFF reach the screen, each as that console shows it, and nothing
crashes (the receiver family's own Console decodes each read strictly: its callback would raise
in the host's C++, the crash screen)."""
import os
import subprocess

import pytest

from Components.ScrollLabel import ScrollLabel

from actions_support import LEFT, choose
from panelfix import SCRIPT, link_package_data, open_panel, to_row

# "Čć café ÿ" as a tool prints it on a box whose names are Latin-1
PRINTED = "Čć".encode() + b" caf\xe9 \xff"
REPLACED = "Čć caf\ufffd \ufffd\n"         # the host's Console of ours
DROPPED = "Čć caf \n"                        # the swap manager's console drops what is no UTF-8


def printed_by_a_tool():
    """PRINTED in a fake tool's scripted output (a lone surrogate is a raw byte there)."""
    return os.fsdecode(PRINTED) + "\n"


def printf_line():
    return "printf '%s\\n'" % "".join("\\%03o" % b for b in PRINTED)


def host_console(host):
    return host.events("console.open")[-1].screen


def softcam_feed(host, request):
    from Plugins.Extensions.tManager.KIVcamdInstall import KIVcamdInstall
    # the feed's update fails: its console stays for the output to be read
    host.tools.script("opkg", [{"match": "^update", "stdout": printed_by_a_tool(), "exit": 1}])
    KIVcamdInstall(host.session)
    host.press("OK")                                  # yes to the feed
    return host_console(host)


def package_list(host, request):
    from Plugins.Extensions.tManager.kivpackets import KIVpackets
    host.root.write("/usr/lib/enigma2/python/Plugins/Extensions/tManager/kivpackets.txt", "Tools=tool-x\n")
    host.tools.script("opkg", [{"match": "^install", "stdout": printed_by_a_tool()}])
    host.open(KIVpackets)
    host.press("OK")
    host.press("OK")                                  # yes to the install
    return host_console(host)


def panel_network_info(host, request):
    host.root.write(SCRIPT, printf_line() + "\n")
    os.chmod(host.root.map(SCRIPT), 0o755)
    link_package_data(host.root)
    panel = open_panel(host)
    to_row(host, panel, "ID_network", "ID_networkinfogeneral")
    host.press("OK")
    return host_console(host)


def file_manager_script(host, request):
    fm = request.getfixturevalue("fm")
    request.getfixturevalue("monkeypatch").setenv("KIV_SIM_SCRIPT_EXEC", "1")   # the box's sh runs it
    base = os.fsencode(host.root.map(LEFT))
    with open(base + b"show.sh", "w") as f:
        f.write(printf_line() + "\n")
    fm["list_left"].refresh()
    pane = fm.ACTIVE_LIST
    pane.moveToIndex([row[0] for row in pane.fileList].index("show.sh"))
    host.press("OK")
    choose(host, fm, "run_script")
    return host_console(host)


def file_manager_extraction(host, request):
    fm = request.getfixturevalue("fm")
    tmp_path = request.getfixturevalue("tmp_path")
    monkeypatch = request.getfixturevalue("monkeypatch")
    monkeypatch.setenv("TAR_OPTIONS", "--quoting-style=literal")      # names printed raw, as the box's tar does
    work = tmp_path / "work"
    os.makedirs(work)
    open(os.fsencode(work) + b"/" + PRINTED, "w").close()
    subprocess.run([b"tar", b"-cvf", os.fsencode(host.root.map(LEFT)) + b"names.tar", PRINTED], cwd=work,
                   check=True, capture_output=True)
    fm["list_left"].refresh()
    pane = fm.ACTIVE_LIST
    pane.moveToIndex([row[0] for row in pane.fileList].index("names.tar"))
    host.press("OK")
    choose(host, fm, "kompresija_extract_to_target_folder")
    host.join_threads("listArchive")
    host.run_until(lambda: host.events("console.open"))
    return host_console(host)


def swap_console(host, request):
    from Plugins.Extensions.tManager.tarne2swap import Swap
    host.root.mkdir("/media/hdd")
    host.root.write("/proc/mounts", "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n")
    host.root.write("/proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n")
    host.tools.script("mkswap", [{"match": "", "stdout": printed_by_a_tool()}])
    host.open(Swap)
    host.press("RIGHT")                               # a swap file wanted
    host.press("GREEN")                               # and made in the console
    host.advance(500)
    return host.top()


CALLERS = [(softcam_feed, REPLACED), (package_list, REPLACED), (panel_network_info, REPLACED),
           (file_manager_script, REPLACED), (file_manager_extraction, REPLACED), (swap_console, DROPPED)]


@pytest.mark.parametrize("caller,seen", CALLERS, ids=[c[0].__name__ for c in CALLERS])
def test_a_tools_bytes_reach_the_console(host, request, monkeypatch, caller, seen):
    shown = []
    for method in ("setText", "appendText"):
        def spy(label, text, *more, _original=getattr(ScrollLabel, method)):
            shown.append(text)
            return _original(label, text, *more)
        monkeypatch.setattr(ScrollLabel, method, spy)
    host.console_mode("run")
    host.pipe_chunk(1)                                # every character of the output its own read
    console = caller(host, request)
    # a console closed on success has given up its attributes
    host.run_until(lambda: getattr(console, "finished", True))
    assert seen in "".join(shown)
    host.join_threads()
    host.run_pending()
