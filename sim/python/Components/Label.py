from enigma import eLabel

from Components.GUIComponent import GUIComponent
from hostsim import core


class Label(GUIComponent):
    GUI_WIDGET = eLabel

    def __init__(self, text=""):
        GUIComponent.__init__(self)
        self.message = core.label_text(text)

    def setText(self, text):
        # OE-A shows None as "" (OpenPLi would show "None"); a text that is no UTF-8 fails as on
        # the family played (core.label_text)
        self.message = core.label_text(text)
        if self.instance is not None:
            self.instance.setText(self.message or "")      # the instance checks the thread
        else:
            core.check_thread("Label.setText")

    def getText(self):
        return self.message

    text = property(getText, setText)

    def postWidgetCreate(self, instance):
        instance.setText(self.message or "")

    def getSize(self):
        s = self.instance.calculateSize()
        return (s.width(), s.height())


class LabelConditional(Label):
    def __init__(self, text="", withTimer=True):
        Label.__init__(self, text)


class BlinkingLabel(Label):
    pass


class MultiColorLabel(Label):
    def setForegroundColorNum(self, x):
        pass

    def setBackgroundColorNum(self, x):
        pass
