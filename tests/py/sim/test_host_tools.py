"""What the control-panel tools need of the host: the fake swap, kill, sync and package tools,
the package browser, the network manager, the panel's translation function and the settings."""
import os
import shutil
import subprocess

import pytest

from Components.config import ConfigSelection, ConfigYesNo, NoSave, configfile

from buildtree import SIM_BIN
HEADER = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"


def run(*argv):
    return subprocess.run(list(argv), capture_output=True, text=True)


def tools_called(host):
    return [(c["tool"], c["argv"]) for c in host.commands() if c["source"] == "tool"]


@pytest.mark.parametrize("tool", ["swapon", "swapoff", "mkswap", "killall", "sync", "opkg", "ifdown", "networking",
                                  "python", "sh"])
def test_dangerous_tools_resolve_to_fakes(host, tool):
    assert shutil.which(tool) == os.path.join(SIM_BIN, tool)


@pytest.mark.parametrize("argv,recorded", [
    (["{script}"], True),
    (["-e", "{script}", "an argument"], True),
    (["-o", "errexit", "--", "{script}"], True),
    (["-c", "echo ran"], False),                       # a command string: this machine's sh
    (["-ec", "echo ran"], False),
    (["-s"], False),                                   # its standard input
    ([], False),
])
def test_the_boxs_sh_records_a_script_and_runs_a_command_string(host, argv, recorded):
    script = host.root.write("/home/root/x.sh", "echo ran\n")
    argv = [a.format(script=script) for a in argv]
    r = subprocess.run(["sh"] + argv, input="echo ran\n", capture_output=True, text=True)
    assert r.returncode == 0
    assert tools_called(host) == ([("sh", argv)] if recorded else [])
    assert ("ran" in r.stdout.splitlines()) is not recorded


@pytest.mark.parametrize("tool,text", [("sh", "echo ran\n"), ("python", "print('ran')\n")])
def test_a_script_outside_the_root_is_only_recorded_even_when_scripts_run(host, tmp_path, monkeypatch, tool, text):
    monkeypatch.setenv("KIV_SIM_SCRIPT_EXEC", "1")
    outside = tmp_path / "outside"
    outside.write_text(text)
    inside = host.root.write("/home/root/inside", text)
    assert run(tool, str(outside)).stdout.splitlines() == ["%s %s: recorded, not run (KIV_SIM_SCRIPT_EXEC=1 runs it)"
                                                          % (tool, outside)]
    assert run(tool, inside).stdout == "ran\n"
    assert tools_called(host) == [(tool, [str(outside)]), (tool, [inside])]


def swap_file(host, box, mb=1, mode=0o600):
    path = host.root.map(box)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\0" * (mb << 20))
    os.chmod(path, mode)
    return path


def test_swap_tools_keep_the_kernel_list(host):
    a = swap_file(host, "/media/hdd/swapfile", 8)
    b = swap_file(host, "/media/usb/My Disk/swapfile", 1)
    r = run("swapon", "--", a)
    assert r.returncode == 255 and "read swap header failed" in r.stderr   # no signature yet
    assert run("mkswap", "--", a).returncode == 0 and run("mkswap", b).returncode == 0
    assert run("swapon", "--", a).returncode == 0 and run("swapon", b).returncode == 0
    lines = host.root.read("/proc/swaps").splitlines()
    assert lines[0] == HEADER.rstrip("\n")
    assert lines[1].split() == ["/media/hdd/swapfile", "file", "8188", "0", "-2"]
    assert lines[2].split() == ["/media/usb/My\\040Disk/swapfile", "file", "1020", "0", "-3"]
    assert "busy" in run("swapon", a).stderr                      # already active
    assert "is mounted" in run("mkswap", a).stderr
    assert run("swapoff", a).returncode == 0
    assert [ln.split()[0] for ln in host.root.read("/proc/swaps").splitlines()[1:]] == [
        "/media/usb/My\\040Disk/swapfile"]
    assert run("swapoff", a).returncode == 255                      # not active
    assert run("swapoff", "-a").returncode == 0
    assert host.root.read("/proc/swaps") == HEADER
    assert [t for t, _ in tools_called(host)].count("swapon") == 4


