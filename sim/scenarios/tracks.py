"""The track menu over a generated film with two audio languages and subtitles in two formats:
switch audio tracks and subtitles as a viewer would."""
import os
import subprocess

from scenarios import making, sample, scenario

SECONDS = 120
HELP = ("OK or AUDIO (a): audio tracks and settings   1 or SUBTITLE (u): subtitles\n"
        "2: subtitle settings, while a subtitle is shown\n"
        "In the menus: arrows move, LEFT/RIGHT switch the page, OK chooses, EXIT goes back")
ASS = ("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, "
       "Italic, Alignment, MarginL, MarginR, MarginV\nStyle: Default,Arial,20,&H00FFFFFF,0,0,2,10,10,10\n\n"
       "[Events]\nFormat: Layer, Start, End, Style, Text\nDialogue: 0,0:00:01.00,0:00:05.00,Default,Dobar dan\n")


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True, timeout=300)


def make_film(path):
    """A 320x240 film of two minutes: English and Croatian sound, English SRT and Croatian ASS
    subtitles (made once)."""
    if os.path.exists(path):
        return path
    making("the track demo's film")
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    srt, ass = os.path.join(folder, "en.srt"), os.path.join(folder, "hr.ass")
    with open(srt, "w") as f:
        f.write("1\n00:00:01,000 --> 00:00:05,000\nGood day\n\n")
    with open(ass, "w") as f:
        f.write(ASS)
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=%d" % SECONDS,
           "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % SECONDS,
           "-f", "lavfi", "-i", "sine=frequency=660:duration=%d" % SECONDS, "-i", srt, "-i", ass,
           "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4",
           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a:0", "ac3", "-c:a:1", "aac",
           "-c:s:0", "srt", "-c:s:1", "ass", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=hrv",
           "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=hrv", "--", path)
    return path


def demo_player():
    import Tools.KIVplayer.trackmenu as tm
    from Components.ActionMap import NumberActionMap
    from Components.Label import Label
    from Components.ServiceEventTracker import InfoBarBase
    from Screens.InfoBarGenerics import InfoBarSeek
    from Screens.Screen import Screen

    class Window:
        shown = False

    class TracksDemo(Screen, InfoBarBase, InfoBarSeek):
        """Stands for the player: it hands itself to the track menu and keeps the subtitle shown."""
        skin = """
        <screen name="TracksDemo" position="0,0" size="1920,1080" title="Track menu">
            <widget name="help" position="40,40" size="1840,150" font="Regular;30" />
            <widget name="audio" position="40,220" size="1840,50" font="Regular;30" />
            <widget name="subtitle" position="40,280" size="1840,50" font="Regular;30" />
        </screen>"""

        def __init__(self, session, film):
            Screen.__init__(self, session)
            InfoBarBase.__init__(self, steal_current_service=True)
            InfoBarSeek.__init__(self)
            self.setTitle(os.path.basename(film))
            self.selected_subtitle = None
            self.subtitle_window = Window()
            self["help"] = Label(HELP)
            self["audio"] = Label("")
            self["subtitle"] = Label("")
            self["actions"] = NumberActionMap(
                ["OkCancelActions", "NumberActions", "InfobarAudioSelectionActions",
                 "InfobarSubtitleSelectionActions"],
                {"ok": self.audio, "audioSelection": self.audio, "1": self.subtitles,
                 "subtitleSelection": self.subtitles, "2": self.settings}, -1)
            self.onShown.append(self.describe)

        def audio(self):
            self.session.open(tm.AudioSelection, self)

        def subtitles(self, digit=None):
            self.session.open(tm.SubtitleSelection, self)

        def settings(self, digit=None):
            if self.selected_subtitle and self.selected_subtitle != (0, 0, 0, 0):
                self.session.open(tm.QuickSubtitlesConfigMenu, self)

        def enableSubtitle(self, subtitle):
            service = self.session.nav.getCurrentService()
            interface = service and service.subtitle()
            self.selected_subtitle = subtitle
            self.subtitle_window.shown = bool(subtitle)
            if interface:
                if subtitle:
                    interface.enableSubtitles(None, subtitle)
                else:
                    interface.disableSubtitles(None)

        def setSeekState(self, state):
            service = self.session.nav.getCurrentService()
            pauseable = service and service.pause()
            if pauseable:
                (pauseable.pause if state == self.SEEK_STATE_PAUSE else pauseable.unpause)()
            self.seekstate = state

        def describe(self):
            service = self.session.nav.getCurrentService()
            tracks = service and service.audioTracks()
            if tracks:
                info = tracks.getTrackInfo(tracks.getCurrentTrack())
                self["audio"].setText("Audio: track %d, %s %s" % (tracks.getCurrentTrack() + 1, info.getLanguage(),
                                                                 info.getDescription()))
            sub = self.selected_subtitle
            self["subtitle"].setText("Subtitles: " + ("%s, track %d" % (sub[4], sub[1] + 1) if sub else "off"))

    return TracksDemo


def _film():
    return sample(os.path.join(os.environ["KIV_ROOT"], "media", "hdd", "movie", "Track demo (2024).mkv"), make_film)


@scenario("tracks", prepare=_film)
def demo_tracks(host):
    from enigma import eServiceReference
    film = _film()                # the stand-in's service reads the film's tracks with ffprobe
    host.session.nav.playService(eServiceReference(4097, 0, film))
    import Tools.KIVplayer.trackmenu as tm
    player = host.session.open(demo_player(), film)
    host.session.open(tm.AudioSelection, player)
