"""Running a script in the host's console by its interpreter, and the yes answers that hand a
package to the installer."""
import os

import pytest

from Screens.Console import Console

from actions_support import LEFT, answer, choose, make, select

NO_INPUT = "exec </dev/null; "
WAIT = NO_INPUT + "echo Please wait...\n"


@pytest.fixture
def scripts(fm, host, monkeypatch):
    """Scripts of the box, which the box's interpreters run here (a test of the default, only
    recorded, unsets it)."""
    host.console_mode("run")
    monkeypatch.setenv("KIV_SIM_SCRIPT_EXEC", "1")
    base = host.root.map(LEFT)
    marker = host.root.map("/tmp/marker")
    os.makedirs(host.root.map("/tmp"), exist_ok=True)
    make(LEFT, files={
        "backup.sh": "echo backing up\necho \"$0\" > '%s'\n" % marker,
        "RUN.SH": "echo upper > '%s'\n" % marker,
        "fails.sh": "echo about to fail\nexit 4\n",
        "Fix.PY": "open(%r, 'w').write('python ran')\nprint('fixed')\n" % marker,
        "my script's (copy).sh": "echo blanks > '%s'\n" % marker,
        "$(touch owned); x.sh": "echo odd > '%s'\n" % marker,
    })
    fm["list_left"].refresh()
    return base, marker


def run(host, fm, name):
    select(fm, name)
    host.press("OK")
    assert [r[1] for r in fm.cacheDialogPopUP.text_in_rows] == ["run_script", "open_as_text"]
    choose(host, fm, "run_script")
    console = host.top()
    assert isinstance(console, Console)
    host.run_until(lambda: console.finished)
    return console


@pytest.mark.parametrize("name,written", [
    ("backup.sh", "{path}\n"),
    ("RUN.SH", "upper\n"),
    ("my script's (copy).sh", "blanks\n"),
    ("$(touch owned); x.sh", "odd\n"),
])
def test_a_shell_script_runs_with_sh_as_one_argument(host, fm, scripts, name, written):
    base, marker = scripts
    console = run(host, fm, name)
    path = base + name
    assert open(marker).read() == written.format(path=path)
    assert [c["argv"] for c in host.commands() if c.get("tool") == "sh"] == [[path]]
    (opened,) = host.events("console.open")
    assert (opened.title, opened.kwargs["closeOnSuccess"]) == ("Running script", False)
    assert opened.kwargs["finishedCallback"] is None
    assert opened.cmdlist[0] == WAIT
    assert fm.filename_to_run == path
    assert not os.path.exists(os.path.join(base, "owned")) and not os.path.exists(os.path.join(os.getcwd(), "owned"))
    # a successful script leaves the console open until the user closes it
    assert host.top() is console and not console.errorOcurred
    assert "Please wait..." in console["text"].getText()
    host.press("OK")
    assert host.top() is fm and fm["actions"].enabled


def test_plain_path_gives_the_line_byte_for_byte(host, fm, scripts):
    base, _marker = scripts
    run(host, fm, "backup.sh")
    assert host.events("console.open")[0].cmdlist == [WAIT, NO_INPUT + "sh '%sbackup.sh'" % base]
    host.press("EXIT")


def test_a_failing_script_shows_its_output_and_the_file_manager_does_not_look(host, fm, scripts, messages):
    console = run(host, fm, "fails.sh")
    assert console.errorOcurred and "about to fail" in console["text"].getText()
    assert [e.status for e in host.events("console.command")] == [0, 4]
    host.press("EXIT")
    assert host.top() is fm and messages == []


@pytest.mark.parametrize("name,tool", [("Fix.PY", "python"), ("backup.sh", "sh"), ("$(touch owned); x.sh", "sh")])
def test_scripts_are_only_recorded_unless_asked(host, fm, scripts, monkeypatch, name, tool):
    """The box's interpreters stand in for this machine's: a script of the box changes nothing here."""
    base, marker = scripts
    monkeypatch.delenv("KIV_SIM_SCRIPT_EXEC")
    console = run(host, fm, name)
    assert host.events("console.open")[0].cmdlist == [WAIT, NO_INPUT + "%s '%s'" % (tool, base + name)]
    assert [c["argv"] for c in host.commands() if c.get("tool") == tool] == [[base + name]]
    assert not os.path.exists(marker) and not os.path.exists(os.path.join(base, "owned"))
    assert "%s %s: recorded, not run" % (tool, base + name) in console["text"].getText()
    host.press("EXIT")


