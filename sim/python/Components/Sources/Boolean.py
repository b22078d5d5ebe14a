"""The host's truth-value source: a skin shows or hides what it drives (a colour-key hint) by it.
`boolean` is the fixed value, or what `function` answers when one is given."""
from Components.Sources.Source import Source


class Boolean(Source):
    def __init__(self, fixed=False, function=None, destroy=None, poll=0):
        Source.__init__(self)
        self.fixed = fixed
        self.function = function
        self.post_destroy = destroy
        self.poll = poll

    def getBoolean(self):
        if self.function is not None:
            return self.function()
        return self.fixed

    def setBoolean(self, value):
        self.fixed = value
        self.changed((self.CHANGED_ALL,))

    boolean = property(getBoolean)

    CHANGED_DEFAULT, CHANGED_ALL, CHANGED_CLEAR, CHANGED_SPECIFIC, CHANGED_POLL = range(5)

    def destroy(self):
        if self.post_destroy is not None:
            self.fixed = self.post_destroy
            self.changed((self.CHANGED_ALL,))
        Source.destroy(self)
