"""The panel's rows that open the system's own tools, end to end with the tools as built."""
from panelfix import to_row


def test_cron_opens_the_scheduler(host, panel):
    from Components.config import config
    from Plugins.Extensions.tManager.camcycle import JBCamcycle
    config.skin.primary_skin.value = "Other/skin.xml"       # the scheduler's own inline layout
    host.root.write("/etc/init.d/crond", "#!/bin/sh\n")
    to_row(host, panel, "ID_cam", "ID_cronCAM")
    host.press("OK")
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs, opened.with_callback) == (JBCamcycle, (), {}, False)
    assert isinstance(host.top(), JBCamcycle)
    host.top().close()
    host.run_pending()
    assert host.top() is panel


def test_swap_row_opens_the_swap_manager(host, panel):
    from Plugins.Extensions.tManager.tarne2swap import Swap
    host.root.write("/proc/mounts", "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n")
    host.root.write("/proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n")
    host.root.mkdir("/media/hdd")
    to_row(host, panel, "ID_devicemanager", "ID_swap")
    host.press("OK")
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs, opened.with_callback) == (Swap, (), {}, False)
    assert isinstance(host.top(), Swap)
    host.press("RED")
    host.run_pending()
    assert host.top() is panel


def test_install_cam_row_runs_the_feed_installer(host, panel):
    from Screens.PluginBrowser import PluginAction
    host.root.write("/etc/opkg/cam--extras.conf", "src/gz cam http://feed\n")
    to_row(host, panel, "ID_cam", "ID_installCAM")
    host.press("OK")
    host.run_pending()
    (action,) = [e for e in host.events("screen.open") if e.cls is PluginAction]
    assert action.args == (1,) and isinstance(host.top(), PluginAction)
    host.press("EXIT")
    host.run_pending()
    assert host.top() is panel


def test_network_restart_row_restarts_and_comes_back(host, panel):
    from Plugins.Extensions.tManager.netrestart import JBNetrestart
    to_row(host, panel, "ID_network", "ID_networkrestart")
    host.press("OK")
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs, opened.with_callback) == (JBNetrestart, (), {}, False)
    host.advance(1500)
    assert [e.kind for e in host.events("network")] == ["network.restart", "network.interfaces"]
    assert host.top() is panel
