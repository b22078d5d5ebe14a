"""The host's list of plugins. Modules that import it wholesale also receive the native list
names that it imports (`eListbox`, `eListboxPythonMultiContent`, `gFont`, `loadPNG`) and the
multi-content cells."""
from enigma import eListbox, eListboxPythonMultiContent, gFont, loadPNG  # noqa: F401

from Components.MenuList import MenuList
from Components.MultiContent import (MultiContentEntryText,  # noqa: F401
                                     MultiContentEntryPixmapAlphaTest)


class PluginList(MenuList):
    def __init__(self, list, enableWrapAround=True):
        MenuList.__init__(self, list, enableWrapAround, eListboxPythonMultiContent)
        self.l.setFont(0, gFont("Regular", 20))
        self.l.setFont(1, gFont("Regular", 14))
        self.l.setItemHeight(50)