def test_swap_tools_warn_about_open_modes_and_small_files(host):
    a = swap_file(host, "/media/hdd/swapfile", 1, mode=0o644)
    r = run("mkswap", a)
    assert r.returncode == 0 and "insecure permissions 0644, 0600 suggested" in r.stderr
    tiny = swap_file(host, "/media/hdd/tiny", 0)
    assert run("mkswap", tiny).returncode == 1
    assert "cannot open" in run("mkswap", host.root.map("/media/hdd/none")).stderr


def test_swap_tools_follow_scripted_failures(host):
    a = swap_file(host, "/media/hdd/swapfile", 1)
    run("mkswap", a)
    host.tools.script("swapon", [{"match": "swapfile", "stderr": "swapon: failed\n", "exit": 255}])
    assert run("swapon", a).returncode == 255
    assert not host.root.exists("/proc/swaps") or host.root.read("/proc/swaps") == HEADER


def test_swap_tools_refuse_without_a_root(host, monkeypatch):
    monkeypatch.delenv("KIV_ROOT")
    r = run("swapoff", "-a")
    assert r.returncode == 1 and "KIV_ROOT" in r.stderr


@pytest.mark.parametrize("tool,argv", [("killall", ["-9", "dd"]), ("sync", [])])
def test_killall_and_sync_only_record(host, tool, argv):
    r = run(tool, *argv)
    assert r.returncode == 0 and r.stdout == ""
    assert tools_called(host) == [(tool, argv)]


def test_fake_opkg_installs_into_the_root(host):
    assert run("opkg", "update").stdout == ""
    r = run("opkg", "install", "enigma2-plugin-external-extra-feed", "tool-x")
    assert r.returncode == 0 and "Installing tool-x (1.0) on root." in r.stdout
    assert host.root.exists("/etc/opkg/cam--extras.conf")
    run("opkg", "install", "cronie")                     # the cron daemon's start script and folder come with it
    assert os.access(host.root.map("/etc/init.d/crond"), os.X_OK)
    assert os.path.isdir(host.root.map("/etc/cron/crontabs"))
    assert run("opkg", "list-installed").stdout == ("enigma2-plugin-external-extra-feed - 1.0\ntool-x - 1.0\n"
                                                     "cronie - 1.0\n")
    assert run("opkg", "list-installed", "tool-*").stdout == "tool-x - 1.0\n"
    assert "up to date" in run("opkg", "install", "tool-x").stdout
    r = run("opkg", "install")
    assert r.returncode == 1 and "requires at least one argument" in r.stderr
    # a scripted rule still wins
    host.tools.script("opkg", [{"match": "^install", "stderr": "no space\n", "exit": 255}])
    assert run("opkg", "install", "tool-y").returncode == 255
    assert "tool-y" not in run("opkg", "list-installed").stdout


def test_fake_opkg_installs_a_package_file_by_its_name(host):
    package = host.root.write("/media/usb/it's here/tool-z_2.5_all.ipk", "")
    r = run("opkg", "install", package)
    assert r.returncode == 0 and r.stdout == "Installing tool-z (2.5) on root.\nConfiguring tool-z.\n"
    assert run("opkg", "list-installed").stdout == "tool-z - 2.5\n"
    r = run("opkg", "install", package + ".gone.ipk")
    assert r.returncode == 255 and "Couldn't find anything to satisfy" in r.stderr


