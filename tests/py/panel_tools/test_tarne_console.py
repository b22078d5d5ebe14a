"""The command console: one real shell line, live output, abort, automatic closing and the
result its opener gets."""
import os
import shlex
import subprocess

import pytest

from Plugins.Extensions.tManager import tarne2swap
from Plugins.Extensions.tManager.tarne2swap import TarneConsole
from waits import Gate, until

FINISHED = "\nExecution finished.\n"


@pytest.fixture(autouse=True)
def console_settings():
    yield
    tarne2swap.autocloseconsole.value = True
    tarne2swap.autocloseconsoledelay.value = "10"


def open_console(host, cmd, title="Swap Manager"):
    got = []
    console = host.open_with_callback(got.append, TarneConsole, cmd, title)
    return console, got


def wait_end(host, console, got=()):
    host.run_until(lambda: got or console.finished)


def text(console):
    return console["text"].getText()


def test_settings_and_class_values(host):
    assert tarne2swap.autocloseconsole.value is True
    delay = tarne2swap.autocloseconsoledelay
    assert delay.value == "10"
    assert delay.choices.choices == [("0", "No Delay"), ("1", "1 second"), ("2", "2 seconds"),
                                     ("3", "3 seconds"), ("4", "4 seconds"), ("5", "5 seconds"),
                                     ("10", "10 seconds")]
    assert (TarneConsole.EVENT_DONE, TarneConsole.EVENT_CANCELLED) == (10, 5)
    from Components.config import configfile
    assert tarne2swap.configfile is configfile


def test_a_quiet_line_ends_and_closes_after_ten_seconds(host, tmp_path):
    gate = Gate(tmp_path)
    console, got = open_console(host, gate.line, title="My title")
    assert console.getTitle() == "My title"
    assert console["canceltext"].getText() == "Abort" and not console["oktext"].visible
    assert [e.cmd for e in host.events("container.execute")] == ["exec </dev/null; " + gate.line]
    assert console.cmd == gate.line
    gate.open()
    wait_end(host, console)
    assert text(console) == FINISHED
    assert console["canceltext"].getText() == "Exit" and console["oktext"].visible
    host.advance(9999)
    assert got == [] and host.top() is console
    host.advance(1)
    assert got == [10] and host.top() is host.session.infobar


@pytest.mark.parametrize("autoclose,delay,keys,result", [
    (True, "0", [], 10),          # closes in the step that handles the end
    (True, "3", ["EXIT"], 10),    # back after a normal end is not an abort
    (False, "10", ["OK"], 10),
    (False, "10", ["GREEN"], 10),
    (False, "10", ["RED"], 10),
])
def test_closing_after_a_normal_end(host, autoclose, delay, keys, result):
    tarne2swap.autocloseconsole.value = autoclose
    tarne2swap.autocloseconsoledelay.value = delay
    console, got = open_console(host, "echo done")
    wait_end(host, console, got)
    host.run_pending()
    for k in keys:
        host.press(k)
    assert got == [result]
    host.advance(20000)               # nothing armed is left after the close
    assert got == [result]


def test_slow_output_shows_as_it_comes_and_ok_waits_for_the_end(host, tmp_path):
    gate = Gate(tmp_path)
    console, got = open_console(host, "echo one; %s; echo two; echo three" % gate.line)
    host.run_until(lambda: "one" in text(console))
    assert "two" not in text(console)
    host.press("OK")
    host.press("GREEN")
    assert got == [] and host.top() is console
    gate.open()
    wait_end(host, console)
    assert text(console) == "one\ntwo\nthree\n" + FINISHED


def test_output_pieces_decode(host):
    host.pipe_chunk(1)
    console, _ = open_console(host, r"printf 'caf\303\251 \342\234\223 \377ok \360\237\230\200\n'")
    wait_end(host, console)
    # characters split between pieces show whole; an invalid byte is dropped
    assert text(console) == "caf\u00e9 \u2713 ok \U0001F600\n" + FINISHED


def test_output_as_text_is_appended_unchanged(host, tmp_path):
    console, _ = open_console(host, Gate(tmp_path).line)
    console.dataAvail("already text \u00e9")
    console.dataAvail(b"")
    console.dataAvail("")
    assert text(console) == "already text \u00e9"
    host.press("EXIT")


def test_line_that_cannot_start_ends_like_a_normal_run(host):
    host.refuse_container_start()
    console, got = open_console(host, "echo x")
    assert text(console) == FINISHED
    host.advance(10000)
    assert got == [10]


def test_abort_kills_the_line_and_says_done_later(host):
    console, got = open_console(host, "echo started; sleep 30; echo never")
    host.run_until(lambda: "started" in text(console))
    pgid = console.container.getPID()
    host.press("EXIT")
    assert console.user_cancelled and not console.container.running()
    assert text(console) == "started\n\n!!! ABORTING... FORCE KILL SENT !!!\n"
    assert console["canceltext"].getText() == "Exit" and console["oktext"].visible
    assert [e.pid for e in host.events("container.kill")] == [pgid]
    host.advance(2499)
    assert "Done." not in text(console)
    host.advance(1)
    assert text(console).endswith("!!!\nDone.\n") and console.finished
    # nothing closes it by itself, and the killed line never reports: its reader has ended
    host.join_threads("eConsoleAppContainer")
    host.advance(20000)
    assert host.top() is console and "Process stopped." not in text(console)
    host.press("EXIT")
    assert got == [5]


