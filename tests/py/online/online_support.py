"""What the online clients' tests share: the fixture files, the loopback server module and the
probe module on the import path."""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
if str(HERE.parent) not in sys.path:
    sys.path.insert(0, str(HERE.parent))

from buildtree import TESTMODS  # noqa: E402

if TESTMODS not in sys.path:
    sys.path.insert(0, TESTMODS)


def fixture_text(name):
    return (FIXTURES / name).read_text(encoding="utf-8")