def test_plugin_browser_module_and_package_action(host):
    import Screens.PluginBrowser as pb
    import enigma
    import Components.config
    import Screens.MessageBox
    import Screens.Screen
    import Tools.Directories
    assert not hasattr(pb, "__all__")
    names = {}
    exec("from Screens.PluginBrowser import *", names)
    assert names["getDesktop"] is enigma.getDesktop and names["config"] is Components.config.config
    assert names["Screen"] is Screens.Screen.Screen and names["MessageBox"] is Screens.MessageBox.MessageBox
    assert names["fileExists"] is Tools.Directories.fileExists
    got = []
    action = host.open_with_callback(lambda *v: got.append(v), pb.PluginAction, 1)
    (opened,) = host.events("screen.open")
    assert opened.cls is pb.PluginAction and opened.args == (1,) and action.mode == 1
    host.press("EXIT")
    assert got == [()]
    host.open(pb.PluginBrowser)
    host.press("EXIT")
    assert host.top() is host.session.infobar


@pytest.mark.parametrize("result", [True, False])
def test_network_restart_reports_after_a_while(host, result):
    from Components.Network import iNetwork
    host.network["restart_result"] = result
    got = []
    iNetwork.restartNetwork(lambda r: got.append(("restart", r)))
    host.advance(999)
    assert got == []
    host.advance(1)
    assert got == [("restart", result)]
    iNetwork.getInterfaces(lambda r: got.append(("interfaces", r)))
    host.advance(500)
    assert got[-1] == ("interfaces", True)
    assert [e.kind for e in host.events("network")] == ["network.restart", "network.interfaces"]


def test_network_restart_without_report(host):
    from Components.Network import iNetwork
    host.network["restart_result"] = None
    got = []
    iNetwork.restartNetwork(got.append)
    host.advance(600000)
    assert got == [] and len(host.events("network.restart")) == 1


def test_network_restart_runs_the_hosts_lines_with_the_sandboxs_tools(host, tmp_path, capsys):
    from Components import Network
    from waits import Gate
    os.makedirs(host.root.map("/sys/class/net/eth0"))
    os.makedirs(host.root.map("/sys/class/net/lo"))
    gate = Gate(tmp_path)
    host.tools.script("networking", [{"match": "^start$", "wait_for": gate.path, "stdout": "done.\n"}])
    Network.run_commands()
    got = []
    Network.iNetwork.restartNetwork(got.append)
    host.run_until(lambda: ("networking", ["start"]) in tools_called(host))
    host.advance(600000)                   # the restart waits for its lines, not for the clock
    assert got == []
    gate.open()
    host.run_until(lambda: got)
    assert got == [True]
    assert tools_called(host) == [("ifdown", ["eth0"]), ("networking", ["stop"]), ("killall", ["-9", "udhcpc"]),
                                ("networking", ["start"])]
    out = capsys.readouterr().out
    assert "[Console] command: /etc/init.d/networking start" in out and "Deconfiguring network interfaces" in out


def test_control_panel_translation(host):
    from Plugins.Extensions.tManager import _
    assert _("Swap Manager") == "Swap Manager"
    host.translation("mark")
    assert _("Swap Manager") == "\u00abSwap Manager\u00bb"


def test_unattached_settings_and_the_settings_file(host):
    e = NoSave(ConfigYesNo(default=True))
    e.value = False
    e.save()
    assert e.save_disabled and e.saved_value is None
    configfile.save()
    assert "False" not in host.root.read("/etc/enigma2/settings")


@pytest.mark.parametrize("policy", ["default", "keep"])
def test_selection_choices_replaced_under_both_rules(host, policy):
    host.config_policy(out_of_choices=policy)
    sel = ConfigSelection(choices=[("/media/hdd/", "HDD")], default="/media/hdd/")
    sel.setChoices([("/media/usb/", "USB"), ("/media/hdd/", "HDD")])
    assert sel.value == "/media/hdd/" and sel.default == "/media/usb/"   # a listed value stays
    sel.setChoices([("/media/usb/", "USB")])
    assert sel.value == "/media/usb/"                                    # else the new default
    sel.value = "/dev/"
    assert sel.value == ("/dev/" if policy == "keep" else "/media/usb/")
    assert sel.getText() == ("/dev/" if policy == "keep" else "USB")
    sizes = ConfigSelection(choices=[(8192, "8 MB"), (16384, "16 MB")], default=8192)
    sizes.value = 33554432
    assert sizes.value == (33554432 if policy == "keep" else 8192)
