from Screens.Screen import Screen


class InfoBar(Screen):
    """The root screen the session starts with."""
    instance = None
    skin = """<screen name="InfoBar" position="0,0" size="e,e" flags="wfNoBorder"/>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        InfoBar.instance = self
