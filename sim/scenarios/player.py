"""The player: its overlays over a generated clip that the scripted service plays (--demo
overlays), and the player screen playing a film (--demo player [PATH]; by default a generated
sample with two audio languages and a subtitle file beside it)."""
import io
import os
import subprocess

from scenarios import making, ours, sample, scenario

CLIP_SECONDS = 120
SAMPLE_SECONDS = 180
SAMPLE_SUBTITLES = "".join("%d\n00:%02d:%02d,000 --> 00:%02d:%02d,500\nLine %d of the sample\n\n"
                           % (n + 1, (5 * n) // 60, (5 * n) % 60, (5 * n + 3) // 60, (5 * n + 3) % 60, n + 1)
                           for n in range(SAMPLE_SECONDS // 5))

HELP = ("1 question   2 spinner notice   3 popup list   4 seek bar   5/6 subtitle offset -/+\n"
        "INFO movie information   GREEN aspect   YELLOW resolution   EXIT closes what is up")


def make_clip(path):
    """A 320x240 clip of two minutes with sound, made once with ffmpeg."""
    if os.path.exists(path):
        return path
    making("the overlay demo's clip")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=%d" % CLIP_SECONDS,
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % CLIP_SECONDS,
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                    "--", path], check=True)
    return path


def overlay_demo_screen():
    import Tools.KIVplayer.kivplayer as kp
    from Components.ActionMap import ActionMap, NumberActionMap
    from Components.Label import Label
    from Screens.Screen import Screen

    class OverlayDemo(Screen):
        """Hosts the overlays as the player does: the demo's keys go to the overlay that is up."""
        skin = """
        <screen name="OverlayDemo" position="0,0" size="1920,1080" title="Player overlays">
            <widget name="help" position="40,40" size="1840,100" font="Regular;30" />
            <widget name="answer" position="40,160" size="1840,50" font="Regular;30" />
        </screen>"""

        def __init__(self, session, clip):
            Screen.__init__(self, session)
            self.clip = clip
            self.offset = 0
            self["help"] = Label(HELP)
            self["answer"] = Label("")
            kp.global_movie_path = clip
            self.message = session.instantiateDialog(kp.KIVMessage)
            self.popup = session.instantiateDialog(kp.KIVpopUpMenu)
            self.offset_display = session.instantiateDialog(kp.KIVSubsOffset)
            self.info = session.instantiateDialog(kp.KIVPlayerSpoilerInfos)
            self["actions"] = NumberActionMap(
                ["OkCancelActions", "NumberActions", "ColorActions", "EPGSelectActions"],
                {"1": self.question, "2": self.notice, "3": self.menu, "4": self.seek, "5": self.earlier,
                 "6": self.later, "info": self.information, "green": self.aspect, "yellow": self.resolution,
                 "cancel": self.close_overlays}, -1)
            self["dialog"] = ActionMap(["OkCancelActions"], {"ok": self.answered, "cancel": self.close_overlays})
            self["dialog"].setEnabled(False)
            self.up = None
            self.onClose.append(self.release)

        # an overlay takes the keys, and gives them back
        def take_keys(self, overlay):
            self.up = overlay
            self["actions"].setEnabled(False)
            self["dialog"].setEnabled(True)
            overlay["actions"].execBegin()

        def close_overlays(self, *digit):
            if self.up is not None:
                self.up["actions"].execEnd()
                self.up = None
                self["dialog"].setEnabled(False)
                self["actions"].setEnabled(True)
            for overlay in (self.message, self.popup, self.info, self.offset_display):
                if overlay.Shown:
                    overlay.stop()

        def answered(self):
            if self.up is self.message:
                self["answer"].setText("The message dialog answered %r" % self.message.response())
            elif self.up is self.popup:
                self["answer"].setText("The popup list answered %r" % (self.popup.response(),))
            self.close_overlays()

        def question(self, digit=None):
            self.take_keys(self.message)
            self.message.start(-1, "Question", "Do you really want to exit?", "question", False, True,
                               False, False, 0)

        def notice(self, digit=None):
            self.take_keys(self.message)
            self.message.start(-1, "Loading", "Please wait...loading remote stream", "animation", False,
                               False, False, True, 0)

        def menu(self, digit=None):
            rows = [("Row %d" % i, "ID_ROW_%d" % i) for i in range(1, 11)]
            rows[4] = ("", "")
            self.take_keys(self.popup)
            self.popup.start(len(rows), rows, 60, 690, "center", "center", 0, 2)

        def seek(self, digit=None):
            self.session.open(kp.KIVVODPlayerSeekbar, os.path.dirname(self.clip))

        def earlier(self, digit=None):
            self.shift(-200)

        def later(self, digit=None):
            self.shift(200)

        def shift(self, ms):
            self.offset = max(-60000, min(60000, self.offset + ms))
            label = "Delayed by" if self.offset > 0 else "Ahead by" if self.offset < 0 else ""
            self.offset_display.setStatus("%s: %d:%s" % (label, abs(self.offset), "neg" if ms > 0 else "pos"))

        def information(self):
            self.take_keys(self.info)
            self.info.start("", "A generated test picture with a tone, two minutes long. The technical "
                                "line below comes from ffprobe.", "Overlay demo (2024)")

        def aspect(self):
            kp.KIVaspectSelection(self.session).aspectSelection()

        def resolution(self):
            kp.KIVresolutionSelection(self.session).resolutionSelection(False)

        def release(self):
            for overlay in (self.message, self.popup, self.offset_display, self.info):
                overlay["actions"].execEnd()
                self.session.deleteDialog(overlay)

    return OverlayDemo


def _clip():
    return sample(os.path.join(os.environ["KIV_ROOT"], "media", "hdd", "movie", "Overlay demo (2024).mkv"), make_clip)


@scenario("overlays", prepare=_clip)
def demo_overlays(host):
    import hostsim
    from enigma import eServiceReference
    clip = _clip()
    if ours():
        hostsim.write_stb_video()
    host.service.script(clip, length=CLIP_SECONDS * 90000, start_delay=200)
    host.session.nav.playService(eServiceReference(4097, 0, clip))
    host.session.open(overlay_demo_screen(), clip)


def make_sample(path):
    """A film of three minutes, 320x240, with English and Croatian sound, and its SubRip file beside
    it; made once with ffmpeg."""
    srt = os.path.splitext(path)[0] + ".srt"
    if not os.path.exists(srt):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(srt, "w") as f:
            f.write(SAMPLE_SUBTITLES)
    if os.path.exists(path):
        return path
    making("the player demo's film")
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=%d" % SAMPLE_SECONDS,
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % SAMPLE_SECONDS,
                    "-f", "lavfi", "-i", "sine=frequency=660:duration=%d" % SAMPLE_SECONDS,
                    "-map", "0", "-map", "1", "-map", "2",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                    "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=hrv", "--", path], check=True)
    return path


REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE_KEY = "0123456789abcdef0123456789abcdef"
SAMPLE_FILM = {"movie_results": [{
    "title": "Demo Film", "poster_path": "/demo-poster.jpg",
    "overview": "A test card learns to sing: three minutes of colour bars, a tone in English and "
                "another in Croatian, and subtitles that count their own lines."}], "tv_results": []}


def serve_tmdb_sample(sample=True):
    """TMDb, its posters, IMDb and the geolocation service on 127.0.0.1, and the lookup's settings
    pointing there, so nothing of the demo leaves this machine: with `sample` they answer with the
    sample film; without, they know no film (as TMDb answers a title it does not have), so the
    lookup ends in "No info", with or without a TMDb key in the sandbox's IMDb plugin."""
    import json
    import Tools.KIVplayer.stuff as stuff
    from PIL import Image
    from scenarios.web import Reply, SandboxServer

    server = SandboxServer(time_limit=3600).start()
    serve_tmdb_sample.keep = server
    for name in ("KIV_TMDB_API", "KIV_TMDB_IMAGE", "KIV_IMDB", "KIV_GEOIP"):
        os.environ[name] = server.url
    stuff.internet = True                     # the play step starts the lookup only when online
    server.route("/json", Reply.json('{"country":"DE"}'))
    if not sample:
        os.environ.pop("KIV_TMDB_KEY", None)
        server.route("/find", Reply.html("<html><body>No results found</body></html>"))
        server.route("/3/search/multi", Reply.json('{"page":1,"results":[],"total_pages":1,"total_results":0}'))
        return
    poster = io.BytesIO()                     # served from memory: nothing written into the root
    Image.new("RGB", (342, 513), (10, 20, 30)).save(poster, "JPEG")
    server.route("/find", Reply.html('<html><script>{"results":[{"titleId":"tt0000042"}]}</script></html>'))
    server.route("/3/find/tt0000042", Reply.json(json.dumps(SAMPLE_FILM), delay=0.5))
    server.route("/t/p/w342/demo-poster.jpg", Reply(body=poster.getvalue(), content_type="image/jpeg"))
    os.environ["KIV_TMDB_KEY"] = SAMPLE_KEY


def serve_web():
    """The sandbox's web services, started for every scenario: a film the player opens is looked
    up on 127.0.0.1 alike, from the file manager as from the player demo."""
    serve_tmdb_sample(sample=bool(os.environ.get("KIV_DEMO_TMDB_SAMPLE")))


def _film():
    return os.environ.get("KIV_DEMO_FILE") or sample(
        os.path.join(os.environ["KIV_ROOT"], "media", "hdd", "movie", "Demo film (2024).mkv"), make_sample)


@scenario("player", prepare=_film)
def demo_player(host):
    """The player screen as the file manager opens it: OK on the bar's buttons, left and right move
    the mark, up and down seek, Space pauses, s stops, Esc asks to leave; MENU, INFO, EPG and the
    colour keys open the menus, the movie information and the selectors (--tmdb-sample: the
    movie lookup answered from 127.0.0.1, so INFO shows a poster, a title and a description;
    without it INFO says "No info"; the servers are every scenario's, see serve_web)."""
    import Tools.KIVplayer.kivplayer as kp
    path = _film()
    host.session.open(kp.KIVplayer, path, os.path.basename(path), 4097, "", "", "", "",
                      os.path.dirname(path), True)
