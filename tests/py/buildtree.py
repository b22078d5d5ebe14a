"""Where the build tree lives. KIV_BUILD names the build folder (default build/, relative to the
repository), so a tree built for another interpreter (build-py313/) lives beside it."""
import os

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD") or "build")
IMAGE_PY = os.path.join(BUILD, "image", "usr", "lib", "enigma2", "python")
SIM_BIN = os.path.join(BUILD, "sim", "bin")
TESTMODS = os.path.join(BUILD, "testmods")


def host_snapshot(name):
    """A host family's snapshot of the real-host check (`name`: host.bundle, host-oea.bundle) beside
    the checkout (../shared) or above it; None where the workplace has none."""
    here = REPO
    for _ in range(3):
        here = os.path.dirname(here)
        bundle = os.path.join(here, "shared", "tools", "real-host", name)
        if os.path.isfile(bundle):
            return bundle
    return None
