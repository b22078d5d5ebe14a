"""The host's console screen in "run" mode shows its output as it comes, decoding each read as
strictly as the receiver's host does, and breaks appended text into the rows a fresh text would
give (kept up piece by piece, so long output stays linear). Its lines are refused as the host's
container refuses them."""
import pytest

from Screens.Console import Console


def open_console(host, lines, **kwargs):
    host.console_mode("run")
    done = []
    console = host.open(Console, title="Run", cmdlist=lines, finishedCallback=lambda: done.append(1), **kwargs)
    return console, done


@pytest.mark.parametrize("line, chunk", [("printf 'ok \\351'", None), ("printf 'Čćž'", 1)])
def test_output_that_is_no_utf8_in_one_read_is_a_crash(host, line, chunk):
    host.pipe_chunk(chunk)
    with host.expect_crash() as crashes:
        console, done = open_console(host, [line], showStartStopText=False)
        host.run_until(lambda: done)
    assert "UnicodeDecodeError" in crashes[0]
    host.press("OK")


def test_a_line_that_is_no_utf8_fails_the_open_or_crashes_the_next_line(host):
    bad = "ls /media/hdd/caf\udce9"
    with pytest.raises(TypeError, match="cmd is not a string!"):
        open_console(host, [bad])
    assert host.session.frozen()
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
    host.reset()
    with host.expect_crash() as crashes:
        console, done = open_console(host, ["true", bad])
        host.run_until(lambda: console.run == 1)          # the first line's end starts the next
    assert "TypeError: cmd is not a string!" in crashes[0] and not done
    host.press("EXIT")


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
    label.setText("short")                                 # a new text is laid out anew
    assert label._rows()[0] == ["short"]
    host.press("OK")
