"""The softcam feed installer: the package action screen at once when the feed is set up,
otherwise a question, the feed installed in the host's console, then the package action screen."""
import gc

import pytest

from Plugins.Extensions.tManager.KIVcamdInstall import KIVcamdInstall
from Screens.Console import Console
from Screens.MessageBox import MessageBox
from Screens.PluginBrowser import PluginAction

FEED = "/etc/opkg/cam--extras.conf"


def opened(host, cls):
    return [e for e in host.events("screen.open") if e.cls is cls]


def test_feed_present_opens_downloads_at_once(host):
    host.root.write(FEED, "src/gz cam http://feed\n")
    KIVcamdInstall(host.session)
    host.run_pending()
    (action,) = opened(host, PluginAction)
    assert action.args == (1,) and not opened(host, MessageBox)
    assert isinstance(host.top(), PluginAction)
    host.press("EXIT")


@pytest.mark.parametrize("answer", [False, None, 1])
def test_anything_but_yes_ends_everything(host, answer):
    KIVcamdInstall(host.session)
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_YESNO
    assert box.getTitle() == "Download External feed?"
    assert box.text.startswith("Before you be able to download all kind of camd's")
    box.close(answer)
    host.run_pending()
    assert host.top() is host.session.infobar
    assert not host.events("console.open") and not opened(host, PluginAction)


def test_yes_installs_the_feed_then_opens_downloads(host):
    KIVcamdInstall(host.session)
    gc.collect()                          # nothing but the question's callback keeps it alive
    host.press("OK")
    (console,) = host.events("console.open")
    assert console.title == "Downloading..."
    assert console.cmdlist == ["exec </dev/null; " + line for line in (
        "echo 'Please wait'\n echo 'Installing External Feed... '\n echo \n",
        "opkg update", "opkg install enigma2-plugin-external-extra-feed", "sync")]
    assert console.kwargs["closeOnSuccess"] is True
    (action,) = opened(host, PluginAction)
    assert action.args == (1,)
    host.press("EXIT")                    # the package screen closes, the console follows
    assert host.top() is host.session.infobar


def test_failed_install_still_opens_downloads_and_keeps_the_console(host):
    host.console.script("; opkg install", 255, "Collected errors\n")
    KIVcamdInstall(host.session)
    host.press("OK")
    assert len(opened(host, PluginAction)) == 1
    host.press("EXIT")
    assert isinstance(host.top(), Console)
    host.press("OK")


def test_real_run_sets_the_feed_up_for_the_next_time(host):
    host.console_mode("run")
    KIVcamdInstall(host.session)
    host.press("OK")
    host.run_until(lambda: opened(host, PluginAction))
    assert host.root.exists(FEED)
    host.press("EXIT")
    host.run_until(lambda: host.top() is host.session.infobar)
    KIVcamdInstall(host.session)          # a new object tests the file afresh
    host.run_pending()
    assert len(opened(host, PluginAction)) == 2 and len(opened(host, MessageBox)) == 1
    host.press("EXIT")


def test_the_object_is_never_a_screen_on_the_stack(host):
    obj = KIVcamdInstall(host.session)
    assert obj.session is host.session and not any(isinstance(s, KIVcamdInstall) for s in host.stack())
    assert dict(obj) == {}
    host.press("EXIT")

