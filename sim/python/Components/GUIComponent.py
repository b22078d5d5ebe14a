"""Base of widgets: an entry of a screen that the skin engine gives an instance. As on the host,
`destroy()` (run when its screen closes) clears the component's attributes: a widget is
unusable after its screen closed."""
from enigma import eWidget, ePoint, eSize

from hostsim import core


class GUIComponent:
    GUI_WIDGET = eWidget

    def __init__(self):
        self.instance = None
        self.onVisibilityChange = []
        self.skinAttributes = None

    # life cycle, called by the screen and the skin engine
    def execBegin(self):
        pass

    def execEnd(self):
        pass

    def onShow(self):
        pass

    def onHide(self):
        pass

    def destroy(self):
        self.__dict__.clear()

    def postWidgetCreate(self, instance):
        pass

    def preWidgetRemove(self, instance):
        pass

    def GUIcreate(self, parent):
        self._hs_attach(self.GUI_WIDGET(parent))

    def GUIdelete(self):
        inst = self.instance
        self.preWidgetRemove(inst)
        if inst is not None:
            inst._hs_remove()
        self.instance = None

    def _hs_attach(self, instance):
        self.instance = instance
        self.postWidgetCreate(instance)
        if not self.__dict__.get("_hs_visible", True):
            instance.hide()

    # visibility
    def show(self):
        self.__dict__["_hs_visible"] = True
        if self.instance is not None:
            self.instance.show()
        else:
            core.check_thread(type(self).__name__ + ".show")
        for fn in list(self.onVisibilityChange):
            fn(True)

    def hide(self):
        self.__dict__["_hs_visible"] = False
        if self.instance is not None:
            self.instance.hide()
        else:
            core.check_thread(type(self).__name__ + ".hide")
        for fn in list(self.onVisibilityChange):
            fn(False)

    def getVisible(self):
        return self.__dict__.get("_hs_visible", True)

    def setVisible(self, visible):
        if visible:
            self.show()
        else:
            self.hide()

    visible = property(getVisible, setVisible)

    # geometry
    def move(self, x, y=None):
        if y is None:
            self.instance.move(x)
        else:
            self.instance.move(ePoint(int(x), int(y)))

    def resize(self, x, y=None):
        if y is None:
            self.instance.resize(x)
        else:
            self.instance.resize(eSize(int(x), int(y)))

    def setPosition(self, x, y):
        self.move(x, y)

    def getPosition(self):
        p = self.instance.position()
        return (p.x(), p.y())

    def getSize(self):
        s = self.instance.size()
        return (s.width(), s.height())

    position = property(getPosition)
