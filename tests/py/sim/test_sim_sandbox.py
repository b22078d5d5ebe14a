"""The simulator's sandbox: laid out like the receiver, a sample of every kind made once with the
real tools and kept, a fresh one on request, and a folder of this machine used only as it is."""
import json
import os
import stat
import subprocess
import sys

import pytest
from PIL import Image

from waits import RUN_BOUND

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
RUN = os.path.join(REPO, "sim", "run.py")


def start(root, *more):
    return subprocess.run([sys.executable, RUN, "--root", str(root), "--demo", "messagebox",
                           "--snapshot", "0", *more],
                          capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)


def listing(root):
    out = {}
    for folder, _, names in os.walk(os.fsencode(root)):
        for name in names:
            path = os.path.join(folder, name)
            out[path] = os.lstat(path).st_mtime_ns
    return out


@pytest.fixture(scope="module")
def sandbox(tmp_path_factory):
    root = tmp_path_factory.mktemp("sandbox") / "root"
    r = start(root)
    assert r.returncode == 0, r.stderr
    # one line says that samples are made, and no sample was left out
    assert [x for x in r.stderr.splitlines() if x.startswith("kiv: ")] == [
        "kiv: making samples for the simulator (once: they are kept for later starts)..."], r.stderr
    return root


def tool(*argv):
    return subprocess.run(argv, capture_output=True, text=True, timeout=RUN_BOUND, check=True).stdout


TEXTS = [("utf-8.txt", "utf-8", "Ćirilica"), ("latin-1.txt", "latin-1", "Grüße"),
         ("cp1250.srt", "cp1250", "Đurđa"), ("cp1251.txt", "cp1251", "Добрый"),
         ("utf-16.txt", "utf-16", "zażółć")]


def test_texts_in_their_encodings(sandbox):
    for name, encoding, word in TEXTS:
        data = (sandbox / "home/root/texts" / name).read_bytes()
        assert word in data.decode(encoding)
        if encoding not in ("utf-8",):
            with pytest.raises(UnicodeDecodeError):
                data.decode("utf-8")
    assert len(os.listdir(sandbox / "home/root/logs")) == 40       # a folder taller than a screen


