"""`./kiv setup` on a machine that lacks packages, with fake `dpkg-query` and `apt-get` first on
PATH that answer as the real ones: an unknown package makes dpkg-query say "no packages found"
and exit 1, a failing install makes apt-get print its "E:" lines and exit 100."""
import json
import os
import re
import subprocess
import sys
import textwrap

import pytest

from buildtree import REPO
from waits import BOUND, Gate, RUN_BOUND, until

KIV = os.path.join(REPO, "kiv")
with open(KIV) as _f:
    _kiv = _f.read()
PACKAGES = re.search(r"^PACKAGES=\((.*?)\)", _kiv, re.S | re.M).group(1).split()
ARMHF_PACKAGES = re.search(r"^ARMHF_PACKAGES=\((.*?)\)", _kiv, re.S | re.M).group(1).split()

# The state file holds "name status" lines; a package not in it is one dpkg never heard of.
DPKG_QUERY = """
import os, sys
state = dict(line.rstrip("\\n").split(" ", 1) for line in open(os.environ["FAKE_DPKG_STATE"]) if line.strip())
if "FAKE_WHO" in os.environ:
    with open(os.environ["FAKE_QUERY_LOG"], "a") as log:
        log.write(os.environ["FAKE_WHO"] + "\\n")
args = sys.argv[1:]
assert args[0] == "-W" and args[1].startswith("-f="), args
fmt = args[1][3:].replace("\\\\n", "\\n")
rc = 0
for name in args[2:]:
    if name in state:
        sys.stdout.write(fmt.replace("${Package}", name).replace("${Status}", state[name]))
    else:
        print("dpkg-query: no packages found matching " + name, file=sys.stderr)
        rc = 1
sys.exit(rc)
"""

APT_GET = """
import json, os, sys, time
with open(os.environ["FAKE_APT_LOG"], "a") as log:
    log.write(json.dumps({"argv": sys.argv[1:], "frontend": os.environ.get("DEBIAN_FRONTEND"),
                          "sudo": os.environ.get("FAKE_UNDER_SUDO")}) + "\\n")
if sys.argv[1] == "install":
    gate = os.environ.get("FAKE_APT_GATE")          # the install waits for the test
    while gate and not os.path.exists(gate):
        time.sleep(0.01)
    names = [a for a in sys.argv[2:] if not a.startswith("-")]
    bad = os.environ.get("FAKE_APT_UNKNOWN")
    if bad in names:
        print("Reading package lists...")
        print("E: Unable to locate package " + bad, file=sys.stderr)
        sys.exit(100)
    with open(os.environ["FAKE_DPKG_STATE"], "a") as state:
        for name in names:
            state.write(name + " install ok installed\\n")
"""

# A user who is not root: `id -u` says 1000 and sudo runs the command, marking what it runs.
ID = """
import os, sys
if sys.argv[1:] == ["-u"]:
    print(1000)
else:
    os.execv("/usr/bin/id", ["id"] + sys.argv[1:])
"""
# Like sudo's env_reset, it does not hand on DEBIAN_FRONTEND.
SUDO = """
import os, sys
os.environ.pop("DEBIAN_FRONTEND", None)
os.environ["FAKE_UNDER_SUDO"] = "1"
os.execvp(sys.argv[1], sys.argv[1:])
"""


