"""Openers of the screens of ours, one per screen class, for the tests that lay them out or draw
them: each opens its screen under the stand-in host as a user meets it, and returns it."""
import os

from hostsim import translate as _      # the host's translation, as the callers ask for their texts
from file_manager import open_file_manager

FILM = "/media/hdd/movie/Film (2024).mkv"
TICKS = 90000


def film(host):
    """A film the stand-in's service layer plays as scripted."""
    host.service.script(FILM, length=90 * 60 * TICKS)
    return FILM


def film_playing(host):
    from enigma import eServiceReference
    host.session.nav.playService(eServiceReference(4097, 0, film(host)))
    host.advance(3000)                   # a position to seek from


def player(host):
    import Tools.KIVplayer.kivplayer as kp
    p = host.open(kp.KIVplayer, film(host), "Film (2024)")
    host.advance(1400)
    return p


def hosted(host, cls):
    return host.session.instantiateDialog(cls)


def player_message(host):
    import Tools.KIVplayer.kivplayer as kp
    d = hosted(host, kp.KIVMessage)
    d.start(-1, _("Question"), _("Do you really want to exit?"), "question", False, True, False, False, 0)
    return d


def player_popup(host):
    p = player(host)
    p.napuniPrikaziPopUpListu("settingsMenu")
    return p.cacheDialogPopUP


def subtitle_offset(host):
    import Tools.KIVplayer.kivplayer as kp
    d = hosted(host, kp.KIVSubsOffset)
    d.setStatus("Delayed by: 1400:neg")
    return d


def movie_information(host):
    import Tools.KIVplayer.kivplayer as kp
    kp.global_movie_path = ""
    d = hosted(host, kp.KIVPlayerSpoilerInfos)
    d.start("", "A film to look at the overlay with.", "A Film (2024)")
    return d


def seek_bar(host):
    import Tools.KIVplayer.kivplayer as kp
    film_playing(host)
    bar = host.open(kp.KIVVODPlayerSeekbar, "/media/hdd/movie")
    host.press("RIGHT")
    return bar


