"""The package-list installer: rows from the list file, the question, the install line in the
host's console, and what it refuses."""
import pytest

from Plugins.Extensions.tManager.kivpackets import KIVpackets
from Screens.Console import Console
from Screens.MessageBox import MessageBox

LIST = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/kivpackets.txt"
SAMPLE = ("Name = pkg-a \n"
          "-------------\n"
          "\n"
          "No equals here\n"
          "Two=a=b\n"
          "Tools=tool-x tool-y\n"
          "Bad=foo; rm -rf /\n"
          "Empty=\n")


@pytest.fixture
def screen(host):
    host.root.write(LIST, SAMPLE)
    return host.open(KIVpackets)


def rows(screen):
    return list(screen["Lista"].list)


def select(host, screen, index):
    screen["Lista"].moveToIndex(index)
    host.press("OK")


def test_rows_of_the_list_file(host, screen):
    assert rows(screen) == [("Name ", "pkg-a"), ("-------------\n", ""), ("\n", ""),
                            ("No equals here\n", ""), ("Two", "a=b"), ("Tools", "tool-x tool-y"),
                            ("Bad", "foo; rm -rf /"), ("Empty", "")]
    assert screen.getTitle() == "Install some of most used extensions"


@pytest.mark.parametrize("index", [1, 2])
def test_separator_and_empty_rows_ask_nothing(host, screen, index):
    select(host, screen, index)
    assert host.top() is screen
    assert screen.pluginName == rows(screen)[index][0]


@pytest.mark.parametrize("answer", [False, None, 1, "yes"])
def test_only_a_true_answer_installs(host, screen, answer):
    select(host, screen, 0)
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_YESNO
    assert box.getTitle() == "Download and install Name ?"
    box.close(answer)
    host.run_pending()
    assert host.top() is screen and not host.events("console.open")


def test_yes_installs_in_the_console(host, screen):
    select(host, screen, 5)
    host.press("OK")                      # "Yes" is the default answer
    console = host.top()
    assert isinstance(console, Console)
    (opened,) = host.events("console.open")
    assert opened.title == "Tools"
    assert opened.cmdlist == ["exec </dev/null; echo 'Please wait'\n echo 'Installing... '\n echo \n",
                              "exec </dev/null; opkg update && opkg install 'tool-x' 'tool-y'"]
    assert screen.returnValue == "tool-x tool-y"


def test_install_runs_through_opkg(host, screen):
    host.console_mode("run")
    select(host, screen, 0)
    host.press("OK")
    console = host.top()
    host.run_until(lambda: console.finished)
    assert "Installing pkg-a (1.0) on root." in console["text"].getText()
    calls = [c["argv"] for c in host.commands() if c.get("tool") == "opkg"]
    assert calls == [["update"], ["install", "pkg-a"]]
    host.press("OK")


def test_a_row_without_equals_still_asks_and_names_no_package(host, screen):
    select(host, screen, 3)
    host.press("OK")
    (opened,) = host.events("console.open")
    assert opened.title == "No equals here\n"
    assert opened.cmdlist[1] == "exec </dev/null; opkg update && opkg install "


def test_unsafe_package_field_is_refused(host, screen):
    select(host, screen, 6)
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_ERROR
    assert "foo; rm -rf /" in box.text
    host.press("OK")
    # the question never comes, and nothing would run even if it were answered
    screen.askForInstall(True)
    assert host.top() is screen and not host.events("console.open")


def test_cancel_closes_with_none(host):
    host.root.write(LIST, SAMPLE)
    got = []
    host.open_with_callback(lambda *v: got.append(v), KIVpackets)
    host.press("RED")
    assert got == [(None,)] and host.top() is host.session.infobar


def test_missing_list_opens_empty_and_says_so(host, capsys):
    screen = host.open(KIVpackets)
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_ERROR
    assert box.text == "The package list cannot be read."
    assert host.root.map(LIST) in capsys.readouterr().out
    host.press("OK")
    assert host.top() is screen and rows(screen) == []
    host.press("OK")                      # no row: nothing happens
    host.press("DOWN")
    assert host.top() is screen
    host.press("EXIT")
    assert host.top() is host.session.infobar


def test_names_pass_through_the_translation(host):
    host.translation("mark")
    host.root.write(LIST, "Tool=tool-x\n")
    screen = host.open(KIVpackets)
    assert rows(screen) == [("\u00abTool\u00bb", "tool-x")]
    host.press("OK")
    assert host.top().getTitle() == "\u00abDownload and install \u00abTool\u00bb?\u00bb"
    host.press("OK")
    (opened,) = host.events("console.open")
    assert opened.title == "\u00ab\u00abTool\u00bb\u00bb"


def test_shipped_list_is_read(host):
    import os
    from Plugins.Extensions.tManager import kivpackets
    shipped = os.path.join(os.path.dirname(kivpackets.__file__), "kivpackets.txt")
    host.root.write(LIST, open(shipped).read())
    screen = host.open(KIVpackets)
    assert rows(screen) and all(r[0] for r in rows(screen))
