"""SubsSupport's provider utilities (stand-in): the conversion of language names and codes."""
try:
    from hostsim import core as _core
except ImportError:  # outside the stand-in: nothing to record to
    _core = None

# Forms: 0 the English name, 1 the three-letter code, 2 the two-letter code.
LANGUAGES = [
    ("English", "eng", "en"),
    ("German", "ger", "de"),
    ("French", "fre", "fr"),
    ("Spanish", "spa", "es"),
    ("Italian", "ita", "it"),
    ("Croatian", "hrv", "hr"),
    ("Serbian", "srp", "sr"),
    ("Bosnian", "bos", "bs"),
    ("Slovenian", "slv", "sl"),
]

# An exception that the next conversions raise, for tests of a failing plugin.
fail = None


def languageTranslate(lang, lang_from, lang_to):
    """`lang` in form `lang_from` converted to form `lang_to`; "" when the table lacks it."""
    if _core is not None:
        _core.record("outside.utilities.languageTranslate", lang=lang, lang_from=lang_from,
                     lang_to=lang_to)
    if fail is not None:
        raise fail
    for row in LANGUAGES:
        if row[lang_from] == lang:
            return row[lang_to]
    return ""


def _reset():
    global fail
    fail = None


if _core is not None:
    _core.on_reset(_reset)