def test_pictures_films_songs_archives_script_and_package(sandbox):
    formats = {Image.open(sandbox / "media/usb/Photos" / n).format
               for n in os.listdir(sandbox / "media/usb/Photos")}
    assert formats == {"PNG", "JPEG", "GIF", "BMP"}
    assert "DSC_0001.JPG" in os.listdir(sandbox / "media/usb/Photos")   # a camera's name in capitals
    latin1 = os.path.join(os.fsencode(sandbox), b"media/usb/Fotograf\xedas")
    assert os.listdir(latin1) == [b"playa.jpg"]
    film = tool("ffprobe", "-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of", "csv=p=0",
                str(sandbox / "media/hdd/movie/sample.mkv")).split()
    assert film[:3] == ["video", "audio", "audio"]
    assert float(film[3]) >= 100                              # long enough to pause and seek in
    song = tool("ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                str(sandbox / "media/hdd/music/song.mp3")).split()
    assert song == ["mp3"]
    archives = sandbox / "media/hdd/archives"
    assert "notes/todo.txt" in tool("tar", "-tzf", str(archives / "notes.tar.gz"))
    assert "notes/more/ideas.txt" in tool("unzip", "-l", str(archives / "notes.zip"))
    assert "notes/more/ideas.txt" in tool("7z", "l", str(archives / "notes.7z"))
    script = sandbox / "home/root/scripts/hello.sh"
    assert os.stat(script).st_mode & stat.S_IXUSR
    assert "Hello from" in tool("sh", str(script))
    package = sandbox / "home/root/packages/enigma2-plugin-extensions-sample_1.0_all.ipk"
    assert tool("ar", "t", str(package)).split() == ["debian-binary", "control.tar.gz", "data.tar.gz"]


def test_network_remotes_written_by_rclone(sandbox):
    config = str(sandbox / "home/root/.config/rclone/rclone.conf")
    assert tool("rclone", "listremotes", "--config", config).split() == ["cloud:", "office:"]
    dump = json.loads(tool("rclone", "config", "dump", "--config", config))
    assert [name for name, remote in dump.items() if "vendor" in remote] == ["cloud"]
    assert (sandbox / "usr/bin/rclone").is_file()


def test_the_receivers_layout_and_nothing_that_leads_out(sandbox):
    for folder in ("etc/enigma2", "home/root", "media/hdd", "media/usb", "tmp"):
        assert (sandbox / folder).is_dir()
    assert "/media/hdd" in (sandbox / "proc/mounts").read_text()
    for folder, dirs, names in os.walk(sandbox):
        for name in names + dirs:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                assert path == str(sandbox / "usr/bin/mediainfo")
                assert os.path.realpath(path) == "/usr/bin/mediainfo"
    assert not [n for n in listing(sandbox) if b".making-" in n]


def test_made_once_and_kept_between_runs(sandbox):
    mine = sandbox / "home/root/mine.txt"
    mine.write_text("my own file\n")
    (sandbox / "media/hdd/music/song.mp3").unlink()
    before = listing(sandbox)
    assert "kiv: making" in start(sandbox).stderr
    assert "kiv: making" not in start(sandbox).stderr          # nothing is missing now
    after = listing(sandbox)
    song = os.fsencode(sandbox / "media/hdd/music/song.mp3")
    assert set(after) - set(before) == {song}                 # the missing sample comes back
    assert {p: t for p, t in after.items() if p != song} == before   # nothing else is touched


def test_fresh_makes_it_anew(tmp_path):
    root = tmp_path / "root"
    assert start(root).returncode == 0
    (root / "home/root/mine.txt").write_text("gone after --fresh\n")
    r = start(root, "--fresh")
    assert r.returncode == 0, r.stderr
    assert not (root / "home/root/mine.txt").exists() and (root / "home/root/texts/utf-8.txt").exists()


SCENARIOS = subprocess.run([sys.executable, RUN, "--list"], capture_output=True, text=True, timeout=RUN_BOUND,
                           cwd=REPO).stdout.split()


def test_a_folder_of_this_machine_is_used_as_it_is(tmp_path):
    mine, empty = tmp_path / "mine", tmp_path / "empty"
    (mine / "docs").mkdir(parents=True)
    (mine / "docs" / "letter.txt").write_text("dear reader\n")
    empty.mkdir()
    before = listing(mine)
    for demo in SCENARIOS:
        r = subprocess.run([sys.executable, RUN, "--root", str(mine), "--demo", demo, "--snapshot", "0"],
                           capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
        # a scenario that opens a sample of its own says that there is none
        assert r.returncode == 0 or (r.returncode == 2 and "is used as it is and has no" in r.stderr), \
            (demo, r.stderr)
        assert listing(mine) == before, demo
    assert start(empty, "--demo", "filemanager").returncode == 0 and os.listdir(empty) == []
    for folder in (mine, empty):
        r = start(folder, "--fresh")
        assert r.returncode == 2 and "not a sandbox" in r.stderr
    assert listing(mine) == before and os.listdir(empty) == []


def test_the_settings_are_read_at_the_start(sandbox):
    settings = sandbox / "etc/enigma2/settings"
    settings.write_text("config.plugins.filemanagerkiv.LeftPath=/media/usb/\n")
    try:
        r = subprocess.run([sys.executable, RUN, "--root", str(sandbox), "--demo", "filemanager",
                            "--snapshot", "0"], capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    finally:
        settings.unlink()
    assert r.returncode == 0, r.stderr
    # the box path, and the sandbox's folder behind it (not this machine's /media/usb)
    assert "leftPath: /media/usb/\n" in r.stdout and "Photos/" in r.stdout
    assert str(sandbox) not in r.stdout
