"""The settings the host declares first at its start (stand-in): `config.osd.language`, whose every
value activates that language (Components.Language), at the declaration too."""
from Components.config import ConfigSubsection, ConfigText, config
from Components.Language import language


def InitSetupDevices():
    def language_notifier(element):
        language.activateLanguage(element.value)

    config.osd = ConfigSubsection()
    config.osd.language = ConfigText(default="en_EN")
    config.osd.language.addNotifier(language_notifier)