@pytest.fixture
def machine(tmp_path):
    """Fake package tools first on PATH and a cache of the test's own, whose box sysroot is
    already fetched for today's package list (the user's cache may hold another checkout's);
    returns a function that runs `./kiv setup`."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    sysroot = tmp_path / "cache" / "kiv" / "armhf" / "sysroot"
    sysroot.mkdir(parents=True)
    (sysroot / ".packages").write_text("".join(p + "\n" for p in ARMHF_PACKAGES))
    state = tmp_path / "dpkg-state"
    state.write_text("")
    log = tmp_path / "apt.log"
    fakes = {"dpkg-query": DPKG_QUERY, "apt-get": APT_GET}

    def child_env(user, env):
        if user:
            fakes.update({"id": ID, "sudo": SUDO})
        for name, code in fakes.items():
            path = bin_dir / name
            path.write_text("#!%s\n%s" % (sys.executable, textwrap.dedent(code)))
            path.chmod(0o755)
        made = dict(os.environ, PATH="%s:%s" % (bin_dir, os.environ["PATH"]), FAKE_DPKG_STATE=str(state),
                    FAKE_APT_LOG=str(log), FAKE_QUERY_LOG=str(tmp_path / "queries"),
                    XDG_CACHE_HOME=str(tmp_path / "cache"), **env)
        made.pop("KIV_ARMHF_SYSROOT", None)
        return made

    def calls():
        made = [json.loads(x) for x in log.read_text().splitlines()] if log.exists() else []
        log.unlink(missing_ok=True)
        return made

    def setup(installed=(), user=False, **env):
        if installed:
            state.write_text("".join("%s %s\n" % row for row in installed))
        r = subprocess.run(["bash", KIV, "setup"], env=child_env(user, env), capture_output=True, text=True,
                           timeout=RUN_BOUND)
        return r, calls()

    def start(**env):
        """`./kiv setup` in the background."""
        return subprocess.Popen(["bash", KIV, "setup"], env=child_env(False, env), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    setup.start, setup.calls = start, calls
    return setup


def installs(calls):
    return [[a for a in c["argv"][1:] if not a.startswith("-")] for c in calls if c["argv"][0] == "install"]


def test_a_fresh_machine_gets_every_package_and_says_which(machine):
    r, calls = machine()
    assert r.returncode == 0, r.stderr
    assert r.stdout == "kiv: installing %s\n" % " ".join(PACKAGES)
    assert [c["argv"][0] for c in calls] == ["update", "install"]
    assert installs(calls) == [PACKAGES]
    assert calls[1]["frontend"] == "noninteractive"
    # everything is there now: a second start asks apt for nothing and says nothing
    r, calls = machine()
    assert (r.returncode, r.stdout, r.stderr, calls) == (0, "", "", [])


@pytest.mark.parametrize("status", ["install ok installed", "deinstall ok config-files", "unknown ok not-installed",
                                    "install ok half-configured"])
def test_only_what_is_not_installed_is_installed(machine, status):
    # the first package in the given state, the second unknown to dpkg, all others installed
    rows = [(PACKAGES[0], status)] + [(p, "install ok installed") for p in PACKAGES[2:]]
    r, calls = machine(installed=rows)
    assert r.returncode == 0, r.stderr
    want = ([] if status == "install ok installed" else [PACKAGES[0]]) + [PACKAGES[1]]
    assert r.stdout == "kiv: installing %s\n" % " ".join(want)
    assert installs(calls) == [want]


def test_a_failing_install_is_reported_with_apt_gets_words(machine):
    r, calls = machine(FAKE_APT_UNKNOWN=PACKAGES[3])
    assert r.returncode != 0
    assert "kiv: the install failed:" in r.stderr
    assert "E: Unable to locate package %s" % PACKAGES[3] in r.stderr
    assert len(installs(calls)) == 1


def test_a_user_who_is_not_root_installs_through_sudo(machine):
    r, calls = machine(user=True)
    assert r.returncode == 0, r.stderr
    assert [(c["argv"][0], c["sudo"], c["frontend"]) for c in calls] == [("update", "1", None),
                                                                        ("install", "1", "noninteractive")]



def test_a_second_setup_waits_for_the_first_and_installs_what_is_left(machine, tmp_path):
    gate = Gate(tmp_path)
    apt_log, queries = tmp_path / "apt.log", tmp_path / "queries"
    children = [machine.start(FAKE_WHO="first", FAKE_APT_GATE=gate.path)]
    try:
        until(lambda: apt_log.exists() and '"install"' in apt_log.read_text(), "the first install")
        children.append(machine.start(FAKE_WHO="second"))
        # the second has found the packages missing before the first installed them
        until(lambda: "second" in queries.read_text(), "the second's look at the packages")
        gate.open()
        outs = [child.communicate(timeout=BOUND) for child in children]
    finally:
        gate.open()
        for child in children:
            if child.poll() is None:
                child.kill()
                child.wait()
    assert [child.returncode for child in children] == [0, 0], outs
    assert outs[1] == ("", "")
    assert installs(machine.calls()) == [PACKAGES]
