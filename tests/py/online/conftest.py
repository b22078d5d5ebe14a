"""A loopback server per test for the online clients' tests."""
import pytest

import online_support  # noqa: F401  (puts loopback and the probe module on the path)
from loopback import Loopback


@pytest.fixture
def server():
    with Loopback() as s:
        yield s
