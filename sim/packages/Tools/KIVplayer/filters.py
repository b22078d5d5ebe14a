"""The player package's video-filter screen (stand-in): records that it opened and stays until
closed."""
from Components.ActionMap import ActionMap
from Screens.Screen import Screen

from ._outside import record


class VideoEnhancementSetup(Screen):
    skin = """<screen name="KIVVideoEnhancementSetup" position="center,center" size="600,100" title="Video Filters"/>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self.skinName = "KIVVideoEnhancementSetup"
        record("filters", "VideoEnhancementSetup")
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close, "ok": self.close}, -1)
