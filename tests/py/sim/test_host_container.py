"""eConsoleAppContainer runs real children as the host does, and the host Console screen runs its
lines on it in "run" mode."""
import os
import signal
import subprocess

import pytest

from enigma import eConsoleAppContainer
from Screens.Console import Console
from waits import until


class Watch:
    """A container with every callback list recorded in order."""

    def __init__(self):
        self.c = eConsoleAppContainer()
        self.log = []
        self.c.dataAvail.append(lambda d: self.log.append(("data", d)))
        self.c.stderrAvail.append(lambda d: self.log.append(("stderr", d)))
        self.c.appClosed.append(lambda s: self.log.append(("closed", s)))

    def closed(self):
        return any(k == "closed" for k, _ in self.log)

    def data(self):
        return b"".join(d for k, d in self.log if k == "data")


def group_alive(pgid):
    """Members of the process group that have not ended (zombies do not count)."""
    alive = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid and fields[0] != "Z":
            alive.append(int(pid))
    return alive


def test_output_status_and_running(host):
    w = Watch()
    assert type(w.c.appClosed) is list and type(w.c.dataAvail) is list and type(w.c.stderrAvail) is list
    assert w.c.execute("echo out; echo err >&2; exit 3") == 0
    assert w.c.running() and w.c.getPID() > 0
    assert w.c.execute("echo again") == -1          # one child at a time
    host.run_until(w.closed)
    assert w.log[-1] == ("closed", 3)
    assert sorted(w.log[:-1]) == [("data", b"err\n"), ("data", b"out\n"), ("stderr", b"err\n")]
    # standard error reaches dataAvail and stderrAvail with the same piece, dataAvail first
    i = w.log.index(("data", b"err\n"))
    assert w.log[i + 1] == ("stderr", b"err\n")
    assert not w.c.running() and w.c.getPID() == 0
    assert [e.cmd for e in host.events("container.execute")] == ["echo out; echo err >&2; exit 3"]


def test_child_leads_its_own_group_and_sees_the_test_environment(host, monkeypatch):
    monkeypatch.setenv("KIV_PROBE", "seen")
    w = Watch()
    w.c.execute('echo "$KIV_PROBE $(cut -d" " -f5 /proc/$$/stat) $$"')
    host.run_until(w.closed)
    probe, pgid, pid = w.data().split()
    assert probe == b"seen" and pgid == pid


@pytest.mark.parametrize("line,status", [("kill -9 $$", 0), ("kill -TERM $$", 0), ("exit 0", 0),
                                         ("exit 200", 200), ("no-such-command-here", 127)])
def test_exit_codes_and_signals(host, line, status):
    w = Watch()
    w.c.execute(line)
    host.run_until(w.closed)
    assert w.log[-1] == ("closed", status)


def test_pieces_are_at_most_2047_bytes_or_the_chunk(host):
    w = Watch()
    w.c.execute("head -c 10000 /dev/zero | tr '\\0' x")
    host.run_until(w.closed)
    pieces = [d for k, d in w.log if k == "data"]
    assert b"".join(pieces) == b"x" * 10000 and max(map(len, pieces)) <= 2047
    host.pipe_chunk(1)
    w = Watch()
    w.c.execute("printf 'caf\\303\\251'")
    host.run_until(w.closed)
    assert [d for k, d in w.log if k == "data"] == [b"c", b"a", b"f", b"\xc3", b"\xa9"]


def test_what_comes_while_the_loop_is_busy_arrives_as_one_read(host):
    # the host reads when its loop comes round: by then both writes wait in the pipe
    from hostsim import core
    w = Watch()
    w.c.execute("printf a; read go; printf b")
    until(core.LOOP.pending)
    w.c.write("go\n")
    until(lambda: not w.c._run.thread.is_alive())
    host.run_until(w.closed)
    assert w.log == [("data", b"ab"), ("closed", 0)]


def test_nothing_started_gives_minus_three(host):
    w = Watch()
    host.refuse_container_start()
    assert w.c.execute("echo x") == -3 and not w.c.running()
    assert w.c.execute("x" * 3_000_000) == -3       # longer than the kernel takes for one argument
    assert w.c.execute("echo started") == 0
    host.run_until(w.closed)
    assert w.data() == b"started\n"


def test_program_with_arguments_runs_without_shell(host):
    w = Watch()
    w.c.execute("/bin/echo", "echo", "$HOME", "a b")
    host.run_until(w.closed)
    assert w.data() == b"$HOME a b\n"


def test_kill_ends_the_group_and_reports_nothing(host):
    w = Watch()
    w.c.execute("echo first; sleep 30 & sleep 30; echo never")
    host.run_until(lambda: w.data() == b"first\n")
    pgid = w.c.getPID()
    w.c.kill()
    assert not w.c.running()
    until(lambda: group_alive(pgid) == [], "the end of the process group")
    host.join_threads("eConsoleAppContainer")       # the child reaped: a report would be in by now
    assert not w.closed() and w.data() == b"first\n"
    assert [e.pid for e in host.events("container.kill")] == [pgid]
    # the child was reaped: no zombie of ours is left
    assert not os.path.exists(f"/proc/{pgid}") or "Z" not in open(f"/proc/{pgid}/stat").read().split(")")[1][:3]
    # the container runs the next line
    assert w.c.execute("echo next") == 0
    host.run_until(w.closed)
    assert w.data().endswith(b"next\n")


