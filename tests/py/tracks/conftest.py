import pytest

from trackmedia import make_film
from trackplayer import Player, PluginPlayer


@pytest.fixture(scope="session")
def film(tmp_path_factory):
    """The ffmpeg-made film with two audio tracks and two subtitle formats (made once)."""
    return make_film(tmp_path_factory.mktemp("film"))


@pytest.fixture
def tm(host):
    import Tools.KIVplayer.trackmenu as tm
    return tm


@pytest.fixture
def player(host):
    """The test player on top of the root screen, as the track menu's opener."""
    return host.open(Player)


@pytest.fixture
def plugin_player(host):
    return host.open(PluginPlayer)

