import pytest

from trackmedia import make_film


@pytest.fixture(scope="session")
def film(tmp_path_factory):
    """The ffmpeg-made film with two audio tracks and two subtitle formats (made once)."""
    return make_film(tmp_path_factory.mktemp("film"))


@pytest.fixture
def tm(host):
    import Tools.KIVplayer.trackmenu as tm
    return tm