def test_python_scripts_run_for_real_when_asked(host, fm, scripts):
    base, marker = scripts
    console = run(host, fm, "Fix.PY")
    assert open(marker).read() == "python ran" and "fixed" in console["text"].getText()
    host.press("EXIT")


def test_a_name_with_neither_suffix_opens_no_console(host, fm, scripts, capsys):
    make(LEFT, files=["tool.bash"])
    fm["list_left"].refresh()
    select(fm, "tool.bash")
    fm.KIVdialogPopUpMenuStart(rows=1, text_in_rows=[("Run script", "run_script")])
    choose(host, fm, "run_script")
    assert host.top() is fm and not host.events("console.open")
    assert "run_script: no interpreter for" in capsys.readouterr().out


# ------------------------------------------------------------ installs

def installs(host):
    return [e.fields["packages"] for e in host.events("outside.packinstall.__installRST__")]


@pytest.mark.parametrize("key,entry", [("install_rclone", "rclone"), ("install_mediainfo", "mediainfo")])
def test_named_packages_go_over_bare(host, fm, key, entry):
    fm.popup_response1 = key
    fm.KIVdialogStart(-1, "Information", "Install?", ikona="question", YesNo=True)
    answer(host, yes=True)
    assert installs(host) == [[entry]]
    assert not fm.cacheDialog.Shown and fm["actions"].enabled
    assert fm.InstallNesto.packages == [entry]


def test_the_install_question_closes_before_the_installer_starts(host, fm, monkeypatch):
    from Plugins.SystemPlugins.FileManagerKIV.pack import packinstall
    seen = []
    real_init = packinstall.InstallSomething.__init__

    def init(self, session, packages):
        seen.append(fm.cacheDialog.Shown)
        real_init(self, session, packages)
    monkeypatch.setattr(packinstall.InstallSomething, "__init__", init)
    fm.popup_response1 = "install_rclone"
    fm.KIVdialogStart(-1, "Information", "Install?", ikona="question", YesNo=True)
    answer(host, yes=True)
    assert seen == [False]


@pytest.mark.parametrize("name,entry", [
    ("tool_1.0_all.ipk", "'{folder}tool_1.0_all.ipk'"),
    ("it's; reboot.ipk", "'{folder}it'\\''s; reboot.ipk'"),
])
def test_a_package_file_goes_over_as_one_quoted_word(host, fm, name, entry):
    folder = "/media/usb/"
    os.makedirs(host.root.map(folder))
    open(host.root.map(folder) + name, "w").close()
    fm["list_left"].changeDir(host.root.map(folder))
    select(fm, name)
    host.press("OK")
    assert fm.popup_response1 == "install_ipk"
    answer(host, yes=True)
    assert installs(host) == [[entry.format(folder=host.root.map(folder))]]


def test_two_installs_keep_only_the_second_installer(host, fm):
    for key in ("install_rclone", "install_mediainfo"):
        fm.popup_response1 = key
        fm.KIVdialogStart(-1, "Information", "Install?", ikona="question", YesNo=True)
        answer(host, yes=True)
        host.answer(None, Console)                     # the installer's console
    assert installs(host) == [["rclone"], ["mediainfo"]]
    assert fm.InstallNesto.packages == ["mediainfo"]


def test_no_to_an_install_question_only_closes_it(host, fm):
    fm.popup_response1 = "install_ipk"
    fm.KIVdialogStart(-1, "Confirm", "Install?", ikona="question", YesNo=True)
    answer(host, yes=False)
    assert installs(host) == [] and not fm.cacheDialog.Shown and fm.popup_response1 == "install_ipk"
