"""The host's language (stand-in). Activating one sets the C library's locale categories to
"<language>_<COUNTRY>.UTF-8", one by one, and leaves a category as it was where this machine has no
such locale, as the receiver does: from then on the C library writes and reads numbers in the
user's language (a decimal comma in German) in every module of the process. `config.osd.language`
(Components.SetupDevices) activates its value; a reset gives back the categories and the
environment the process started with."""
import locale
import os

from hostsim import core

# The host's language ids; an id not among them falls back to English.
LANGUAGES = ("ar_AE", "bg_BG", "ca_AD", "cs_CZ", "da_DK", "de_DE", "el_GR", "en_EN", "es_ES", "et_EE",
             "fa_IR", "fi_FI", "fr_FR", "fy_NL", "gl_ES", "he_IL", "hr_HR", "hu_HU", "id_ID", "is_IS",
             "it_IT", "ku_KU", "lt_LT", "lv_LV", "mk_MK", "nl_NL", "nb_NO", "nn_NO", "pl_PL", "pt_PT",
             "pt_BR", "ro_RO", "ru_RU", "sk_SK", "sl_SI", "sr_YU", "sv_SE", "th_TH", "tr_TR", "uk_UA",
             "vi_VN", "zh_CN", "zh_HK")

# Every category but LC_ALL: one that fails must not keep the others from being set.
CATEGORIES = (locale.LC_CTYPE, locale.LC_COLLATE, locale.LC_TIME, locale.LC_MONETARY, locale.LC_MESSAGES,
              locale.LC_NUMERIC)

_STARTED = {category: locale.setlocale(category) for category in CATEGORIES}
_ENVIRONMENT = {name: os.environ.get(name) for name in ("LANGUAGE", "LC_TIME")}


class Language:
    def __init__(self):
        self.activeLanguage = 0
        self.callbacks = []

    def activateLanguage(self, index):
        if index not in LANGUAGES:
            print("Selected language %s does not exist, fallback to en_EN!" % index)
            index = "en_EN"
        os.environ["LANGUAGE"] = index.split("_")[0]
        self.activeLanguage = index
        for callback in self.callbacks:
            callback()
        for category in CATEGORIES:
            try:
                locale.setlocale(category, (self.getLanguage(), "UTF-8"))
            except locale.Error:
                pass
        os.environ["LC_TIME"] = self.getLanguage() + ".UTF-8"

    def getLanguage(self):
        return self.activeLanguage if self.activeLanguage in LANGUAGES else ""

    def getActiveLanguage(self):
        return self.activeLanguage

    def addCallback(self, callback):
        self.callbacks.append(callback)


language = Language()


@core.on_reset
def _reset():
    """English, as the start declares it, over the categories the process started with."""
    for name, value in _ENVIRONMENT.items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value
    language.activateLanguage("en_EN")
    for category, value in _STARTED.items():
        locale.setlocale(category, value)
