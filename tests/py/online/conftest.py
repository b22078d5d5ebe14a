"""Shared pieces of the online clients' tests: a loopback server per test and the fixture
files, and the probe module for the C++ rules."""
import os
import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE.parents[2] / "build" / "testmods"))

from loopback import Loopback  # noqa: E402


@pytest.fixture
def server():
    with Loopback() as s:
        yield s


def fixture_text(name):
    return (FIXTURES / name).read_text(encoding="utf-8")
