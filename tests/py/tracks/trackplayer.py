"""A small player screen that keeps the player's side of the track menu: `selected_subtitle`,
`subtitle_window.shown`, `enableSubtitle`, `setSeekState` with the seek states, and
(`PluginPlayer`) `runPlugin`."""
from Components.ServiceEventTracker import InfoBarBase
from Screens.InfoBarGenerics import InfoBarSeek
from Screens.Screen import Screen
from hostsim import core


class Window:
    def __init__(self):
        self.shown = False


class Player(Screen, InfoBarBase, InfoBarSeek):
    skin = """<screen name="TrackTestPlayer" position="0,0" size="1920,1080" flags="wfNoBorder"/>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        InfoBarBase.__init__(self, steal_current_service=True)
        self.seek_calls = []          # (virtual ms, state)
        InfoBarSeek.__init__(self)
        del self.seek_calls[:]        # the mix-in's own calls at its start
        self.skinName = "TrackTestPlayer"
        self.selected_subtitle = None
        self.subtitle_window = Window()
        self.enabled = []

    def setSeekState(self, state):
        """Pauses or resumes the current service and keeps the state, as the player does."""
        self.seek_calls.append((core.LOOP.now, state))
        service = self.session.nav.getCurrentService()
        if service is None:
            return
        pauseable = service.pause()
        if pauseable is None:
            self.seekstate = self.SEEK_STATE_PLAY
            return
        if state == self.SEEK_STATE_PAUSE:
            pauseable.pause()
        elif state == self.SEEK_STATE_PLAY:
            pauseable.unpause()
        self.seekstate = state

    def enableSubtitle(self, subtitle):
        self.enabled.append(subtitle)
        self.selected_subtitle = subtitle
        self.subtitle_window.shown = bool(subtitle)


class PluginPlayer(Player):
    def __init__(self, session):
        Player.__init__(self, session)
        self.plugins_run = []

    def runPlugin(self, plugin):
        self.plugins_run.append(plugin)
        return "ignored"


class DVDPlayer(Player):
    """Stands for the host's DVD player screen, which the subtitle page knows by its name."""


def settings_labels(screen):
    return [row[0] for row in screen["config"].list]


def stream_texts(screen):
    """Items 2 to 5 of each stream row."""
    return [tuple(row[2:]) for row in screen["streams"].list]
