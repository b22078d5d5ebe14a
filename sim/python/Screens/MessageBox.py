"""The host's message box. Yes/no: OK answers the selected row, EXIT answers False. Other types:
OK answers True, EXIT False. A time-out answers what OK would. Its title is the window's, in the
title bar above the text, as both host families draw it."""
import enigma
import skin
from Components.ActionMap import ActionMap
from Components.Label import Label
from Components.MenuList import MenuList
from Components.Sources.StaticText import StaticText
from Screens.Screen import Screen
from hostsim import keys


class _AnyAction(dict):
    """Action table that binds every action name to one handler."""

    def __init__(self, handler):
        dict.__init__(self)
        self._handler = handler

    def __contains__(self, name):
        return True

    def __bool__(self):
        return True

    def __missing__(self, name):
        return self._handler


class MessageBox(Screen):
    TYPE_YESNO = 0
    TYPE_INFO = 1
    TYPE_WARNING = 2
    TYPE_ERROR = 3
    TYPE_MESSAGE = 4

    TITLES = {TYPE_YESNO: "Question", TYPE_INFO: "Information", TYPE_WARNING: "Warning",
              TYPE_ERROR: "Error", TYPE_MESSAGE: "Message"}

    def __init__(self, session, text, type=TYPE_YESNO, timeout=-1, close_on_any_key=False,
                 default=True, enable_input=True, simple=False, title=None, windowTitle=None):
        Screen.__init__(self, session)
        # the host's simple look (a notice's), where the skin has one
        self.skinName = ["MessageBoxSimple", "MessageBox"] if simple else "MessageBox"
        self.text = text
        self.type = type
        self.timeout = timeout
        self.close_on_any_key = close_on_any_key
        self.default = default
        self.enable_input = enable_input
        self["text"] = Label(text)
        self["Text"] = StaticText(text)
        self.list = []
        if type == self.TYPE_YESNO:
            if default:
                self.list = [(_("Yes"), True), (_("No"), False)]
            else:
                self.list = [(_("No"), False), (_("Yes"), True)]
        self["list"] = MenuList(self.list)
        self.setTitle(windowTitle or title or _(self.TITLES.get(type, "Message")))
        if enable_input:
            self["actions"] = ActionMap(
                ["MsgBoxActions", "DirectionActions"],
                {"cancel": self.cancel, "ok": self.ok, "alwaysOK": self.alwaysOK,
                 "up": self.up, "down": self.down, "left": self.left, "right": self.right,
                 "upRepeated": self.up, "downRepeated": self.down,
                 "leftRepeated": self.left, "rightRepeated": self.right}, -1)
            if close_on_any_key:
                self["anykey"] = ActionMap([c for c in keys.KEYMAP if c != "ListboxActions"],
                                           _AnyAction(self.alwaysOK), -2)
        self.timer = enigma.eTimer()
        self.timer.callback.append(self.timeoutCallback)
        self.onClose.append(self.timer.stop)
        if timeout is not None and timeout > 0:
            self.timer.start(int(timeout) * 1000, True)

    def _answer(self):
        if self.type == self.TYPE_YESNO:
            cur = self["list"].getCurrent()
            return cur[1] if cur else False
        return True

    def timeoutCallback(self):
        if self.execing:
            self.close(self._answer())

    def ok(self):
        self.close(self._answer())

    def alwaysOK(self):
        self.close(True)

    def cancel(self):
        self.close(False)

    def up(self):
        self["list"].up()

    def down(self):
        self["list"].down()

    left = up
    right = down


skin.dom_screens["MessageBox"] = skin._screens_of("""
<screen name="MessageBox" position="center,center" size="800,300" title="Message">
    <widget name="text" position="20,20" size="760,180" font="Regular;22"/>
    <widget name="list" position="20,210" size="760,80" itemHeight="40"/>
</screen>""")[0]
