"""What the simulator draws of a text, as the receiver would: the host's colour codes as colour
(in the frame, its terminal lines and the pictures), paths below the sandbox as box paths, a
path that only contains the sandbox's text left as it is; and the sandbox's web servers answer
on the host's clock."""
import os
import sys
import threading
import urllib.request

import pytest

from Components.Label import Label
from Components.MenuList import MenuList
from Screens.Screen import Screen
from hostsim import rendering, snapshot
from hostsim.core import WAIT_BOUND
from waits import RUN_BOUND

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(REPO, "sim"))
import run  # noqa: E402

BLUE, WHITE = 0x000F5FA5, 0x00FFFFFF


@pytest.mark.parametrize("text,runs", [
    ("\\c000F5FA5Similar - Fight Club", [("Similar - Fight Club", BLUE)]),
    ("\\c00??????Se7en", [("Se7en", WHITE)]),                      # the older spelling: "?" is 15
    ("\\c00??;?00Yellow", [("Yellow", 0x00FFBF00)]),
    ("\\c000f5fa5lower", [("lower", BLUE)]),
    ("\\c00ffzz00odd", [("odd", 0x00FF0000)]),                     # a character of no value counts 0
    ("Count: \\c00??????4", [("Count: ", None), ("4", WHITE)]),
    ("\\c00ff0000red\\c0000ff00green", [("red", 0x00FF0000), ("green", 0x0000FF00)]),
    ("short \\c00ff", [("short \\c00ff", None)]),                 # fewer than eight: drawn as it stands
    ("own \U000F0001 mark", [("own \ufffd mark", None)]),         # a text cannot colour itself
])
def test_colour_codes_colour_what_follows_them(text, runs):
    assert rendering.runs(rendering.drawn(text)) == runs


ROOT = "/r/sim/root"


@pytest.mark.parametrize("text,shown", [
    (ROOT + "/home/root/", "/home/root/"),
    (ROOT, "/"),
    ("Path: " + ROOT + "/media/hdd", "Path: /media/hdd"),
    ("sh '" + ROOT + "/home/root/x.sh'", "sh '/home/root/x.sh'"),
    ("(" + ROOT + "/a) and " + ROOT + "/b", "(/a) and /b"),
    # the sandbox's text that is not the start of a path stays as it is
    ("/r/sim/rootfs/x", "/r/sim/rootfs/x"),
    ("/mnt" + ROOT + "/x", "/mnt" + ROOT + "/x"),
    ("work" + ROOT + "/x", "work" + ROOT + "/x"),
    (ROOT + "/home" + ROOT + "/x", "/home" + ROOT + "/x"),       # folders of those names in the box
    (ROOT + ROOT + "/home", ROOT + "/home"),                      # a root put twice shows its fault
])
def test_paths_below_the_sandbox_read_as_box_paths(text, shown):
    assert rendering.box_paths(text, ROOT) == shown


class Coloured(Screen):
    skin = """<screen name="Coloured" position="0,0" size="1200,600" title="\\c000F5FA5Similar - Fight Club">
        <widget name="count" position="10,10" size="160,40" font="Regular;30"/>
        <widget name="side" position="600,10" size="500,40" font="Regular;30"/>
        <widget name="list" position="10,60" size="1100,200" itemHeight="40"/>
        <widget name="path" position="10,300" size="1100,40" font="Regular;30"/>
        <widget name="long" position="10,400" size="300,160" font="Regular;30"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["count"] = Label("\\c000F5FA5Count: \\c00ff00004")
        self["side"] = Label("plain beside")
        self["list"] = MenuList(["\\c00??????Se7en", "\\c00??????Pulp Fiction"])
        self["path"] = Label("Folder: %s/home/root/" % os.environ["KIV_ROOT"])
        self["long"] = Label("\\c00ff0000" + " ".join(["word"] * 30))


def test_the_frame_shows_colours_and_box_paths(host):
    host.open(Coloured)
    lines = run.frame(host, 80, 24)
    plain = [rendering.plain(x) for x in lines]
    text = "\n".join(plain)
    assert "\\c" not in text and os.environ["KIV_ROOT"] not in text
    assert plain[0].startswith("== Coloured - Similar - Fight Club (top)")
    assert rendering.runs(lines[0])[-1] == (" (top)", None)
    assert "> Se7en" in text and "Folder: /home/root/" in text
    count = next(x for x in lines if "Count:" in rendering.plain(x))
    assert run.ansi(count).count("\x1b[38;2;15;95;165mCount: ") == 1
    runs = rendering.runs(count)
    assert ("4", 0x00FF0000) in runs
    assert "plain beside" in runs[-1][0] and runs[-1][1] is None          # a colour ends with its widget
    wrapped = [x for x in lines if "word" in x]                           # and holds to its text's end
    assert len(wrapped) > 1 and all(c == 0x00FF0000 for x in wrapped for p, c in rendering.runs(x) if "word" in p)
    host.answer(None, Coloured)


def test_the_picture_draws_the_colours_and_measures_without_the_codes(host):
    screen = host.open(Coloured)
    picture = snapshot.draw(host)
    x, y = screen["count"].instance.position().x(), screen["count"].instance.position().y()
    pixels = {picture.getpixel((x + i, y + j)) for i in range(160) for j in range(40)}
    assert any(abs(p[0] - 15) < 40 and abs(p[1] - 95) < 40 and p[2] > 120 for p in pixels)   # blue
    assert any(p[0] > 200 and p[1] < 60 and p[2] < 60 for p in pixels)                    # red
    assert not [f for f in snapshot.findings(host) if "wider" in f and "Count" in f]
    host.answer(None, Coloured)


def test_the_sandbox_servers_answer_on_the_hosts_clock(host):
    from scenarios import web
    server = web.SandboxServer(time_limit=60).start()
    server.route("/late", web.Reply(body=b"late", delay=0.5))
    got = []
    client = threading.Thread(target=lambda: got.append(urllib.request.urlopen(server.url + "/late").read()))
    try:
        client.start()
        host.run_until(lambda: web.waiting() == 1)
        host.run_pending()                          # the timer of its answer is set now
        host.advance(499)
        assert web.waiting() == 1 and not got
        host.advance(1)
        client.join(WAIT_BOUND)
        assert got == [b"late"] and web.waiting() == 0
    finally:
        server.stop()


def snapshot_of(root, ms):
    import subprocess
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(root),
                        "--demo", "similar", "--snapshot", str(ms), "--size", "100x30"],
                       capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    return r.stdout


def test_a_snapshot_shows_the_answer_that_came_by_its_moment(tmp_path):
    early = snapshot_of(tmp_path / "root", 300)       # the answer is 800 ms away
    assert "(empty)" in early and "Se7en" not in early
    late = snapshot_of(tmp_path / "root", 20000)
    assert "== KIVimdbFilmextra - Similar - Fight Club (top)" in late
    assert "> Se7en" in late and "Crna mačka, beli mačor" in late and "\\c" not in late