def test_ok_after_abort_closes_at_once_and_stops_the_timers(host):
    console, got = open_console(host, "sleep 30")
    host.run_until(lambda: console.container.running())
    host.press("RED")
    host.press("OK")
    assert got == [5]
    host.advance(5000)                # the force-quit time-out finds nothing armed
    assert got == [5]


def test_abort_leaves_other_work_of_the_box_alone(host, tmp_path):
    """Only the console's own process group ends: a backup's dd elsewhere keeps running and no
    process is killed by name."""
    other = subprocess.Popen(["dd", "if=/dev/zero", "of=/dev/null", "bs=1"], stderr=subprocess.DEVNULL)
    try:
        console, got = open_console(host, "dd if=/dev/zero of=/dev/null bs=1 & echo running; wait")
        host.run_until(lambda: "running" in text(console))
        own = console.container.getPID()
        host.press("EXIT")
        until(lambda: alive_in_group(own) == [], "the end of the process group")
        assert other.poll() is None
        assert "killall" not in [c.get("tool") for c in host.commands()]
        host.press("OK")
        assert got == [5]
    finally:
        other.kill()
        other.wait()


def alive_in_group(pgid):
    out = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            stat = open(f"/proc/{pid}/stat").read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid and fields[0] != "Z":
            out.append(int(pid))
    return out


def test_texts_are_translated_words_only(host, tmp_path):
    host.translation("mark")
    tarne2swap.autocloseconsole.value = False
    gate = Gate(tmp_path)
    console, _ = open_console(host, gate.line)
    assert console["canceltext"].getText() == "\u00abAbort\u00bb"
    assert console["oktext"].getText() == "\u00abOK\u00bb"
    gate.open()
    wait_end(host, console)
    assert text(console) == "\n\u00abExecution finished.\u00bb\n"
    assert console["canceltext"].getText() == "\u00abExit\u00bb"
    host.press("OK")


def test_up_and_down_page_the_output(host):
    import hostsim
    console, _ = open_console(host, "seq 1 200")
    wait_end(host, console)
    host.press("DOWN")
    first = hostsim.scroll_offset(console["text"])
    assert first > 0
    host.press("UP")
    assert hostsim.scroll_offset(console["text"]) == 0
    host.press("OK")


def test_title_comes_back_with_every_show(host):
    from Screens.MessageBox import MessageBox
    console, _ = open_console(host, "sleep 30", title="Swap Manager")
    console.setTitle("changed")
    host.open(MessageBox, "cover", type=MessageBox.TYPE_INFO)
    host.press("OK")
    assert console.getTitle() == "Swap Manager"
    host.press("EXIT")
    host.press("OK")


@pytest.mark.parametrize("line", [
    "if read answer; then echo asked; else echo nothing to read; fi",
    "cat; echo nothing to read",
    "sh -c 'read answer || echo nothing to read'",
])
def test_a_line_that_asks_reads_no_keyboard(host, line):
    console, got = open_console(host, line)
    wait_end(host, console)
    assert text(console) == "nothing to read\n" + FINISHED


@pytest.mark.parametrize("title,shown", [
    ("Running " + os.fsdecode(b"caf\xe9.sh"), "Running caf\ufffd.sh"),
    (b"Running caf\xe9.sh", "Running caf\ufffd.sh"),
    (os.fsdecode(b"\xe2\x82.sh"), "\ufffd.sh"),     # as the panes show a cut character
    ("Am\ud800lie", "Am\ufffdlie"),                  # a surrogate that stands for no byte
    (None, ""),
    (5, "5"),
])
def test_a_title_is_shown_as_valid_text(host, title, shown):
    """A caller's title may name a file that is no UTF-8, or be no text at all: the window takes
    valid text only, a name as the panes show it."""
    console, got = open_console(host, "true", title)
    assert console.getTitle() == console.instance.getTitle() == shown
    wait_end(host, console, got)


def test_a_line_with_a_names_own_bytes_runs_them(host, tmp_path):
    """A caller may put a name's bytes into the line as they are: the host takes no such line,
    the console hands the shell those bytes all the same."""
    folder = os.fsencode(tmp_path) + b"/caf\xe9 'x'"
    os.mkdir(folder)
    console, got = open_console(host, "cd " + shlex.quote(os.fsdecode(folder)) + " && echo made > n\xe9e && pwd")
    wait_end(host, console, got)
    assert os.path.exists(folder + b"/n\xc3\xa9e")
    assert text(console) == os.fsdecode(folder).replace("\udce9", "") + "\n" + FINISHED
    host.press("OK")
    assert got == [10]
