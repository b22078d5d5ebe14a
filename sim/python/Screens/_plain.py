"""Host screens that the stand-in only opens: a window with a line of text, closed with no value
on EXIT (or OK). The session's `screen.open` event records each one's class and arguments."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


def plain_skin(name, title):
    return ("""<screen name="%s" position="center,center" size="900,400" title="%s">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>""" % (name, title))


class PlainScreen(Screen):
    TEXT = ""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_(self.TEXT))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
