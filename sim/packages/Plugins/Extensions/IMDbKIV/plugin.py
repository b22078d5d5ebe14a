"""The IMDb plugin's screens (stand-in)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

try:
    from hostsim import core as _core
except ImportError:  # outside the stand-in: nothing to record to
    _core = None


class KIVimdbAutoStart(Screen):
    """The plugin's search for a title; shows what it was given, EXIT closes."""
    skin = """
    <screen name="KIVimdbAutoStart" position="center,center" size="1000,200" title="IMDb search">
        <widget name="title" position="20,20" size="960,60" font="Regular;32" />
    </screen>"""

    def __init__(self, session, title):
        Screen.__init__(self, session)
        if _core is not None:
            _core.record("outside.plugin.KIVimdbAutoStart", title=title)
        self.searched = title
        self["title"] = Label("Searching: %s" % title)
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close, "ok": self.close}, -1)
