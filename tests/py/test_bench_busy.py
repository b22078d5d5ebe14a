"""The viewer bench's busy processes (one a core, for the rows beside them) never outlive their
rows: ended when the rows end, when they fail, and when a start fails half-way."""
import os
import subprocess
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import bench_viewers  # noqa: E402


@pytest.fixture
def two_cores(monkeypatch):
    monkeypatch.setattr(os, "sched_getaffinity", lambda pid: {0, 1})


@pytest.mark.parametrize("fails", [False, True])
def test_busy_processes_end_with_their_rows(two_cores, fails):
    with pytest.raises(RuntimeError) if fails else open(os.devnull):
        with bench_viewers.BusyCores() as cores:
            assert len(cores.busy) == 2
            assert all(busy.poll() is None for busy in cores.busy)
            if fails:
                raise RuntimeError("a row failed")
    assert all(busy.returncode is not None for busy in cores.busy)


def test_a_start_that_fails_ends_those_started(two_cores, monkeypatch, request):
    started = []
    real = subprocess.Popen
    request.addfinalizer(lambda: [busy.kill() for busy in started])  # whatever the test finds

    def second_fails(*args, **kwargs):
        if started:
            raise OSError("no more processes")
        started.append(real(*args, **kwargs))
        return started[-1]
    monkeypatch.setattr(subprocess, "Popen", second_fails)
    with pytest.raises(OSError):
        with bench_viewers.BusyCores():
            pass
    assert started[0].returncode is not None
