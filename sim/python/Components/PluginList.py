"""The host's list of plugins. Like the host's module (Components/PluginList.py), it imports from
`enigma` only what it uses itself (`eListboxPythonMultiContent`, `gFont`), and the cells
`MultiContentEntryText` and `MultiContentEntryPixmapAlphaBlend`: a module that imports it
wholesale receives those, and neither `eListbox` nor `loadPNG`."""
from enigma import eListboxPythonMultiContent, gFont  # noqa: F401

from Components.MenuList import MenuList
from Components.MultiContent import (MultiContentEntryText,  # noqa: F401
                                     MultiContentEntryPixmapAlphaBlend)


class PluginList(MenuList):
    def __init__(self, list, enableWrapAround=True):
        MenuList.__init__(self, list, enableWrapAround, eListboxPythonMultiContent)
        self.l.setFont(0, gFont("Regular", 20))
        self.l.setFont(1, gFont("Regular", 14))
        self.l.setItemHeight(50)
