"""The interactive simulator as a person meets it, in a pseudo-terminal: every frame fits, log
lines stay, a key no map takes says so, EXIT leads to the infobar's hint and MENU back to the
plugin, a picture is one key away, q and Ctrl-C end quietly."""
import os
import time

import pytest

from simterm import SimTerminal

F2 = "\x1bOQ"
ESC = "\x1b"
DOWN = "\x1b[B"


def marked(lines):
    """The selected row of the frame's first list."""
    return next((x.strip() for x in lines if x.strip().startswith("> ")), None)


def fits(term):
    lines = term.frame()
    assert lines and len(lines) <= term.rows, "\n".join(lines)
    from run import width_of
    for line in lines:
        assert width_of(line) <= term.cols, line
    return lines


@pytest.fixture(scope="module")
def root(tmp_path_factory):
    return tmp_path_factory.mktemp("terminal") / "root"


def test_a_session_in_80_by_24(root, tmp_path):
    term = SimTerminal(root, 80, 24, output=tmp_path)
    try:
        term.wait_for("== KIVmain - FileManagerKIV (top)")
        assert "list_left: [active]" in "\n".join(fits(term))
        term.wait_for("FileManagerKIV - skin 1080p... ok")
        term.type("i")                                        # INFO: the file information
        term.wait_for("== FileInfo (hosted dialog)")
        term.type(ESC)
        before = term.wait_until(lambda lines: not any("FileInfo" in x for x in lines), "the closed information")
        term.type(DOWN + DOWN)
        lines = term.wait_until(lambda lines: marked(lines) != marked(before), "the moved selection")
        fits(term)
        assert any("FileManagerKIV - skin 1080p... ok" in x for x in lines)     # kept over redraws
        term.type(F2)
        term.wait_for("F2 (GREEN): no map took the key")
        term.type(ESC)
        lines = term.wait_for("m (MENU) lists the plugins")
        assert lines[0] == "== InfoBar (top)"
        term.type("m")
        lines = term.wait_for("FileManagerKIV")
        for _ in range(10):                                   # other plugins may come first
            if marked(lines) == "> FileManagerKIV":
                break
            term.type(DOWN)
            lines = term.wait_until(lambda now, was=marked(lines): marked(now) != was, "the next plugin")
        term.wait_for("> FileManagerKIV")
        term.type("\r")
        term.wait_for("== KIVmain - FileManagerKIV (top)")
        fits(term)
        term.type("p")
        lines = term.wait_for("picture of the screens:")
        shown = next(x for x in lines if "picture of the screens:" in x).split(": ", 1)[1].rstrip("…")
        (made,) = os.listdir(tmp_path / "pictures")            # where the test put them
        assert made.endswith(".png") and str(tmp_path / "pictures" / made).startswith(shown)
        term.type("q")
    finally:
        rc, out = term.finish()
    assert rc == 0 and "Traceback" not in out
    assert out.endswith("\x1b[?25h\x1b[?1049l")                 # the terminal as it was


def test_a_large_terminal_and_ctrl_c(root):
    term = SimTerminal(root, 200, 60)
    try:
        lines = term.wait_for("list_right:")
        fits(term)
        panes = next(x for x in lines if "list_left: [active]" in x)
        assert "list_right:" in panes                          # the panes side by side
        drawn = term.output.count(b"\x1b[H")
        term.type("", settle=1.5)
        assert term.output.count(b"\x1b[H") - drawn <= 2      # idle: a redraw per second at most
        term.type("\x03")
    finally:
        rc, out = term.finish()
    assert rc == 0 and "Traceback" not in out and "KeyboardInterrupt" not in out


def test_a_terminal_that_tells_no_size_gets_the_smallest_frame(root):
    term = SimTerminal(root, 0, 0)                           # a fresh pseudo-terminal says 0x0
    term.cols, term.rows = 80, 24
    try:
        term.wait_for("list_left: [active]")
        fits(term)
        term.type("q")
    finally:
        rc, out = term.finish()
    assert rc == 0 and "Traceback" not in out


def test_the_virtual_keyboard_takes_the_terminals_characters(root):
    term = SimTerminal(root, 80, 24)
    try:
        term.wait_for("list_left: [active]")
        term.type("m")
        term.wait_for("> Make new...")
        term.type("\r")
        term.wait_for("> New folder")
        term.type("\r")
        term.wait_for("letters type  Ctrl-C quit")              # the terminal is the box's keyboard
        term.type("q p!x")                                       # q and p type, they do not quit
        term.wait_for("text: q p!x")
        term.type("\x7f")                                        # Backspace deletes, it does not leave
        term.wait_until(lambda lines: any(x.rstrip() == "  text: q p!" for x in lines), "the deleted x")
        term.type(F2)
        term.wait_for("q p!/")                                   # the new folder in the pane
        term.wait_for("p picture  q quit")
        term.type("q")
    finally:
        rc, out = term.finish()
    assert rc == 0 and "Traceback" not in out
