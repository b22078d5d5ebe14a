"""The stand-in's key tables against each family's own keymap.xml: the file in the host snapshot
the real-host check runs (host-oea.bundle, the receiver's family, and host.bundle, the common
family, beside the checkout), taken from it as that check takes it and read as the host's
keymapparser reads it."""
import glob
import os
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

from buildtree import REPO, host_snapshot
from hostsim import keys
from waits import RUN_BOUND

# The remote the real-host check presses with; rows of other devices (a keyboard, the front
# panel, the advanced remote) never come from it.
DEVICE = "dreambox remote control (native)"
SNAPSHOTS = {"receiver": "host-oea.bundle", "common": "host.bundle"}


def _git(*args):
    return subprocess.run(["git"] + list(args), capture_output=True, check=True, timeout=RUN_BOUND)


def rows_of(text):
    """{context: {(remote key, edge, action)}} of a keymap file: the rows for any device and for
    the remote, each flag an edge of its own; ids of keys the stand-in's remote lacks left out."""
    out = {}
    for cmap in ET.fromstring(text).findall("map"):
        context = cmap.get("context")
        nodes = [cmap] + [d for d in cmap.findall("device") if d.get("name") == DEVICE]
        for node in nodes:
            for k in node.findall("key"):
                key = keys.KEY_IDS.get(k.get("id"))
                if key is not None:
                    out.setdefault(context, set()).update((key, f, k.get("mapto")) for f in k.get("flags"))
    return out


def table(rows):
    out = {}
    for context, key, flags, action in rows:
        out.setdefault(context, set()).update((key, f, action) for f in flags)
    return out


@pytest.fixture(scope="module", params=sorted(SNAPSHOTS))
def family(request, tmp_path_factory):
    """(the stand-in's table of a family, that family's keymap file)."""
    name = SNAPSHOTS[request.param]
    bundle = host_snapshot(name)
    if bundle is None:
        pytest.skip("no host snapshot (../shared/tools/real-host/%s) to compare with" % name)
    git = str(tmp_path_factory.mktemp(request.param + "-host") / "host.git")
    _git("clone", "-q", "--bare", "--", bundle, git)
    # a bundle made without HEAD: its first branch, as the real-host check takes it
    if subprocess.run(["git", "--git-dir", git, "rev-parse", "-q", "--verify", "HEAD"],
                      capture_output=True, timeout=RUN_BOUND).returncode:
        heads = _git("bundle", "list-heads", bundle).stdout.decode().split("\n")
        ref = next(line.split()[1] for line in heads if " refs/heads/" in line)
        _git("--git-dir", git, "symbolic-ref", "HEAD", ref)
    return table(keys.FAMILIES[request.param]), rows_of(_git("--git-dir", git, "show", "HEAD:data/keymap.xml").stdout)


@pytest.mark.parametrize("context", sorted(table(keys.FAMILIES["receiver"])))
def test_each_context_gives_what_the_familys_keymap_gives(family, context):
    ours, theirs = family
    assert ours[context] == theirs.get(context)


def test_both_tables_have_the_same_contexts():
    assert set(table(keys.FAMILIES["receiver"])) == set(table(keys.FAMILIES["common"]))


def test_every_context_our_maps_name_is_in_the_table(family):
    ours, theirs = family
    named = set()
    for path in glob.glob(os.path.join(REPO, "src", "modules", "**", "*.cpp"), recursive=True):
        with open(path, encoding="utf-8") as f:
            named |= set(re.findall(r'"([A-Za-z0-9]+Actions)"', f.read()))
    missing = sorted(c for c in named if c in theirs and c not in ours)
    assert not missing, "contexts our maps use that the stand-in's remote gives nothing in: %s" % missing

