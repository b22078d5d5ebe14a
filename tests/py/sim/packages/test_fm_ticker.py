"""The copy worker: real file jobs on a thread, the busy flag, and holding a job for gate tests."""
import os

import pytest

from Plugins.SystemPlugins.FileManagerKIV import ticker
from Plugins.SystemPlugins.FileManagerKIV.ticker import KIVWorkingTicker


@pytest.fixture
def dirs(tmp_path):
    src, dst = tmp_path / "src", tmp_path / "dst"
    (src / "folder" / "sub").mkdir(parents=True)
    (src / "folder" / "sub" / "deep.txt").write_text("deep")
    (src / "file.txt").write_text("data")
    dst.mkdir()
    return str(src) + "/", str(dst) + "/"


@pytest.fixture
def worker(host):
    dlg = host.session.instantiateDialog(KIVWorkingTicker)
    yield dlg
    host.session.deleteDialog(dlg)


def run(host, worker, *job):
    ticker.hold = True                       # so the busy state can be seen before the job ends
    worker.start(*job, "copy.png")
    assert ticker.isWorking is True
    assert worker.Shown and worker.instance.isVisible()
    ticker.release()
    host.join_threads(ticker.THREAD_NAME)
    assert ticker.isWorking is False
    host.advance(ticker.POLL_MS)
    assert not worker.Shown and not worker.instance.isVisible()


# files come as bare names, folders as full paths (with their "/")
@pytest.mark.parametrize("what,name,gone,made", [
    ("copy", "file.txt", [], ["dst/file.txt"]),
    ("copy_folder", "{src}folder/", [], ["dst/folder/sub/deep.txt"]),
    ("move", "file.txt", ["src/file.txt"], ["dst/file.txt"]),
    ("move_folder", "{src}folder/", ["src/folder"], ["dst/folder/sub/deep.txt"]),
    ("delete", "file.txt", ["src/file.txt"], []),
    ("delete_folder", "{src}folder/", ["src/folder"], []),
])
def test_jobs(host, worker, dirs, tmp_path, what, name, gone, made):
    src, dst = dirs
    run(host, worker, src, dst, name.format(src=src), what)
    assert not [g for g in gone if os.path.exists(tmp_path / g)]
    assert all(os.path.exists(tmp_path / m) for m in made)
    assert os.listdir(dst) == [m.split("/")[1] for m in made][:1]
    [start] = host.events("outside.ticker.start")
    assert start.fields == {"srcDir": src, "dstDir": dst, "name": name.format(src=src),
                            "what": what, "png": "copy.png"}
    [done] = host.events("outside.ticker.done")
    assert done.error is None


def test_failed_job_ends_the_busy_flag_and_reports(host, worker, dirs):
    src, dst = dirs
    run(host, worker, src, dst, "missing.txt", "copy")
    [done] = host.events("outside.ticker.done")
    assert "FileNotFoundError" in done.error


def test_hold_keeps_the_job_waiting_until_release(host, worker, dirs):
    src, dst = dirs
    ticker.hold = True
    worker.start(src, dst, "file.txt", "copy", "right.png")
    host.advance(5 * ticker.POLL_MS)
    assert ticker.isWorking is True and worker.Shown
    assert not os.path.exists(dst + "file.txt")
    ticker.release()
    host.join_threads(ticker.THREAD_NAME)
    assert ticker.isWorking is False
    assert os.path.exists(dst + "file.txt")


def test_busy_until_the_last_of_two_jobs_ends(host, worker, dirs):
    src, dst = dirs
    ticker.hold = True
    worker.start(src, dst, "file.txt", "copy", "copy.png")
    worker.start(src, dst, src + "folder/", "copy_folder", "copy.png")
    ticker.release()
    host.join_threads(ticker.THREAD_NAME)
    assert ticker.isWorking is False
    assert sorted(os.listdir(dst)) == ["file.txt", "folder"]


def test_a_job_held_too_long_is_dropped(host, worker, dirs, monkeypatch):
    src, dst = dirs
    monkeypatch.setattr(ticker, "HOLD_LIMIT_S", 0.0)
    ticker.hold = True
    worker.start(src, dst, "file.txt", "copy", "copy.png")
    host.join_threads(ticker.THREAD_NAME)
    assert ticker.isWorking is False
    assert not os.path.exists(dst + "file.txt")
    host.advance(ticker.POLL_MS)
    assert "TimeoutError" in host.events("outside.ticker.done")[0].error