def test_ctrl_c_interrupts_and_reports(host):
    w = Watch()
    w.c.execute("trap 'echo interrupted; exit 5' INT; echo ready; while :; do sleep 0.05; done")
    host.run_until(lambda: b"ready" in w.data())
    w.c.sendCtrlC()
    host.run_until(w.closed)
    assert b"interrupted" in w.data() and w.log[-1] == ("closed", 5)


@pytest.mark.parametrize("ignored", [False, True])
def test_the_child_has_the_boxs_signals_and_only_its_pipes(host, ignored):
    """Whether or not the run ignores Ctrl-C (a run started in the background does), the child
    starts with SIGINT, SIGQUIT and SIGPIPE at their default, and with no descriptor of ours."""
    kept = {s: signal.getsignal(s) for s in (signal.SIGINT, signal.SIGQUIT)}
    if ignored:
        for s in kept:
            signal.signal(s, signal.SIG_IGN)
    # a descriptor an exec would keep, as a library's or a dup2's is
    kept_r, kept_w = os.pipe()
    os.set_inheritable(kept_w, True)
    try:
        w = Watch()
        w.c.execute("grep SigIgn /proc/$$/status; ls /proc/$$/fd")
        host.run_until(w.closed)
    finally:
        for s, handler in kept.items():
            signal.signal(s, handler)
        os.close(kept_r)
        os.close(kept_w)
    lines = w.data().split()
    mask = int(lines[1], 16)
    for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE):
        assert not mask & (1 << (s - 1)), s
    # 0, 1, 2 and the descriptor ls reads the folder by
    assert len([n for n in lines[2:] if int(n) > 2]) <= 1, lines


def test_input_reaches_the_child(host):
    w = Watch()
    w.c.execute("cat")
    w.c.write("typed\n")
    w.c.sendEOF()
    host.run_until(w.closed)
    assert w.data() == b"typed\n"


def test_dropped_container_kills_its_child(host):
    c = eConsoleAppContainer()
    c.execute("sleep 30")
    pgid = c.getPID()
    del c
    until(lambda: group_alive(pgid) == [], "the end of the process group")
    assert any("dropped while its child" in p for p in host.take_warnings())


def test_reset_kills_running_children(host):
    w = Watch()
    w.c.execute("sleep 30")
    pgid = w.c.getPID()
    host.reset()
    assert not w.c.running()
    until(lambda: group_alive(pgid) == [], "the end of the process group")


@pytest.mark.parametrize("args, message", [
    (("echo caf\udce9",), "cmd is not a string!"),          # a file name's surrogate escape
    ((b"echo bytes",), "cmd is not a string!"),
    (("echo a\0b",), "cmd is not a string!"),
    (("/bin/echo", "caf\udce9"), "arg 1 is not a string"),
])
def test_a_line_that_is_no_strict_utf8_is_refused(host, args, message):
    c = eConsoleAppContainer()
    with pytest.raises(TypeError, match=message):
        c.execute(*args)
    assert not c.running() and host.events("container.execute") == []


def test_callback_error_is_a_crash(host):
    c = eConsoleAppContainer()
    c.appClosed.append(lambda status: 1 / 0)
    c.execute("true")
    with host.expect_crash() as crashes:
        host.run_until(lambda: not c.running())
    assert "ZeroDivisionError" in crashes[0]


# ---------------------------------------------------------------- the host Console, run mode

def test_console_runs_lines_one_after_another(host):
    host.console_mode("run")
    done = []
    c = host.open(Console, title="Run", cmdlist=["echo one; echo two >&2", "exit 4", "echo three"],
                  finishedCallback=lambda: done.append(1), closeOnSuccess=True)
    host.run_until(lambda: c.finished)
    text = c["text"].getText()
    assert text.index("one") < text.index("two") < text.index("three")
    assert [(e.cmd, e.status) for e in host.events("console.command")] == [
        ("echo one; echo two >&2", 0), ("exit 4", 4), ("echo three", 0)]
    assert done == [1] and host.top() is c      # a failed line keeps it open
    host.press("OK")
    assert host.top() is host.session.infobar


def test_console_closes_on_success_and_runs_real_tools(host):
    host.console_mode("run")
    host.open(Console, title="Run", cmdlist=["opkg update", "sync"], closeOnSuccess=True)
    host.run_until(lambda: host.top() is host.session.infobar)
    assert [c["tool"] for c in host.commands() if c["source"] == "tool"] == ["opkg", "sync"]


def test_console_exit_while_running_kills_and_closes(host):
    host.console_mode("run")
    done = []
    c = host.open(Console, title="Run", cmdlist=["echo go; sleep 30", "echo never"],
                  finishedCallback=lambda: done.append(1))
    host.run_until(lambda: "go" in c["text"].getText())
    pgid = c.container.getPID()
    host.press("EXIT")
    assert host.top() is host.session.infobar and done == []
    assert [e.cmd for e in host.events("console.command")] == ["echo go; sleep 30"]
    until(lambda: group_alive(pgid) == [], "the end of the process group")


def test_console_line_that_cannot_start(host):
    host.console_mode("run")
    host.refuse_container_start()
    c = host.open(Console, title="Run", cmdlist=["echo x"], closeOnSuccess=True)
    host.run_until(lambda: c.finished)
    assert [e.status for e in host.events("console.command")] == [-1] and host.top() is c
    host.press("OK")
