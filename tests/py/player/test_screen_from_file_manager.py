"""The player as a person meets it: OK on a film in the file manager opens it, and Stop goes back
to the file manager with the channel that played before."""
import os

from screen_support import film_source, workers_done  # noqa: F401  (fixtures)

FOLDER = "/home/root/movies/"


def test_ok_on_a_film_in_the_file_manager_plays_it(host, kp, film_source):
    from Components.config import config
    from Plugins.SystemPlugins.FileManagerKIV import main
    folder = host.root.mkdir(FOLDER)
    os.symlink(film_source, os.path.join(folder, "The.Film.2019.1080p.mkv"))
    fm_settings = config.plugins.filemanagerkiv
    fm_settings.LeftPath.value = FOLDER
    fm_settings.RightPath.value = FOLDER
    before = host.session.nav.getCurrentlyPlayingServiceReference()
    fm = host.open(main.KIVmain)
    pane = fm.ACTIVE_LIST
    pane.moveToIndex([row[0] for row in pane.fileList].index("The.Film.2019.1080p.mkv"))
    host.press("OK")
    p = host.top()
    assert isinstance(p, kp.KIVplayer) and p.fileName == "The.Film.2019.1080p.mkv"
    host.advance(1200)
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and p["title"].getText() == "The Film (2019)"
    assert host.session.nav.getCurrentlyPlayingServiceReference().getPath() == folder + "The.Film.2019.1080p.mkv"
    host.press("STOP")
    host.run_pending()
    assert host.top() is fm and host.session.nav.getCurrentlyPlayingServiceReference() is before
    fm.close()
    host.run_pending()
