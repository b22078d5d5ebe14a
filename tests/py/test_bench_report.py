"""./kiv bench as a report, over stand-in groups (no benchmark runs here): every group runs, a
group that fails or misses a goal makes the exit status 1 only after all ran, and the summary
names each goal with its figure."""
import json
import os
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))
import bench  # noqa: E402


def group(*figures, status=0):
    """A stand-in group: records `figures` (goal, value, limit) the way benchlib does, then
    exits with `status`."""
    script = ["import benchlib"]
    script += ["benchlib.figure(%r, %r, %r, 'x')" % f for f in figures]
    script += ["raise SystemExit(%d)" % status]
    return [sys.executable, "-c", "\n".join(script)]


@pytest.fixture
def groups(monkeypatch):
    monkeypatch.setenv("PYTHONPATH", os.path.join(REPO, "tools"))

    def use(*found):
        monkeypatch.setattr(bench, "groups", lambda: list(found))
    return use


@pytest.mark.parametrize("found,status,rows", [
    ([("first", group(("fast", 0.5, 2))), ("second", group(("small", 1.0, 1)))], 0,
     [("first", "ok"), ("second", "ok")]),
    # a missed goal in the first group: the second still runs
    ([("first", group(("fast", 2.5, 2))), ("second", group(("small", 1.0, 1)))], 1,
     [("first", "OVER"), ("second", "ok")]),
    # a group that ends badly keeps the figures it recorded and is named
    ([("first", group(("fast", 0.5, 2), status=3)), ("second", group(("small", 1.0, 1)))], 1,
     [("first", "ok"), ("first", "FAILED"), ("second", "ok")]),
    ([("first", group()), ("second", group(("small", 1.0, 1)))], 1, [("first", "FAILED"), ("second", "ok")]),
    ([("first", ["/nonexistent/group"]), ("second", group(("small", 1.0, 1)))], 1,
     [("first", "FAILED"), ("second", "ok")]),
])
def test_every_group_runs_and_the_summary_judges(groups, capfd, found, status, rows):
    groups(*found)
    assert bench.main([]) == status
    out = capfd.readouterr().out
    summary = out[out.index("== summary"):].splitlines()
    assert [(line.split()[0], line.split()[-1]) for line in summary[2:-1]] == rows
    assert (summary[-1] == "every goal met") == (status == 0)


def test_the_summary_gives_each_goal_its_figure_and_limit():
    lines, met = bench.summary([("viewers", [
        {"goal": "text viewer", "value": 1.25, "limit": 2, "unit": "x", "higher": False, "ok": True},
        {"goal": "cipher alone", "value": 0.85, "limit": 1, "unit": "x", "higher": True, "ok": False},
        {"goal": "image tree", "value": 14.2, "limit": None, "unit": "MB", "higher": False, "ok": True},
    ], None)])
    assert not met
    assert lines[3].split() == ["viewers", "text", "viewer", "1.25", "x", "<=", "2", "x", "ok"]
    assert lines[4].split() == ["viewers", "cipher", "alone", "0.85", "x", ">=", "1", "x", "OVER"]
    assert lines[5].split() == ["viewers", "image", "tree", "14.2", "MB", "reported"]
    assert lines[-1] == "1 goal(s) missed, 0 group(s) failed"


def test_k_runs_the_groups_whose_names_match(groups, capfd):
    groups(("viewers", group(("a", 1, 2))), ("player", group(("b", 1, 2))), ("native_accel", group(("c", 1, 2))))
    assert bench.main(["-k", "view"]) == 0
    out = capfd.readouterr().out
    assert "## group viewers" in out and "## group player" not in out and "native_accel" not in out
    assert bench.main(["-k", "nothing"]) == 2
    assert "no group matches 'nothing'" in capfd.readouterr().out


def test_a_figure_is_recorded_only_under_the_driver(tmp_path, monkeypatch, capsys):
    import benchlib
    monkeypatch.delenv(benchlib.RESULTS, raising=False)
    assert benchlib.ratio("alone", 3.0, 2.0, 2, "base") is True
    results = tmp_path / "figures.jsonl"
    monkeypatch.setenv(benchlib.RESULTS, str(results))
    assert benchlib.ratio("driven", 5.0, 2.0, 2, "base") is False
    assert [json.loads(line)["goal"] for line in results.read_text().splitlines()] == ["driven"]
    assert "OVER" in capsys.readouterr().out
