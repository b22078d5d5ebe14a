import contextlib
import ctypes
import locale
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pytest

from buildtree import IMAGE_PY, SIM_BIN

if IMAGE_PY in sys.path:
    sys.path.remove(IMAGE_PY)
sys.path.insert(0, IMAGE_PY)

# pytest-xdist's controller, imported here rather than as pytest configures the run: its assert
# rewrite then comes under the run's warning filters (./kiv's on 3.13, which deprecates names
# that Debian's pytest writes), not under the "default" of the configure step.
with contextlib.suppress(ImportError):
    import xdist.dsession  # noqa: F401


def _format(problems):
    out = []
    for p in problems:
        out.append(f"  {p.kind}: {p}")
        if p.traceback:
            out.append("    " + p.traceback.rstrip().replace("\n", "\n    "))
    return "\n".join(out)


@pytest.fixture
def host(tmp_path, monkeypatch):
    """The started stand-in host, reset, with a KIV_ROOT of the test's own. Errors and warnings
    that the test leaves untaken fail it at teardown."""
    import hostsim
    root = tmp_path / "root"
    root.mkdir()
    monkeypatch.setenv("KIV_ROOT", str(root))
    monkeypatch.setenv("PATH", SIM_BIN + os.pathsep + os.environ.get("PATH", ""))
    monkeypatch.setenv("KIV_SIM_TOOL_LOG", str(tmp_path / "tools.log"))
    monkeypatch.setenv("KIV_SIM_TOOL_SCRIPT", str(tmp_path / "tool-scripts"))
    h = hostsim.start()
    h.reset()
    yield h
    errors, warnings = h.teardown_problems()
    h.reset()
    if errors or warnings:
        pytest.fail("stand-in host problems left untaken:\n" + _format(errors + warnings),
                    pytrace=False)


# ---------------------------------------------------------------- the user's language

# The receiver sets the C library's number format to the user's language. A test that shows or
# reads numbers takes `user_language` and runs twice: in English, and in German, whose locale
# writes a decimal comma (made with localedef, since machines rarely have it installed).
COMMA_LANGUAGE = "de_DE"
_COMMA_LOCALE = {}


@contextlib.contextmanager
def _locale_path(folder):
    before = os.environ.get("LOCPATH")
    os.environ["LOCPATH"] = folder
    try:
        yield
    finally:
        if before is None:
            del os.environ["LOCPATH"]
        else:
            os.environ["LOCPATH"] = before


def _make_comma_locale(folder):
    """The folder for LOCPATH that holds de_DE.UTF-8, or the reason why it cannot be made."""
    tool = shutil.which("localedef")
    if not tool:
        return None, "localedef not found"
    name = COMMA_LANGUAGE + ".UTF-8"
    made = subprocess.run([tool, "-i", COMMA_LANGUAGE, "-f", "UTF-8", "--", os.path.join(folder, name)],
                          capture_output=True, text=True)
    if made.returncode != 0:
        said = (made.stderr or made.stdout).strip().splitlines()
        return None, "localedef cannot make %s: %s" % (name, said[-1] if said else "exit status %d" % made.returncode)
    return folder, None


@pytest.fixture(scope="session")
def comma_locale(tmp_path_factory):
    if not _COMMA_LOCALE:
        folder, why = _make_comma_locale(str(tmp_path_factory.mktemp("locale")))
        _COMMA_LOCALE.update(folder=folder, why=why)
    if _COMMA_LOCALE["why"]:
        pytest.skip(_COMMA_LOCALE["why"])
    return _COMMA_LOCALE["folder"]


@pytest.fixture(params=["en_EN", COMMA_LANGUAGE])
def user_language(request, host):
    """The language the user chose (`config.osd.language`), set as the receiver sets it; the
    host's reset gives the process its own locale back."""
    from Components.config import config
    if request.param == COMMA_LANGUAGE:
        with _locale_path(request.getfixturevalue("comma_locale")):
            config.osd.language.value = request.param
        assert locale.localeconv()["decimal_point"] == ",", "the German locale did not take"
    return request.param


