"""The media information screen with the real mediainfo: the report of a file and of a stream
on a loopback server, the three exports, paging, and the worker's results reaching the screen."""
import os
import shutil
import threading

import pytest

from hostsim import scroll_offset
from Plugins.SystemPlugins.FileManagerKIV import main

WAITING = ("Getting detailed media info. This need a few seconds, depends on streams/containers/cpu, "
           "etc...\nPlease be patient...")
CAPTIONS = ("To .HTML", "To .XML", "To .TXT")


def captions(screen):
    return tuple(screen[k].getText() for k in ("key_green", "key_yellow", "key_blue"))


def report(screen):
    return screen["details"].getText()


def analysed(host, screen):
    host.join_threads("dajInfo")
    return report(screen)


@pytest.fixture
def movie(host, film):
    """The film in a folder of the test root."""
    path = host.root.map("/media/hdd/movie/film.mkv")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(film, path)
    return path


def wrapper(host, body):
    """A program at /usr/bin/mediainfo of the test root: a shell script around the real one."""
    path = host.root.map("/usr/bin/mediainfo")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)
    return path


def test_the_report_of_a_file(host, mediainfo, movie):
    screen = host.open(main.KIVMediaInfo, movie)
    assert screen.skinName == "KIVMediaInfo" and screen["key_red"].getText() == "Exit"
    assert report(screen) == WAITING and captions(screen) == ("", "", "")
    assert isinstance(screen.t, threading.Thread) and screen.t.daemon
    text = analysed(host, screen)
    for seen in ("Matroska", "MPEG-4 Visual", "English", "German", "Croatian"):
        assert seen in text
    assert captions(screen) == CAPTIONS and screen["key_red"].getText() == "Exit"


@pytest.mark.parametrize("key,option,ending,looks", [
    ("GREEN", " --Output=HTML --Logfile=", ".MEDIAINFO.html", "<html"),
    ("YELLOW", " --Output=XML --Logfile=", ".MEDIAINFO.xml", "<?xml"),
    ("BLUE", " --Logfile=", ".MEDIAINFO.txt", "Matroska"),
])
def test_exports_go_beside_the_file(host, mediainfo, movie, key, option, ending, looks):
    screen = host.open(main.KIVMediaInfo, movie)
    analysed(host, screen)
    host.press(key)
    assert report(screen) == WAITING and captions(screen) == ("", "", "")
    folder = os.path.dirname(movie)
    assert (screen.putanja, screen.file) == (folder, "film.mkv")
    assert screen.outputfile == '%s"%s/film.mkv%s"' % (option, folder, ending)
    analysed(host, screen)
    assert captions(screen) == CAPTIONS
    with open(movie + ending, encoding="utf-8") as f:
        assert looks in f.read()


def test_a_stream_exports_to_the_temporary_folder(host, mediainfo, film, web):
    folder, base = web
    shutil.copy(film, folder / "live.mkv")
    host.root.mkdir("/tmp")
    address = base + "/live.mkv"
    screen = host.open(main.KIVMediaInfo, address)
    assert "Matroska" in analysed(host, screen)
    host.press("BLUE")
    assert screen.putanja == host.root.map("/tmp") and screen.file == "live.mkv"
    analysed(host, screen)
    with open(host.root.map("/tmp/live.mkv.MEDIAINFO.txt"), encoding="utf-8") as f:
        assert address in f.read()


@pytest.mark.parametrize("name", ['say "cheese".mkv', "cost $HOME.mkv", "run `id`.mkv", "back\\slash.mkv",
                                  "$(touch owned).mkv"])
def test_names_reach_the_program_unchanged(host, movie, name, tmp_path):
    argv_log = tmp_path / "argv"
    wrapper(host, 'for a in "$@"; do printf "%%s\\n" "$a"; done > %s\nexec /usr/bin/mediainfo "$@"\n'
            % argv_log)
    odd = os.path.join(os.path.dirname(movie), name)
    os.rename(movie, odd)
    screen = host.open(main.KIVMediaInfo, odd)
    assert "Matroska" in analysed(host, screen)
    host.press("GREEN")
    analysed(host, screen)
    assert argv_log.read_text().splitlines() == [odd, "--Output=HTML", "--Logfile=" + odd + ".MEDIAINFO.html"]
    assert os.path.exists(odd + ".MEDIAINFO.html")
    assert sorted(os.listdir(os.path.dirname(odd))) == sorted([name, name + ".MEDIAINFO.html"])


