import pytest

from panelfix import link_package_data, open_panel


@pytest.fixture
def root(host):
    link_package_data(host.root)
    return host.root


@pytest.fixture
def panel(host, root):
    """The control panel, opened from the main menu over a root with the package's data."""
    return open_panel(host)
