import pytest


@pytest.fixture
def kp(host):
    """The player module, with its globals back as they were after each test."""
    import Tools.KIVplayer.kivplayer as kp
    saved = {n: getattr(kp, n) for n in ("global_movie_path", "SUBTITLES_NEED_REFRESH", "IS_SEEKED")}
    yield kp
    for n, v in saved.items():
        setattr(kp, n, v)


@pytest.fixture
def hosted(host):
    """Makes hosted dialogs as the player does, and deletes them after the test."""
    made = []

    def make(cls):
        d = host.session.instantiateDialog(cls)
        made.append(d)
        return d
    yield make
    for d in made:
        if "_hs_closed" not in d.__dict__:
            host.session.deleteDialog(d)
