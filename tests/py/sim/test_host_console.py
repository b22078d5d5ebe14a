"""The host's console screen in "run" mode shows its output as it comes: a character split
between two reads whole, and appended text broken into the rows a fresh text would give (kept up
piece by piece, so long output stays linear)."""
from Screens.Console import Console


def open_console(host, lines, **kwargs):
    host.console_mode("run")
    done = []
    console = host.open(Console, title="Run", cmdlist=lines, finishedCallback=lambda: done.append(1), **kwargs)
    return console, done


def test_a_character_split_between_reads_is_shown_whole(host):
    host.pipe_chunk(1)
    console, done = open_console(host, ["printf 'Čćž'"], showStartStopText=False)
    host.run_until(lambda: done)
    assert console["text"].getText() == "Čćž"
    assert [e.output for e in host.events("console.command")] == ["Čćž"]
    host.press("OK")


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
