"""Runs a test function in a fresh interpreter as a process that cannot write everywhere. The
write checks of the file actions ask the system (access with W_OK), and root may write into any
folder; the function makes its own read-only folders (mode 0555), which only an unprivileged
process is refused.

As root the child runs as the user "nobody". Where nobody cannot reach the interpreter or the
checkout (either kept under /root, mode 700), it runs as root without the capabilities that pass
over file modes and owners, which the kernel then holds to the modes as it does for any user."""
import functools
import inspect
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile

import pytest

import fresh
from waits import RUN_BOUND

USER = "nobody"
WITHOUT_OVERRIDES = ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner,-chown", "--"]


def _unlock(folder):
    for dirpath, dirnames, _files in os.walk(folder):
        for d in dirnames:
            p = os.path.join(dirpath, d)
            if not os.path.islink(p):
                os.chmod(p, stat.S_IMODE(os.lstat(p).st_mode) | stat.S_IRWXU)


# What the child reads: the image tree, the test helpers, the test files and the fake tools.
TREE = [fresh.IMAGE_PY, fresh.HERE, os.path.dirname(os.path.abspath(__file__)), fresh.SIM_BIN]


def _refused_a_read_only_folder(prefix, ids):
    """Whether a child started with `prefix` runs the interpreter, reads the tree and is refused a
    0555 folder."""
    tmp = tempfile.mkdtemp(prefix="kiv-probe-")
    try:
        os.chmod(tmp, 0o755)
        folder = os.path.join(tmp, "ro")
        os.mkdir(folder, 0o555)
        if ids:
            os.chown(folder, *ids)
        code = "import os, sys; [os.listdir(p) for p in %r]; sys.exit(os.access(%r, os.W_OK))" % (TREE, folder)
        r = subprocess.run(prefix + [sys.executable, "-c", code], capture_output=True)
        return r.returncode == 0
    finally:
        _unlock(tmp)
        shutil.rmtree(tmp, ignore_errors=True)


@functools.lru_cache(maxsize=None)
def _how():
    """(command prefix, owner ids of the child's folders), or a reason to skip."""
    if os.geteuid() != 0:
        return [], None
    try:
        user = pwd.getpwnam(USER)
        ids = (user.pw_uid, user.pw_gid)
        prefix = ["setpriv", "--reuid=%d" % ids[0], "--regid=%d" % ids[1], "--clear-groups", "--"]
        if _refused_a_read_only_folder(prefix, ids):
            return prefix, ids
    except (KeyError, OSError):
        pass
    try:
        if _refused_a_read_only_folder(WITHOUT_OVERRIDES, None):
            return WITHOUT_OVERRIDES, None
    except OSError:
        pass
    return ("neither the user %r nor root without its capabilities can run %s and read %s here"
            % (USER, sys.executable, fresh.IMAGE_PY))


def run_unprivileged(test_function, timeout=RUN_BOUND):
    how = _how()
    if isinstance(how, str):
        pytest.skip(how)
    prefix, ids = how
    path = os.path.abspath(inspect.getsourcefile(test_function))
    code = fresh._CHILD.format(image=fresh.IMAGE_PY, here=fresh.HERE, folder=os.path.dirname(path),
                               modname="unprivileged_" + os.path.splitext(os.path.basename(path))[0],
                               path=path, qualname=test_function.__qualname__)
    tmp = tempfile.mkdtemp(prefix="kiv-unprivileged-")
    try:
        os.chmod(tmp, 0o755)
        home = os.path.join(tmp, "home")
        root = os.path.join(home, "root")
        os.makedirs(root)
        if ids:
            for p in (home, root):
                os.chown(p, *ids)
        env = dict(os.environ)
        env.update({"KIV_ROOT": root, "HOME": home,
                    "KIV_SIM_TOOL_LOG": os.path.join(home, "tools.log"),
                    "KIV_SIM_TOOL_SCRIPT": os.path.join(home, "tool-scripts"),
                    "PATH": fresh.SIM_BIN + os.pathsep + os.environ.get("PATH", "")})
        r = subprocess.run(prefix + [sys.executable, "-c", code], env=env, cwd=home,
                           capture_output=True, text=True, timeout=timeout)
    finally:
        _unlock(tmp)
        shutil.rmtree(tmp, ignore_errors=True)
    if r.returncode != 0 or "FRESH-OK" not in r.stdout:
        raise AssertionError("%s failed as an unprivileged process (exit %d):\n--- stdout\n%s\n--- stderr\n%s"
                             % (test_function.__qualname__, r.returncode, r.stdout, r.stderr))
