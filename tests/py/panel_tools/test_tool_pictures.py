"""Pictures of the tools' screens: no widget cut by its window, no text wider than its widget."""
import pytest

from hostsim import snapshot

HEADER = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
LIST = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/kivpackets.txt"


def open_swap(host):
    from Plugins.Extensions.tManager.tarne2swap import Swap
    host.root.mkdir("/media/hdd")
    host.root.write("/proc/mounts", "/dev/sda1 /media/hdd ext4 rw 0 0\n")
    host.root.write("/proc/swaps", HEADER)
    return host.open(Swap)


def open_console(host):
    from Plugins.Extensions.tManager.tarne2swap import TarneConsole
    console = host.open(TarneConsole, "printf 'Step 1/3: Creating 8 MB file...\\n'", "Swap Manager")
    host.run_until(lambda: console.finished)
    return console


def open_packets(host):
    from Plugins.Extensions.tManager.kivpackets import KIVpackets
    host.root.write(LIST, "------ Tools ------\nFTP server=vsftpd\nSamba file sharing=samba\n")
    return host.open(KIVpackets)


def open_netrestart(host):
    from Plugins.Extensions.tManager.netrestart import JBNetrestart
    host.network["restart_result"] = None
    return host.open(JBNetrestart)


@pytest.mark.parametrize("opener", [open_swap, open_console, open_packets, open_netrestart])
def test_no_widget_is_cut_and_no_text_is_wider_than_its_widget(host, opener):
    screen = opener(host)
    host.advance(100)
    assert snapshot.findings(host) == []
    screen.close()
    host.run_pending()
