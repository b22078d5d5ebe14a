from Components.Sources.Source import Source
from hostsim import core


class StaticText(Source):
    """A text for the skin's renderers. One that a skin shows with the "Label" renderer goes to
    its native label as a Label's text does, on each change (core.label_text): a text that is no
    UTF-8 fails there as it does in a Label."""

    def __init__(self, text=""):
        Source.__init__(self)
        self.__text = text
        self._hs_labels = []

    def getText(self):
        return self.__text

    def setText(self, text):
        self.__text = text
        self.changed()
        for instance in self._hs_labels:
            self._hs_show(instance)

    text = property(getText, setText)

    def _hs_render(self, render, instance):
        if render == "Label":
            self._hs_labels.append(instance)
            self._hs_show(instance)

    def _hs_show(self, instance):
        text = core.label_text(self.__text)
        instance.setText(text if isinstance(text, str) else "" if text is None else str(text))
