"""The control panel's tools over the sandbox root: swap files made by the real dd and switched
by the fake swap tools, a console to watch and abort, packages installed through the fake opkg,
the softcam feed question and a network restart. No real swap, kill or package command runs."""
import os
import shutil

from scenarios import ours, scenario

HEADER = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
LIST = "usr/lib/enigma2/python/Plugins/Extensions/tManager/kivpackets.txt"


def _write_once(root, rel, text):
    path = os.path.join(root, rel)
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    return path


def storage(root):
    if not ours(root):
        return
    for folder in ("media/hdd", "media/usb", "etc/enigma2"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    _write_once(root, "proc/mounts", "/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n")
    _write_once(root, "proc/swaps", HEADER)


@scenario("swap")
def demo_swap(host):
    """RIGHT on the first row switches the file on, GREEN saves; the console shows the real dd.
    Back on the screen, LEFT and GREEN remove it again."""
    storage(os.environ["KIV_ROOT"])
    from Plugins.Extensions.tManager.tarne2swap import Swap
    host.session.open(Swap)


@scenario("console")
def demo_console(host):
    """A slow line to watch; EXIT aborts it, OK closes once it has ended. The result comes back
    in a message, then the console starts again."""
    from Plugins.Extensions.tManager.tarne2swap import TarneConsole
    from Screens.MessageBox import MessageBox
    line = "for i in $(seq 1 40); do echo \"line $i of 40\"; sleep 0.5; done; echo all done"

    def returned(result):
        text = {10: "The console ended by itself (10).", 5: "The console was aborted (5)."}
        host.session.openWithCallback(lambda *a: start(), MessageBox, text.get(result, repr(result)),
                                      type=MessageBox.TYPE_INFO)

    def start():
        host.session.openWithCallback(returned, TarneConsole, line, "Slow command")
    start()


@scenario("packets")
def demo_packets(host):
    """OK on a row asks, and Yes installs the package through the fake opkg in the console."""
    root = os.environ["KIV_ROOT"]
    path = os.path.join(root, LIST)
    if ours() and not os.path.exists(path):
        from Plugins.Extensions.tManager import kivpackets
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(os.path.join(os.path.dirname(kivpackets.__file__), "kivpackets.txt"), path)
    host.console_mode("run")
    from Plugins.Extensions.tManager.kivpackets import KIVpackets
    host.session.open(KIVpackets)


@scenario("camd")
def demo_camd(host):
    """The softcam feed is missing: Yes installs it through the fake opkg, then the package
    screen opens. EXIT there, and the feed question does not come again."""
    root = os.environ["KIV_ROOT"]
    for rel in ("etc/opkg/cam--extras.conf", "var/lib/opkg/kiv-fake-installed"):
        path = os.path.join(root, rel)
        if ours() and os.path.exists(path):
            os.remove(path)                 # the question comes at every start of the sandbox
    host.console_mode("run")
    from Plugins.Extensions.tManager.KIVcamdInstall import KIVcamdInstall
    from Screens.MessageBox import MessageBox

    def again(answer):
        if answer is True:
            host.session.openWithCallback(again, MessageBox, "Choose \"Install Camd\" once more?")
            KIVcamdInstall(host.session)
    host.session.openWithCallback(again, MessageBox, "Choose \"Install Camd\" once more?")
    KIVcamdInstall(host.session)


@scenario("netrestart")
def demo_netrestart(host):
    """The window waits for the network manager (three seconds here), then closes."""
    host.network["restart_ms"] = 3000
    from Plugins.Extensions.tManager.netrestart import JBNetrestart
    host.session.open(JBNetrestart)
