import pytest


@pytest.fixture(autouse=True)
def package_state():
    """Module state that tests script (mount failure, held copy jobs) starts clean."""
    from Plugins.SystemPlugins.FileManagerKIV import mount, ticker
    mount.reset()
    ticker.reset()
    yield
    mount.reset()
    ticker.reset()
