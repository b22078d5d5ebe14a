"""Several ./kiv commands at once in one checkout: the tests in one terminal, simulators in others.
They run in a small checkout of their own: this repository's `kiv` beside a project of a few
Python files whose build waits at a gate the test opens, and a `sim/run.py` that holds the image
until the test lets it end."""
import itertools
import os
import shutil
import subprocess
import textwrap

import pytest

from buildtree import REPO
from waits import BOUND, Gate, until

PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(tiny NONE)
install(DIRECTORY py/ DESTINATION usr/lib/enigma2/python)
# the box's tree (./kiv builds it beside this machine's) has nothing to wait for
if(CMAKE_CROSSCOMPILING)
    return()
endif()
# every build passes the gate and notes its start and end; it fails while a file "broken" is there
add_custom_target(gate ALL COMMAND sh -c "echo start >>build.log; {gate}; [ ! -e broken ] && echo end >>build.log"
                  WORKING_DIRECTORY ${{CMAKE_SOURCE_DIR}} VERBATIM)
"""

# The simulator's stand-in: says it started, then waits for its own gate.
SIM = """
import sys
print("reading", flush=True)
{wait}
"""


class Checkout:
    def __init__(self, folder):
        self.top = folder
        self.gate = Gate(folder, "gate")
        self.sim_gate = Gate(folder, "sim-gate")
        os.makedirs(os.path.join(folder, "sim"))
        os.makedirs(os.path.join(folder, "bin"))
        os.makedirs(os.path.join(folder, "cmake"))
        os.makedirs(os.path.join(folder, "sysroot"))
        shutil.copy(os.path.join(REPO, "kiv"), folder)
        self.write("CMakeLists.txt", PROJECT.format(gate=self.gate.line))
        wait = "import os, time\nwhile not os.path.exists(%r):\n    time.sleep(0.01)" % self.sim_gate.path
        self.write("sim/run.py", SIM.format(wait=wait))
        self.write("cmake/armhf.toolchain.cmake", "set(CMAKE_SYSTEM_NAME Linux)\n")
        # every package is there: ./kiv setup has nothing to do
        self.write("bin/dpkg-query", 'for p; do case $p in -*) ;; *) echo "$p:install ok installed" ;; esac; done\n')
        os.chmod(os.path.join(folder, "bin/dpkg-query"), 0o755)
        self.env = {k: v for k, v in os.environ.items() if k != "KIV_BUILD"}
        self.env["PATH"] = os.path.join(folder, "bin") + os.pathsep + os.environ["PATH"]
        # a sysroot of the user's is used as it is: nothing is fetched
        self.env["KIV_ARMHF_SYSROOT"] = self.path("sysroot")
        self.numbers = itertools.count()

    def path(self, rel):
        return os.path.join(self.top, rel)

    def write(self, rel, text):
        with open(self.path(rel), "w") as f:
            f.write(textwrap.dedent(text))

    def image(self, rel=""):
        return self.path("build/image/usr/lib/enigma2/python/" + rel)

    def start(self, *args, own_group=False):
        """A ./kiv command in the background; its output goes to a file of its own. `own_group`:
        it leads a process group, as a command started from a terminal does."""
        out = open(self.path("out-%d" % next(self.numbers)), "w")
        child = subprocess.Popen([self.path("kiv")] + list(args), env=self.env, stdout=out,
                                 stderr=subprocess.STDOUT, text=True, process_group=0 if own_group else None)
        child.out = out
        return child

    def run(self, *args):
        child = self.start(*args)
        return finish(child)


def said(child):
    with open(child.out.name) as f:
        return f.read()


def finish(child):
    assert child.wait(BOUND) == 0, said(child)
    return said(child)


@pytest.fixture
def checkout(tmp_path):
    c = Checkout(str(tmp_path))
    os.makedirs(c.path("py/pkg"))
    for name in ("a.py", "b.py", "pkg/__init__.py"):
        c.write("py/" + name, "WORD = %r\n" % name)
    yield c
    c.gate.open()
    c.sim_gate.open()


def starts_and_ends(c):
    with open(c.path("build.log")) as f:
        return f.read().split()


def test_builds_side_by_side_take_turns_and_leave_the_whole_image(checkout):
    first = checkout.start("build")
    until(lambda: os.path.exists(checkout.path("build.log")), "the first build at its gate")
    others = [checkout.start("build"), checkout.start("build")]
    for child in others:
        until(lambda: "kiv: waiting for another ./kiv command that builds build/\n" in said(child),
              "the second build waiting for the first")
    assert starts_and_ends(checkout) == ["start"]
    checkout.gate.open()
    for child in [first] + others:
        finish(child)
    # one build at a time, each to its end
    assert starts_and_ends(checkout) == ["start", "end"] * 3
    for name in ("a.py", "b.py", "pkg/__init__.py"):
        with open(checkout.image(name)) as f:
            assert f.read() == "WORD = %r\n" % name
    assert [n for n in os.listdir(checkout.image("pkg")) if n.startswith(".kiv-new")] == []


@pytest.mark.parametrize("own_group", [True, False])
def test_a_killed_build_holds_up_no_later_one(checkout, own_group):
    first = checkout.start("build", own_group=own_group)
    until(lambda: os.path.exists(checkout.path("build.log")), "the first build at its gate")
    first.kill()                              # its shell and its build go on, at the gate
    first.wait()
    second = checkout.start("build")
    until(lambda: "has ended; what it left is ended and the lock taken over\n" in said(second), "the second build taking the lock over")
    checkout.gate.open()
    assert "(pid %d)" % first.pid in finish(second)
    # what the killed command left was ended: it never reached its end
    assert starts_and_ends(checkout) == ["start", "start", "end"]


def test_a_reader_holds_up_no_build_and_keeps_what_it_had(checkout):
    checkout.gate.open()
    sim = checkout.start("run")
    until(lambda: "reading" in said(sim), "the simulator's start")
    held = open(checkout.image("a.py"))
    # a.py changes, b.py is no longer built
    checkout.write("py/a.py", "WORD = 'changed'\n")
    os.utime(checkout.path("py/a.py"), (1, 2_000_000_000))
    os.remove(checkout.path("py/b.py"))
    said_by_build = checkout.run("build")
    with open(checkout.image("a.py")) as f:
        assert f.read() == "WORD = 'changed'\n"
    assert held.read() == "WORD = 'a.py'\n"          # replaced, never rewritten in place
    held.close()
    assert os.path.exists(checkout.image("b.py"))
    assert "kiv: 2 files no longer built stay in build/image/ while another command uses it" in said_by_build
    assert sim.poll() is None
    checkout.sim_gate.open()
    finish(sim)
    # nobody reads now: the next build removes it and its compiled file
    assert "no longer built" not in checkout.run("build")
    assert not os.path.exists(checkout.image("b.py"))
    assert sorted(n.split(".")[0] for n in os.listdir(checkout.image("__pycache__"))) == ["a"]


def test_a_failed_build_leaves_the_image_as_it_was(checkout):
    checkout.gate.open()
    checkout.run("build")
    checkout.write("py/a.py", "WORD = 'changed'\n")
    os.utime(checkout.path("py/a.py"), (1, 2_000_000_000))
    checkout.write("broken", "")
    child = checkout.start("build")
    assert child.wait(BOUND) != 0
    with open(checkout.image("a.py")) as f:
        assert f.read() == "WORD = 'a.py'\n"