def test_without_the_program_the_error_output_is_shown_and_logged_masked(host, capsys):
    address = "http://user:secret@127.0.0.1:9/live.ts?token=abc123"
    screen = host.open(main.KIVMediaInfo, address)
    text = analysed(host, screen)
    assert "not found" in text and captions(screen) == CAPTIONS
    logged = capsys.readouterr().out
    assert "Error: failed to execute command:" in logged
    assert "secret" not in logged and "abc123" not in logged and "http://***@127.0.0.1:9/live.ts?token=***" in logged


def test_the_report_is_tidied_and_read_with_replacement_characters(host):
    wrapper(host, "printf 'Format\\t\\t  : Matroska\\nName : caf\\351\\n'\n")
    screen = host.open(main.KIVMediaInfo, "/media/hdd/x.mkv")
    assert analysed(host, screen) == "Format:: Matroska\nName : caf\ufffd\n"


def test_only_the_latest_analysis_reaches_the_screen(host, tmp_path):
    # the first analysis is slow; the green key starts another that answers at once
    gate = tmp_path / "gate"
    wrapper(host, 'case "$*" in *HTML*) echo second;; *) while [ ! -e %s ]; do sleep 0.01; done; echo first;; esac\n'
            % gate)
    screen = host.open(main.KIVMediaInfo, "/media/hdd/x.mkv")
    seen = []
    details = screen["details"]
    original = details.setText
    details.setText = lambda text, *a: (seen.append(text), original(text, *a))[1]
    host.press("GREEN")
    host.run_until(lambda: report(screen) == "second\n")
    gate.write_text("")
    analysed(host, screen)
    assert report(screen) == "second\n" and "first\n" not in seen
    assert captions(screen) == CAPTIONS


def test_a_report_after_close_is_dropped(host, tmp_path, capsys):
    gate = tmp_path / "gate"
    wrapper(host, "while [ ! -e %s ]; do sleep 0.01; done; echo late\n" % gate)
    screen = host.open(main.KIVMediaInfo, "/media/hdd/x.mkv")
    shown = []
    screen["details"].setText = shown.append
    host.press("EXIT")
    assert screen not in host.stack()
    capsys.readouterr()
    gate.write_text("")
    host.join_threads("dajInfo")
    # nothing reached the closed screen: no text, and no failed call logged
    assert shown == [] and capsys.readouterr().out == ""


@pytest.mark.parametrize("key", ["EXIT", "RED"])
def test_exit_and_red_close_without_a_result(host, key):
    wrapper(host, "echo report\n")
    got = []
    screen = host.open_with_callback(lambda *a: got.append(a), main.KIVMediaInfo, "/media/hdd/x.mkv")
    analysed(host, screen)
    host.press(key)
    assert screen not in host.stack() and got == [()]


def test_up_and_down_page_the_report(host):
    wrapper(host, "i=0; while [ $i -lt 200 ]; do echo \"line $i\"; i=$((i+1)); done\n")
    screen = host.open(main.KIVMediaInfo, "/media/hdd/x.mkv")
    analysed(host, screen)
    details = screen["details"]
    assert scroll_offset(details) == 0
    host.press("DOWN")
    page = scroll_offset(details)
    assert page > 1
    host.press("DOWN")
    assert scroll_offset(details) == 2 * page
    host.press("UP")
    assert scroll_offset(details) == page


def test_the_shell_runner_of_the_screen(host, capsys):
    wrapper(host, "echo report\n")
    screen = host.open(main.KIVMediaInfo, "/media/hdd/x.mkv")
    analysed(host, screen)
    assert screen.execute("echo out; echo err >&2") == "out\n"
    assert screen.execute("echo bad >&2; exit 1") == "bad\n"
    assert "Error: failed to execute command: echo bad >&2; exit 1" in capsys.readouterr().out
