"""The host's settings menus (stand-in): `Setup` shows the menu named by its key and closes with
no value on EXIT; `getConfigMenuItem` answers the row of a setting its setup file lists (as the
host's lib/python/Screens/Setup.py: the item's label and the element, found by its dotted path
below `config` by walking attributes, never by evaluating text), and ("", None) for a setting the
file does not list; `getSetupTitle` names a menu."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Components.config import config
from Screens.Screen import Screen

# Titles of the menus the stand-in knows; any other key is its own title.
TITLES = {"UserInterface": "User interface", "HardDisk": "Hard disk", "RemoteButton": "Remote buttons",
          "Keyboard": "Keyboard", "AVSetup": "Audio / video", "AutoLanguage": "Automatic language selection"}
# The items of the stand-in's setup file: configuration paths and their labels. A test may take
# one out, as an image whose setup file lacks it.
LABELS = {
    "config.subtitles.dvb_subtitles_yellow": "Yellow DVB subtitles",
    "config.subtitles.dvb_subtitles_backtrans": "DVB subtitle black transparency",
    "config.subtitles.dvb_subtitles_original_position": "DVB subtitle position",
    "config.subtitles.subtitle_position": "Subtitle position",
    "config.subtitles.subtitle_bad_timing_delay": "Subtitle delay when timing lacks",
    "config.subtitles.subtitle_noPTSrecordingdelay": "Subtitle delay when timing is bad",
    "config.subtitles.ttx_subtitle_colors": "Teletext subtitle color",
    "config.subtitles.subtitle_borderwidth": "Subtitle border width",
    "config.subtitles.subtitles_backtrans": "Subtitle background transparency",
    "config.subtitles.ttx_subtitle_original_position": "Teletext subtitle position",
    "config.subtitles.subtitle_fontsize": "Subtitle font size",
    "config.subtitles.subtitle_alignment": "Subtitle alignment",
    "config.subtitles.subtitle_rewrap": "Rewrap teletext subtitles",
    "config.subtitles.pango_subtitles_delay": "Subtitle delay",
    "config.subtitles.pango_subtitle_colors": "Subtitle color",
    "config.subtitles.pango_subtitle_fontswitch": "Use font styles",
    "config.subtitles.colourise_dialogs": "Colorise dialogs",
    "config.subtitles.pango_subtitle_removehi": "Remove text for the hearing impaired",
    "config.subtitles.pango_subtitles_fps": "Subtitle frame rate",
}


def getSetupTitle(key):
    return _(TITLES.get(key, key))


def getConfigMenuItem(path_text):
    if path_text not in LABELS:
        return "", None
    node = config
    parts = path_text.split(".")
    if parts and parts[0] == "config":
        parts = parts[1:]
    for part in parts:
        node = getattr(node, part)     # listed but not declared: AttributeError, as the host's eval
    return _(LABELS[path_text]), node


class Setup(Screen):
    skin = """<screen name="Setup" position="center,center" size="900,500" title="Setup">
        <widget name="text" position="20,20" size="860,460" font="Regular;26"/>
    </screen>"""

    def __init__(self, session, setup, plugin=None):
        Screen.__init__(self, session)
        self.setup = setup
        self.plugin = plugin
        self["text"] = Label(getSetupTitle(setup))
        self["actions"] = ActionMap(["SetupActions"], {"cancel": self.close, "save": self.close}, -2)
        self.setTitle(getSetupTitle(setup))
