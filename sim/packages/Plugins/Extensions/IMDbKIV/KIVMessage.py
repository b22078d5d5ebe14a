"""The IMDb plugin's own message dialog (stand-in), hosted by its screens: start() shows a
title and a text with an icon and hides the dialog again after the given milliseconds."""
from Components.Label import Label
from Screens.Screen import Screen
from enigma import eTimer

try:
    from hostsim import core as _core
except ImportError:  # outside the stand-in: nothing to record to
    _core = None


def _record(call, **fields):
    if _core is not None:
        _core.record("outside.KIVMessage." + call, **fields)


class KIVMessage(Screen):
    skin = """
    <screen name="KIVimdbMessage" position="center,center" size="900,220" flags="wfNoBorder">
        <widget name="title" position="20,15" size="860,50" font="Regular;32" />
        <widget name="text" position="20,80" size="860,120" font="Regular;28" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self.skinName = "KIVimdbMessage"
        self["title"] = Label("")
        self["text"] = Label("")
        self.Shown = False
        self.icon = None
        self.timer = eTimer()
        self.timer.callback.append(self.stop)
        self.onClose.append(self.timer.stop)

    def start(self, trajanje, naslov, tekst, ikona=None):
        _record("start", trajanje=trajanje, naslov=naslov, tekst=tekst, ikona=ikona)
        self["title"].setText(naslov)
        self["text"].setText(tekst)
        self.icon = ikona
        self.Shown = True
        self.show()
        self.timer.start(int(trajanje), True)

    def stop(self):
        _record("stop")
        self.timer.stop()
        self.Shown = False
        self.hide()