def pytest_terminal_summary(terminalreporter):
    if _COMMA_LOCALE.get("why"):
        terminalreporter.write_line("comma-locale runs skipped: %s" % _COMMA_LOCALE["why"])


# ---------------------------------------------------------------- the time zone

@pytest.fixture
def fixed_zone():
    """Local time in one zone with summer time (Europe/Belgrade), whatever the machine's zone."""
    old = os.environ.get("TZ")
    os.environ["TZ"] = "Europe/Belgrade"
    time.tzset()
    yield
    if old is None:
        os.environ.pop("TZ")
    else:
        os.environ["TZ"] = old
    time.tzset()


# ---------------------------------------------------------------- what a run leaves behind

# The simulator's pictures and logs of the tests' runs go to a folder of this run, never into the
# user's build/sim/.
_SIM_OUTPUT = tempfile.mkdtemp(prefix="kiv-sim-output-")
os.environ["KIV_SIM_OUTPUT"] = _SIM_OUTPUT
PR_SET_CHILD_SUBREAPER = 36


def pytest_configure(config):
    # A process whose parent ended comes to this one instead of to init: the check at the end
    # then sees every process the tests started, however deep.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def _descendants():
    """{pid: (state, command line)} of the processes below this one."""
    parent, state = {}, {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        parent[int(name)], state[int(name)] = int(fields[1]), fields[0]
    found, todo = {}, [os.getpid()]
    while todo:
        pid = todo.pop()
        for child, ppid in parent.items():
            if ppid == pid and child not in found:
                try:
                    with open("/proc/%d/cmdline" % child, "rb") as f:
                        line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
                except OSError:
                    line = "?"
                found[child] = (state[child], line)
                todo.append(child)
    return found


def _alive():
    return {pid: line for pid, (state, line) in _descendants().items() if state not in ("Z", "X")}


# The leftovers that the run's workers (pytest-xdist) found below them, one line each.
_LEFT_BY_WORKERS = []


@pytest.hookimpl(optionalhook=True)
def pytest_testnodedown(node, error):
    _LEFT_BY_WORKERS.extend(getattr(node, "workeroutput", {}).get("kiv_left_behind", []))


# trylast: a run spread over workers looks only once they are gone, so that what a worker that
# died left (it comes to this process) is seen too
@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session, exitstatus):
    """A run that leaves processes behind fails, and names them: each test ends what it started.
    A process on its way out (a child that ends as its test ends) is waited for. Each worker of a
    run spread over workers looks below itself and hands its lines to the run, which reports
    them with its own."""
    from waits import until
    shutil.rmtree(_SIM_OUTPUT, ignore_errors=True)
    try:
        until(lambda: not _alive(), "the end of the tests' processes")
        left = {}
    except AssertionError:
        left = _alive()
    for pid in left:
        with contextlib.suppress(OSError):
            os.kill(pid, signal.SIGKILL)
    for pid, (state, _) in _descendants().items():
        with contextlib.suppress(OSError):
            os.waitpid(pid, os.WNOHANG)         # the zombies of orphans that came to this process
    worker = getattr(session.config, "workerinput", {}).get("workerid")
    lines = ["  %s%d %s" % ("[%s] " % worker if worker else "", pid, line) for pid, line in sorted(left.items())]
    if worker:
        session.config.workeroutput["kiv_left_behind"] = lines
    else:
        lines += _LEFT_BY_WORKERS
    if lines:
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
    if lines and not worker:
        report = session.config.pluginmanager.get_plugin("terminalreporter")
        lines.insert(0, "processes left behind by the tests (now killed):")
        if report is not None:
            report.write_line("\n".join(lines), red=True)
        else:
            print("\n".join(lines), file=sys.stderr)
