"""The network restart window: restarts the network once laid out, has the interfaces read
again, closes; a failed or missing report closes it too."""
import pytest

from Plugins.Extensions.tManager.netrestart import JBNetrestart


def test_restart_then_interfaces_then_close(host):
    screen = host.open(JBNetrestart)
    assert screen["label"].getText() == "Please wait while your network is restarting..."
    assert screen.getTitle() == "Restart Network Adapter"
    assert "Restart Network Adapter" in screen.skin and "skin" in screen.__dict__
    assert [e.kind for e in host.events("network")] == ["network.restart"]
    host.press("EXIT")
    host.press("OK")
    assert host.top() is screen                   # no key does anything
    host.advance(1000)
    assert [e.kind for e in host.events("network")] == ["network.restart", "network.interfaces"]
    assert host.top() is screen
    host.advance(500)
    assert host.top() is host.session.infobar
    host.advance(120000)                           # the watchdog stopped with the close
    assert len(host.events("network.interfaces")) == 1


@pytest.mark.parametrize("report", [False, 1, "ok"])
def test_report_other_than_true_closes(host, report, capsys):
    host.network["restart_result"] = report
    host.open(JBNetrestart)
    host.advance(1000)
    assert host.top() is host.session.infobar
    assert not host.events("network.interfaces")
    assert "the network restart reported " + repr(report) in capsys.readouterr().out


def test_no_report_closes_after_a_minute(host, capsys):
    host.network["restart_result"] = None
    screen = host.open(JBNetrestart)
    host.advance(59999)
    assert host.top() is screen
    host.advance(1)
    assert host.top() is host.session.infobar
    assert "no report from the network restart within 60 s" in capsys.readouterr().out


def test_a_report_after_the_watchdog_does_nothing(host):
    host.network["restart_ms"] = 70000
    host.open(JBNetrestart)
    host.advance(60000)
    assert host.top() is host.session.infobar
    host.advance(20000)
    assert not host.events("network.interfaces")


def test_title_in_translation(host):
    host.translation("mark")
    screen = host.open(JBNetrestart)
    assert screen.getTitle() == "\u00abRestart Network Adapter\u00bb"
    assert screen["label"].getText() == "\u00abPlease wait while your network is restarting...\u00bb"
    host.advance(1500)
