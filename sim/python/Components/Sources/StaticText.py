from Components.Sources.Source import Source


class StaticText(Source):
    def __init__(self, text=""):
        Source.__init__(self)
        self.__text = text

    def getText(self):
        return self.__text

    def setText(self, text):
        self.__text = text
        self.changed()

    text = property(getText, setText)
