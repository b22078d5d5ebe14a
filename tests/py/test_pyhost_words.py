"""The words of the host layer, reached directly through the README's own example (hello)."""
import os
import re
import sys
import types

import pytest

from buildtree import TESTMODS  # noqa: E402
sys.path.insert(0, TESTMODS)
import hello  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def test_the_readme_example_is_the_compiled_one():
    # every line of the README's example stands in hello.cpp, in the same order
    with open(os.path.join(ROOT, "src", "pyhost", "README.md")) as f:
        example = re.search(r"```cpp\n(.*?)```", f.read(), re.S).group(1).splitlines()
    with open(os.path.join(ROOT, "tests", "pyhost", "hello.cpp")) as f:
        lines = iter(f.read().splitlines())
    missing = [line for line in example if line.strip() and not any(line == got for got in lines)]
    assert missing == []


def test_keys_of_all_three_map_kinds_and_the_timer(host):
    screen = host.open(hello.Hello)
    assert host.top() is screen
    host.press("OK")
    host.press("OK")
    assert screen["count"].getText() == "2"
    host.press("1")                                       # NumberActionMap passes the digit
    assert screen.number == 1
    assert host.press("RED") is screen["colours"]          # HelpableActionMap, the screen its parent
    host.press("EXIT")                                     # the note has the keys now
    assert host.top() is screen
    host.advance(60000)                                    # the timer's call closes it
    assert host.top() is not screen


def test_keys_go_to_a_hosted_dialog_and_back(host):
    screen = host.open(hello.Hello)
    note = screen.note
    assert isinstance(note, hello.HelloNote) and note in host.dialogs(screen)
    screen.showNote()
    assert not screen["actions"].enabled and screen["noteactions"].enabled
    host.press("OK")
    assert note.oks == 1 and screen.presses == 0
    host.press("EXIT")                                     # noteactions: hideNote
    assert screen["actions"].enabled and not screen["noteactions"].enabled
    host.press("OK")
    assert screen.presses == 1 and note.oks == 1


def test_hosted_dialogs_go_with_the_screen(host):
    screen = host.open(hello.Hello)
    note = screen.note
    timer = note.timer
    timer.start(1000, False)
    host.answer(None)
    assert note not in host.dialogs()
    assert not timer.isActive()


def test_a_callback_runs_through_the_boundary(host, capsys):
    screen = host.open(hello.Hello)

    def hook():
        raise TypeError("a typo")
    screen.probe = hook
    for fn in screen.onShown:                              # as the host runs its hooks
        fn()                                               # the error is logged, not raised
    assert "hello - Hello.probeShown: TypeError: a typo" in capsys.readouterr().out


def test_bind_from_fails_as_the_import_statement_does():
    m = types.ModuleType("probe_target")
    hello.bind_from(m, "os", "sep")
    assert m.sep == os.sep
    hello.bind_from(m, "os", "path")
    with pytest.raises(ImportError) as e:
        hello.bind_from(m, "os", "no_such_name")
    assert str(e.value) == "cannot import name 'no_such_name' from 'os'"
    hello.bind_from(m, "xml", "dom")                       # a package's submodule comes with it
    assert m.dom.__name__ == "xml.dom"
    with pytest.raises(ImportError, match="cannot import name 'nothing' from 'xml'"):
        hello.bind_from(m, "xml", "nothing")
    hello.bind_as(m, "os", "sep", "separator")
    assert m.separator == os.sep and not hasattr(m, "no_such_name")
    with pytest.raises(ImportError, match="cannot import name 'gone' from 'os'"):
        hello.bind_as(m, "os", "gone", "g")


def test_fallback_swallows_as_an_empty_catch_and_logs_when_asked(capsys, monkeypatch):
    def fails():
        raise KeyError("k")
    monkeypatch.delenv("KIV_LOG_FALLBACKS", raising=False)
    assert hello.fallback(lambda: None) is True
    assert hello.fallback(fails) is False
    assert capsys.readouterr().out == ""
    monkeypatch.setenv("KIV_LOG_FALLBACKS", "1")
    assert hello.fallback(fails) is False
    assert "hello - hello.fallback: ignored (the probe ignores it): KeyError: 'k'" in capsys.readouterr().out


def test_describe_and_texts():
    def fails():
        raise ValueError("bad")
    assert hello.describe(fails) == "ValueError: bad"
    assert hello.wtf8("a\udcff") == b"a\xed\xb3\xbf" and hello.from_wtf8(b"a\xed\xb3\xbf") == "a\udcff"
    assert hello.utf8_of("č") == "č".encode()
    with pytest.raises(UnicodeEncodeError):
        hello.utf8_of("a\udcff")
