"""Runs a test function in a fresh interpreter as a process that cannot write everywhere. The
write checks of the file actions ask the system (access with W_OK), and root may write into any
folder, so as root the function runs as the unprivileged user "nobody"; it makes its own
read-only folders (mode 0555)."""
import inspect
import os
import pwd
import shutil
import stat
import subprocess
import tempfile

import pytest

import fresh

USER = "nobody"


def _unlock(folder):
    for dirpath, dirnames, _files in os.walk(folder):
        for d in dirnames:
            p = os.path.join(dirpath, d)
            if not os.path.islink(p):
                os.chmod(p, stat.S_IMODE(os.lstat(p).st_mode) | stat.S_IRWXU)


def run_unprivileged(test_function, timeout=120):
    path = os.path.abspath(inspect.getsourcefile(test_function))
    code = fresh._CHILD.format(image=fresh.IMAGE_PY, here=fresh.HERE, folder=os.path.dirname(path),
                               modname="unprivileged_" + os.path.splitext(os.path.basename(path))[0],
                               path=path, qualname=test_function.__qualname__)
    prefix, ids = [], None
    if os.geteuid() == 0:
        try:
            user = pwd.getpwnam(USER)
        except KeyError:
            pytest.skip("no unprivileged user %r to run the write-check cases as" % USER)
        ids = (user.pw_uid, user.pw_gid)
        prefix = ["setpriv", "--reuid=%d" % ids[0], "--regid=%d" % ids[1], "--clear-groups", "--"]
    tmp = tempfile.mkdtemp(prefix="kiv-unprivileged-")
    try:
        os.chmod(tmp, 0o755)
        home = os.path.join(tmp, "home")
        root = os.path.join(home, "root")
        os.makedirs(root)
        if ids:
            for p in (home, root):
                os.chown(p, *ids)
        env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        env.update({"KIV_ROOT": root, "HOME": home,
                    "KIV_SIM_TOOL_LOG": os.path.join(home, "tools.log"),
                    "KIV_SIM_TOOL_SCRIPT": os.path.join(home, "tool-scripts"),
                    "PATH": fresh.SIM_BIN + os.pathsep + os.environ.get("PATH", "")})
        r = subprocess.run(prefix + ["/usr/bin/python3", "-c", code], env=env, cwd=home,
                           capture_output=True, text=True, timeout=timeout)
    finally:
        _unlock(tmp)
        shutil.rmtree(tmp, ignore_errors=True)
    if r.returncode != 0 or "FRESH-OK" not in r.stdout:
        raise AssertionError("%s failed as an unprivileged process (exit %d):\n--- stdout\n%s\n--- stderr\n%s"
                             % (test_function.__qualname__, r.returncode, r.stdout, r.stderr))
