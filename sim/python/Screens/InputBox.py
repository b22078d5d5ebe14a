"""The host's PIN question (stand-in). It closes with what the test answers (host.answer, or
host.script(PinInput, value) for the next one): True for a right PIN, False for a wrong one;
EXIT answers None."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


class PinInput(Screen):
    skin = """<screen name="PinInput" position="center,center" size="600,200" title="Enter pin code">
        <widget name="text" position="20,20" size="560,160" font="Regular;26"/>
    </screen>"""

    def __init__(self, session, service="", triesEntry=None, pinList=[], popup=False, simple=True,
                 title="", windowTitle=""):
        Screen.__init__(self, session)
        self.service = service
        self.triesEntry = triesEntry
        self.pinList = pinList
        self.popup = popup
        self.simple = simple
        self["text"] = Label(title)
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.cancel}, -1)
        if windowTitle:
            self.setTitle(windowTitle)

    def cancel(self):
        self.close(None)
