"""On-screen keyboard: OK answers its current text, EXIT answers None, RED takes the last
character back and a digit key types that digit (a person in the simulator edits this way). Tests
supply the text with host.answer("text") or host.script(VirtualKeyBoard, "text")."""
from Components.ActionMap import NumberActionMap
from Components.Label import Label
from Components.Sources.StaticText import StaticText
from Screens.Screen import Screen


class VirtualKeyBoard(Screen):
    skin = """<screen name="VirtualKeyBoard" position="center,center" size="1000,400" title="Virtual keyboard">
        <widget name="header" position="10,10" size="980,40" font="Regular;24"/>
        <widget name="text" position="10,60" size="980,40" font="Regular;24" noWrap="1"/>
    </screen>"""

    def __init__(self, session, title="", text="", maxSize=False, visible_width=False, type=None,
                 currPos=None, allMarked=False):
        Screen.__init__(self, session)
        self.text = text
        self.maxSize = maxSize
        self.visible_width = visible_width
        self.type = type
        self.currPos = len(text) if currPos is None else currPos
        self.allMarked = allMarked
        self["header"] = Label(title)
        self["text"] = Label(text)
        self["Text"] = StaticText(text)
        self["actions"] = NumberActionMap(
            ["OkCancelActions", "WizardActions", "ColorActions", "KeyboardInputActions",
             "InputBoxActions", "InputAsciiActions", "NumberActions"],
            {"ok": self.okClicked, "cancel": self.exit, "back": self.exit,
             "green": self.okClicked, "red": self.backClicked,
             **{str(d): self.keyNumberGlobal for d in range(10)}}, -2)
        self.setTitle(title or _("Virtual keyboard"))

    def backClicked(self):
        self.text = self.text[:-1]
        self["text"].setText(self.text)

    def keyNumberGlobal(self, number):
        self.text += str(number)
        self["text"].setText(self.text)

    def okClicked(self):
        self.close(self.text)

    def exit(self):
        self.close(None)
