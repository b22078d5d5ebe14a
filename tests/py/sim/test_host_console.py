"""The host's process container with real children, and the host's console screen running its
lines through it ("run" mode): output as bytes on the main loop, exit codes, kills by process
group, and whether a line failed."""
import os
import time

import pytest

from Screens.Console import Console
from enigma import eConsoleAppContainer


def gone(pid):
    """The process has ended (a zombie no one reaps counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class Calls:
    """A container with its three callback lists recorded."""

    def __init__(self):
        self.c = eConsoleAppContainer()
        self.out, self.err, self.closed = [], [], []
        self.c.dataAvail.append(self.out.append)
        self.c.stderrAvail.append(self.err.append)
        self.c.appClosed.append(self.closed.append)


def test_a_line_runs_in_the_shell_and_reports_output_and_exit_code(host):
    calls = Calls()
    assert calls.c.execute("echo out; echo err >&2; exit 3") == 0
    assert calls.c.running() and calls.c.getPID() > 0
    assert calls.c.execute("true") == -1                  # one child at a time
    host.run_until(lambda: calls.closed, timeout=10)
    assert calls.closed == [3] and not calls.c.running() and calls.c.getPID() == 0
    assert all(isinstance(d, bytes) for d in calls.out)
    # standard error reaches both lists
    assert sorted(calls.out) == [b"err\n", b"out\n"] and calls.err == [b"err\n"]
    assert [e.cmd for e in host.events("container.execute")] == ["echo out; echo err >&2; exit 3"]


def test_output_comes_in_pieces_and_a_program_runs_without_shell(host):
    host.pipe_chunk(1)
    calls = Calls()
    calls.c.execute("/bin/echo", "echo", "ž $HOME")        # no shell: $HOME stays as written
    host.run_until(lambda: calls.closed, timeout=10)
    assert len(calls.out) == len("ž $HOME\n".encode()) and b"".join(calls.out) == "ž $HOME\n".encode()
    assert calls.closed == [0]


def test_kill_ends_the_whole_group_and_nothing_more_is_reported(host):
    calls = Calls()
    calls.c.execute("sleep 30 & echo $!; wait")
    host.run_until(lambda: calls.out, timeout=10)
    grandchild, child = int(calls.out[0]), calls.c.getPID()
    calls.c.kill()
    assert not calls.c.running()
    end = time.monotonic() + 10
    while not (gone(child) and gone(grandchild)) and time.monotonic() < end:
        time.sleep(0.02)
    assert gone(child) and gone(grandchild)
    host.advance(100)
    assert calls.closed == []
    assert calls.c.execute("true") == 0                   # the container is free again
    host.run_until(lambda: calls.closed, timeout=10)


@pytest.mark.parametrize("line,interrupt,status", [
    ("kill -9 $$", False, 0),                             # ended by a signal: the kill state, 0
    ("trap 'exit 7' INT; while :; do sleep 0.05; done", True, 7),
])
def test_signals(host, line, interrupt, status):
    calls = Calls()
    calls.c.execute(line)
    if interrupt:
        time.sleep(0.3)                                   # the trap is set
        calls.c.sendCtrlC()
    host.run_until(lambda: calls.closed, timeout=10)
    assert calls.closed == [status]


def test_a_start_that_fails_gives_minus_3_and_no_close(host):
    host.refuse_container_start()
    calls = Calls()
    assert calls.c.execute("true") == -3 and not calls.c.running()
    host.advance(100)
    assert calls.closed == []


def test_a_container_dropped_while_its_child_runs_kills_it(host):
    calls = Calls()
    calls.c.execute("sleep 30")
    pid = calls.c.getPID()
    del calls
    end = time.monotonic() + 10
    while not gone(pid) and time.monotonic() < end:
        time.sleep(0.02)
    assert gone(pid)
    [warning] = host.take_warnings()
    assert "dropped while its child" in str(warning)


# ------------------------------------------------------------ the console screen, "run" mode

def open_console(host, lines, **kwargs):
    host.console_mode("run")
    done = []
    console = host.open(Console, title="Run", cmdlist=lines, finishedCallback=lambda: done.append(1), **kwargs)
    return console, done


def test_run_mode_runs_each_line_for_real_and_closes_after_success(host, tmp_path):
    marker = tmp_path / "marker"
    console, done = open_console(host, ["echo one", "touch '%s'; echo two >&2" % marker], closeOnSuccess=True)
    host.run_until(lambda: done, timeout=10)
    assert marker.exists()
    assert [(e.cmd, e.status, e.output) for e in host.events("console.command")] == [
        ("echo one", 0, "one\n"), ("touch '%s'; echo two >&2" % marker, 0, "two\n")]
    assert console not in host.stack()                    # closed: every line gave 0


def test_a_failed_line_is_kept_and_the_console_stays(host):
    console, done = open_console(host, ["echo bad >&2; false", "echo after"], closeOnSuccess=True)
    host.run_until(lambda: done, timeout=10)
    assert console.errorOcurred and console.statuses == [1, 0]
    assert host.top() is console and "bad\nafter\n" in console["text"].getText()
    host.press("OK")
    assert console not in host.stack()


def test_exit_while_a_line_runs_kills_it_and_runs_no_further_line(host, tmp_path):
    marker = tmp_path / "marker"
    console, done = open_console(host, ["echo started; sleep 30", "touch '%s'" % marker])
    host.run_until(lambda: "started" in console["text"].getText(), timeout=10)
    pid = console.container.getPID()
    host.press("EXIT")
    assert console not in host.stack()
    end = time.monotonic() + 10
    while not gone(pid) and time.monotonic() < end:
        time.sleep(0.02)
    host.advance(200)
    assert gone(pid) and not marker.exists() and done == []
    assert [e.status for e in host.events("console.command")] == [None]


def test_a_character_split_between_reads_is_shown_whole(host):
    host.pipe_chunk(1)
    console, done = open_console(host, ["printf 'Čćž'"], showStartStopText=False)
    host.run_until(lambda: done, timeout=10)
    assert console["text"].getText() == "Čćž"


def test_appended_text_breaks_into_the_rows_a_fresh_text_gives(host):
    from hostsim import metrics
    console, done = open_console(host, [], showStartStopText=False)
    label = console["text"]
    pieces = ["a" * 130, " word" * 40, "\n", "", "x\n\n", "tail without end", " and more " * 30]
    for piece in pieces:
        label.appendText(piece)
        size, width = label.instance._font_size, label.instance._size[0]
        assert label._rows()[0] == metrics.rows(label.getText(), size, width, True)
    assert label.isAtLastPage()
