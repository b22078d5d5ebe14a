class PluginDescriptor:
    """What a plugin's Plugins() returns: where it hooks in and the function to call."""
    WHERE_EXTENSIONSMENU = 1
    WHERE_MAINMENU = 2
    WHERE_PLUGINMENU = 3
    WHERE_MOVIELIST = 4
    WHERE_MENU = 5
    WHERE_NETWORKSETUP = 6
    WHERE_AUTOSTART = 7
    WHERE_SESSIONSTART = 8
    WHERE_FILESCAN = 9
    WHERE_AUDIOMENU = 10
    WHERE_EVENTINFO = 11

    def __init__(self, name="Plugin", where=None, description="", icon=None, fnc=None,
                 wakeupfnc=None, needsRestart=None, internal=False, weight=0):
        if where is None:
            where = []
        self.name = name
        self.where = list(where) if isinstance(where, (list, tuple)) else [where]
        self.description = description
        self.icon = icon
        self.fnc = fnc
        self.wakeupfnc = wakeupfnc
        self.needsRestart = needsRestart
        self.internal = internal
        self.weight = weight
        self.path = None

    def __call__(self, *args, **kwargs):
        if callable(self.fnc):
            return self.fnc(*args, **kwargs)
        return None

    def updateIcon(self, path):
        self.path = path

    def __repr__(self):
        return "<PluginDescriptor %r where=%r>" % (self.name, self.where)
