"""The host's language table: code (two or three letters, both three-letter forms where they
differ) to a tuple whose item 0 is the English name of the language."""

_LANGUAGES = [
    # name, family, codes
    ("English", "Germanic", ("en", "eng")),
    ("German", "Germanic", ("de", "deu", "ger")),
    ("French", "Romance", ("fr", "fra", "fre")),
    ("Italian", "Romance", ("it", "ita")),
    ("Spanish", "Romance", ("es", "spa")),
    ("Portuguese", "Romance", ("pt", "por")),
    ("Dutch", "Germanic", ("nl", "nld", "dut")),
    ("Polish", "Slavic", ("pl", "pol")),
    ("Czech", "Slavic", ("cs", "ces", "cze")),
    ("Slovak", "Slavic", ("sk", "slk", "slo")),
    ("Hungarian", "Uralic", ("hu", "hun")),
    ("Romanian", "Romance", ("ro", "ron", "rum")),
    ("Croatian", "Slavic", ("hr", "hrv")),
    ("Serbian", "Slavic", ("sr", "srp")),
    ("Slovenian", "Slavic", ("sl", "slv")),
    ("Bosnian", "Slavic", ("bs", "bos")),
    ("Macedonian", "Slavic", ("mk", "mkd", "mac")),
    ("Bulgarian", "Slavic", ("bg", "bul")),
    ("Russian", "Slavic", ("ru", "rus")),
    ("Ukrainian", "Slavic", ("uk", "ukr")),
    ("Turkish", "Turkic", ("tr", "tur")),
    ("Greek", "Hellenic", ("el", "ell", "gre")),
    ("Swedish", "Germanic", ("sv", "swe")),
    ("Danish", "Germanic", ("da", "dan")),
    ("Norwegian", "Germanic", ("no", "nor")),
    ("Finnish", "Uralic", ("fi", "fin")),
    ("Undetermined", "", ("und",)),
]

LanguageCodes = {}
for _name, _family, _codes in _LANGUAGES:
    for _code in _codes:
        LanguageCodes[_code] = (_name, _family)
del _name, _family, _codes, _code
