"""On-screen keyboard, as the host's takes text: a grid of keys (one layout, English (US), in two
shift levels) that the arrows move over and OK types; GREEN (or the grid's OK) answers the text,
EXIT or RED (or the grid's EXIT) answers None. A keyboard types into it directly: the screen
switches the box's keyboard to ascii mode, each character selects its key on the grid and types
it, and Backspace deletes the character before the cursor. The digits type as on a phone (2 is
a, b, c, 2; the character is typed a second after the last press). "<" and ">" of the remote
move the cursor, PREVIOUS and STOP delete backwards, NEXT and PLAYPAUSE forwards. A character
that is not on the grid is not typed. Tests supply the text with host.answer("text") or
host.script(VirtualKeyBoard, "text"), or type it with host.type_text("text")."""
from Components.ActionMap import NumberActionMap
from Components.Label import Label
from Components.Sources.StaticText import StaticText
from Screens.Screen import Screen
from enigma import eTimer, getPrevAsciiCode

# the grid's rows in each shift level; a name of more than one character is a command
LAYOUT = [
    [list("`1234567890-=") + ["BACKSPACE"], list("qwertyuiop[]\\"), list("asdfghjkl;'") + ["OK"],
     ["SHIFT"] + list("zxcvbnm,./") + ["EXIT"], ["SPACE", "LEFT", "RIGHT"]],
    [list("~!@#$%^&*()_+") + ["BACKSPACE"], list("QWERTYUIOP{}|"), list('ASDFGHJKL:"') + ["OK"],
     ["SHIFT"] + list("ZXCVBNM<>?") + ["EXIT"], ["SPACE", "LEFT", "RIGHT"]],
]
SHOWN = {"BACKSPACE": "Back", "SHIFT": "Shift", "SPACE": "Space", "LEFT": "<-", "RIGHT": "->",
         "OK": "OK", "EXIT": "Exit"}
PHONE = {"1": ".,?!'-1", "2": "abc2", "3": "def3", "4": "ghi4", "5": "jkl5", "6": "mno6",
         "7": "pqrs7", "8": "tuv8", "9": "wxyz9", "0": " 0"}
PHONE_MS = 1000


class TextField(Label):
    """The typed text, and where its cursor stands (`currPos`, as the host's input field keeps
    it): a text wider than the field is shown around its cursor."""

    def __init__(self, text="", currPos=0):
        Label.__init__(self, text)
        self.currPos = currPos


