"""A text widget that a skin draws as a button."""
from Components.Label import Label


class Button(Label):
    def __init__(self, text="", onClick=None):
        Label.__init__(self, text)
        self.onClick = onClick if onClick is not None else []

    def push(self):
        for fn in list(self.onClick):
            fn()
        return 0
