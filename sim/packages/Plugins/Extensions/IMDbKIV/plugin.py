"""The IMDb plugin's screens (stand-in). A test that needs the plugin missing names this module in
KIV_SIM_ABSENT (or hides it from sys.modules)."""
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


class KIVimdbConfirmMovie(Screen):
    """The plugin's page for a known title id; shows what it was given, EXIT closes."""
    skin = """
    <screen name="KIVimdbConfirmMovie" position="center,center" size="1000,200" title="IMDb">
        <widget name="title" position="20,20" size="960,60" font="Regular;32" />
    </screen>"""

    def __init__(self, session, imdbID, text):
        Screen.__init__(self, session)
        if _core is not None:
            _core.record("outside.plugin.KIVimdbConfirmMovie", imdbID=imdbID, text=text)
        self.imdbID = imdbID
        self["title"] = Label("%s %s" % (text, imdbID))
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close, "ok": self.close}, -1)