class VirtualKeyBoard(Screen):
    skin = """<screen name="VirtualKeyBoard" position="center,center" size="1000,460" title="Virtual keyboard">
        <widget name="header" position="10,10" size="980,40" font="Regular;24"/>
        <widget name="text" position="10,60" size="980,40" font="Regular;24" noWrap="1"/>
        <widget name="list" position="10,120" size="980,330" font="Console;26"/>
    </screen>"""

    def __init__(self, session, title="", text="", maxSize=False, visible_width=False, type=None,
                 currPos=None, allMarked=False):
        Screen.__init__(self, session)
        self.text = text
        self.maxSize = maxSize
        self.visible_width = visible_width
        self.type = type
        self.currPos = len(text) if currPos is None else max(0, min(len(text), currPos))
        self.allMarked = allMarked
        self.shiftLevel = 0
        self.shiftHold = -1
        self.row, self.column = 1, 0
        self.phone = None                  # (digit, index) of the character a digit is choosing
        self.phoneTimer = eTimer()
        self.phoneTimer.callback.append(self.phoneTyped)
        self["header"] = Label(title)
        self["text"] = TextField(text, self.currPos)
        self["Text"] = StaticText(text)
        self["list"] = Label("")
        self["actions"] = NumberActionMap(
            ["VirtualKeyBoardActions", "NumberActions", "TextEditActions"],
            {"cancel": self.exit, "save": self.okClicked, "select": self.select,
             "shift": self.shiftSelected, "capsLock": self.capsLockSelected,
             "up": self.up, "down": self.down, "left": self.left, "right": self.right,
             "prev": self.cursorLeft, "next": self.cursorRight,
             "backspace": self.backClicked, "delete": self.forwardClicked, "erase": self.eraseAll,
             "gotAsciiCode": self.keyGotAscii,
             **{str(d): self.keyNumberGlobal for d in range(10)}}, -2)
        self.setTitle(title or _("Virtual keyboard"))
        self.onExecBegin.append(self.setKeyboardModeAscii)
        self.onClose.append(self.phoneTimer.stop)
        self.showGrid()

    # ------------------------------------------------------------ the grid
    def key(self):
        return LAYOUT[self.shiftLevel][self.row][self.column]

    def showGrid(self):
        lines = []
        for r, keys in enumerate(LAYOUT[self.shiftLevel]):
            cells = [SHOWN.get(k, k) for k in keys]
            if r == self.row:
                cells[self.column] = "\u2039%s\u203a" % cells[self.column]
            lines.append(" ".join(cells))
        self["list"].setText("\n".join(lines))

    def up(self):
        self.move(-1)

    def down(self):
        self.move(1)

    def move(self, rows):
        self.phoneDropped()
        self.row = (self.row + rows) % len(LAYOUT[self.shiftLevel])
        self.column = min(self.column, len(LAYOUT[self.shiftLevel][self.row]) - 1)
        self.showGrid()

    def left(self):
        self.phoneDropped()
        self.column = (self.column - 1) % len(LAYOUT[self.shiftLevel][self.row])
        self.showGrid()

    def right(self):
        self.phoneDropped()
        self.column = (self.column + 1) % len(LAYOUT[self.shiftLevel][self.row])
        self.showGrid()

    def selectChar(self, char):
        """Marks the key of `char` on the grid, in the level that has it; False when none has."""
        if char == " ":
            char = "SPACE"
        elif len(char) != 1:
            return False
        for level, rows in enumerate(LAYOUT):
            for r, keys in enumerate(rows):
                if char in keys:
                    self.shiftLevel, self.row, self.column = level, r, keys.index(char)
                    self.showGrid()
                    return True
        return False

    def select(self):
        """Types the marked key (the character the digits were choosing is the marked one)."""
        self.phoneDropped()
        key = self.key()
        commands = {"BACKSPACE": self.backClicked, "OK": self.okClicked, "EXIT": self.exit,
                    "SHIFT": self.shiftSelected, "LEFT": self.cursorLeft, "RIGHT": self.cursorRight}
        if key in commands:
            commands[key]()
            return
        self.insert(" " if key == "SPACE" else key)
        if self.shiftHold != -1:
            self.shiftLevel, self.shiftHold = self.shiftHold, -1
            self.showGrid()

    def shiftSelected(self):
        if self.shiftHold == -1:
            self.shiftHold = self.shiftLevel
        self.capsLockSelected()

    def capsLockSelected(self):
        self.shiftLevel = (self.shiftLevel + 1) % len(LAYOUT)
        self.column = min(self.column, len(LAYOUT[self.shiftLevel][self.row]) - 1)
        self.showGrid()

    # ------------------------------------------------------------ the text
    def showText(self):
        self["text"].currPos = self.currPos
        self["text"].setText(self.text)
        self["Text"].setText(self.text)

    def insert(self, char):
        self.text = self.text[:self.currPos] + char + self.text[self.currPos:]
        self.currPos += len(char)
        self.showText()

    def backClicked(self):
        self.phoneDone()
        if self.currPos > 0:
            self.text = self.text[:self.currPos - 1] + self.text[self.currPos:]
            self.currPos -= 1
            self.showText()

    def forwardClicked(self):
        self.phoneDone()
        self.text = self.text[:self.currPos] + self.text[self.currPos + 1:]
        self.showText()

    def eraseAll(self):
        self.phoneDone()
        self.text, self.currPos = "", 0
        self.showText()

    def cursorLeft(self):
        self.phoneDone()
        self.currPos = max(0, self.currPos - 1)
        self.showText()

    def cursorRight(self):
        self.phoneDone()
        self.currPos = min(len(self.text), self.currPos + 1)
        self.showText()

    # ------------------------------------------------------------ a keyboard, and the digits
    def keyGotAscii(self):
        self.phoneDropped()
        if self.selectChar(chr(getPrevAsciiCode())):
            self.select()

    def keyNumberGlobal(self, number):
        digit = str(number)
        if self.phone is not None and self.phone[0] != digit:
            self.phoneDone()
        index = 0 if self.phone is None else (self.phone[1] + 1) % len(PHONE[digit])
        self.phone = (digit, index)
        char = PHONE[digit][index]
        self.selectChar(char.upper() if self.shiftLevel else char)
        self.phoneTimer.start(PHONE_MS, True)

    def phoneTyped(self):
        if self.phone is not None:
            self.select()

    def phoneDone(self):
        """A character the digits were choosing is typed before the text changes otherwise."""
        if self.phone is not None:
            self.select()

    def phoneDropped(self):
        """Moving on the grid drops the character the digits were choosing."""
        self.phone = None
        self.phoneTimer.stop()

    # ------------------------------------------------------------ answers
    def okClicked(self):
        self.phoneDone()
        self.close(self.text)

    def exit(self):
        self.phoneTimer.stop()
        self.close(None)