def track_player(host):
    from Components.ServiceEventTracker import InfoBarBase
    from Screens.InfoBarGenerics import InfoBarSeek
    from Screens.Screen import Screen

    class Window:
        shown = False

    class Player(Screen, InfoBarBase, InfoBarSeek):
        skin = """<screen name="LayoutTrackPlayer" position="0,0" size="1920,1080" flags="wfNoBorder"/>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            InfoBarBase.__init__(self, steal_current_service=True)
            InfoBarSeek.__init__(self)
            self.selected_subtitle = (2, 3, 4, 0, "eng")
            self.subtitle_window = Window()

        def enableSubtitle(self, subtitle):
            self.selected_subtitle = subtitle

    film_playing(host)
    return host.open(Player)


def audio_selection(host):
    import Tools.KIVplayer.trackmenu as tm
    return host.open(tm.AudioSelection, track_player(host))


def subtitle_selection(host):
    import Tools.KIVplayer.trackmenu as tm
    return host.open(tm.SubtitleSelection, track_player(host))


def quick_subtitle_menu(host):
    import Tools.KIVplayer.trackmenu as tm
    return host.open(tm.QuickSubtitlesConfigMenu, track_player(host))


def file_manager(host):
    from Plugins.SystemPlugins.FileManagerKIV import main
    return open_file_manager(host)


def file_manager_message(host):
    from Plugins.SystemPlugins.FileManagerKIV.KIVMessage import KIVMessage
    d = hosted(host, KIVMessage)
    d.start(-1, _("Install rclone"), _("Proceed with the install?"), ikona="question", YesNo=True)
    return d


def text_viewer(host):
    from Plugins.SystemPlugins.FileManagerKIV import main
    path = host.root.write("/home/root/notes.txt", "".join("line %d of a text\n" % i for i in range(40)))
    return host.open(main.KIVPreviewTextFile, path)


def image_viewer(host):
    from hostsim import write_png
    from Plugins.SystemPlugins.FileManagerKIV import main
    folder = host.root.map("/home/root/pictures")
    for i in range(3):
        write_png(os.path.join(folder, "picture%d.png" % i), 640, 360)
    return host.open(main.KIVPreviewImageFile, os.path.join(folder, "picture1.png"))


def media_information(host):
    from Plugins.SystemPlugins.FileManagerKIV import main
    return host.open(main.KIVMediaInfo, host.root.write("/media/hdd/film.mkv", ""))


def system_information(host):
    from Plugins.Extensions.tManager.KIVinfo import KIVinfo
    return host.open(KIVinfo)


PANEL = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/"


def control_panel(host):
    """The panel as the host opens it, over its pictures and scripts at their box paths."""
    from buildtree import IMAGE_PY
    for sub in ("pics", "script"):
        target = host.root.map(PANEL + sub)
        if not os.path.lexists(target):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.symlink(os.path.join(IMAGE_PY, PANEL.split("/python/")[1], sub), target)
    host.load_plugin("Plugins.Extensions.tManager.plugin")
    (entry,) = [e for e in host.menu_entries("mainmenu") if e[2] == "tManager"]
    return host.pick(entry)


def scheduler(host):
    from Plugins.Extensions.tManager import camcycle
    return host.open(camcycle.JBCamcycle)


def how_often(host):
    from Plugins.Extensions.tManager import camcycle
    return host.open(camcycle.camcycledialog, _("When should the cam restart?"))


def which_day(host):
    from Plugins.Extensions.tManager import camcycle
    return host.open(camcycle.restartdaydialog, _("Select day!"))


def time_input(host):
    from Plugins.Extensions.tManager.clockentry import JBClockentry
    return host.open(JBClockentry)


def time_input_twin(host):
    from Plugins.Extensions.tManager.clockentry2 import JBClockentry
    return host.open(JBClockentry)


def swap(host):
    from Plugins.Extensions.tManager.tarne2swap import Swap
    host.root.mkdir("/media/hdd")
    host.root.write("/proc/mounts", "/dev/sda1 /media/hdd ext4 rw 0 0\n")
    host.root.write("/proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n")
    return host.open(Swap)


def swap_console(host):
    from Plugins.Extensions.tManager.tarne2swap import TarneConsole
    console = host.open(TarneConsole, "printf 'Step 1/3: Creating 8 MB file...\\n'", "Swap Manager")
    host.run_until(lambda: console.finished)
    return console


def packets(host):
    from Plugins.Extensions.tManager.kivpackets import KIVpackets
    host.root.write("/usr/lib/enigma2/python/Plugins/Extensions/tManager/kivpackets.txt",
                    "------ Tools ------\nFTP server=vsftpd\nSamba file sharing=samba\n")
    return host.open(KIVpackets)


def network_restart(host):
    from Plugins.Extensions.tManager.netrestart import JBNetrestart
    host.network["restart_result"] = None
    return host.open(JBNetrestart)


def similar_titles(host):
    from loopback import Loopback, Reply
    from Plugins.Extensions.IMDbKIV import filmextra
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "online", "fixtures")
    with Loopback() as server:
        server.route("/3/movie/550/similar", Reply.file(os.path.join(fixtures, "similar_movie.json")))
        base, filmextra.TMDB_URL_BASE = filmextra.TMDB_URL_BASE, server.url + "/3/"
        try:
            screen = host.open(filmextra.KIVimdbFilmextra, 550, "Fight Club")
            host.advance(50)
            host.join_threads("TMDB-similar")
        finally:
            filmextra.TMDB_URL_BASE = base
    return screen


OPENERS = {
    "kivplayer.KIVplayer": player, "kivplayer.KIVMessage": player_message,
    "kivplayer.KIVpopUpMenu": player_popup, "kivplayer.KIVSubsOffset": subtitle_offset,
    "kivplayer.KIVPlayerSpoilerInfos": movie_information, "kivplayer.KIVVODPlayerSeekbar": seek_bar,
    "trackmenu.AudioSelection": audio_selection, "trackmenu.SubtitleSelection": subtitle_selection,
    "trackmenu.QuickSubtitlesConfigMenu": quick_subtitle_menu,
    "main.KIVmain": file_manager, "KIVMessage.KIVMessage": file_manager_message,
    "main.KIVPreviewTextFile": text_viewer, "main.KIVPreviewImageFile": image_viewer,
    "main.KIVMediaInfo": media_information, "KIVinfo.KIVinfo": system_information,
    "plugin.tManager": control_panel, "camcycle.JBCamcycle": scheduler,
    "camcycle.camcycledialog": how_often, "camcycle.restartdaydialog": which_day,
    "clockentry.JBClockentry": time_input, "clockentry2.JBClockentry": time_input_twin,
    "tarne2swap.Swap": swap, "tarne2swap.TarneConsole": swap_console, "kivpackets.KIVpackets": packets,
    "netrestart.JBNetrestart": network_restart, "filmextra.KIVimdbFilmextra": similar_titles,
}
