"""The player package's player-reload screen (stand-in): records how it was opened and stays
until closed."""
from Components.ActionMap import ActionMap
from Screens.Screen import Screen

from ._outside import record


class ReloadPlayer(Screen):
    skin = """<screen name="KIVReloadPlayer" position="center,center" size="600,100" title="Reload"/>"""

    def __init__(self, session, service, title, player, subspath, imdbid, cover, spoiler, title2, usePTN):
        Screen.__init__(self, session)
        self.skinName = "KIVReloadPlayer"
        self.args = (service, title, player, subspath, imdbid, cover, spoiler, title2, usePTN)
        record("reload", "open", args=self.args)
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close}, -1)
