"""What the online clients' tests share: the fixture files, the loopback server module and the
probe module on the import path."""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
for folder in (HERE.parent, HERE.parents[2] / "build" / "testmods"):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))


def fixture_text(name):
    return (FIXTURES / name).read_text(encoding="utf-8")
