"""A loopback server per test for the online clients' tests."""
import socket

import pytest

import online_support  # noqa: F401  (puts loopback and the probe module on the path)
from loopback import Loopback


@pytest.fixture
def server():
    with Loopback() as s:
        yield s


@pytest.fixture
def closed_port():
    """A port of 127.0.0.1 that refuses connections: bound, never listening, and held for the
    test, so that no server of a test beside this one is given it meanwhile."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        yield s.getsockname()[1]
