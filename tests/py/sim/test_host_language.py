"""The user's language: as on the receiver, `config.osd.language` sets the C library's locale
categories, so the modules' C++ writes and reads numbers in that language; a language this machine
has no locale for leaves them as they were; the host's reset gives the process its own back."""
import ctypes
import locale
import os

from Components.config import config
from Components.Language import language


def c_printf(value):
    """The C library's own "%.1f", as the modules' C++ would get it (strfromd: a double through
    ctypes to a variadic function arrives garbled on ARM's hard-float calls)."""
    buf = ctypes.create_string_buffer(32)
    strfromd = ctypes.CDLL(None).strfromd
    strfromd.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_double]
    strfromd(buf, 32, b"%.1f", value)
    return buf.value.decode()


def test_the_language_sets_the_number_format_and_the_reset_gives_it_back(host, comma_locale, monkeypatch):
    assert config.osd.language.value == "en_EN" and c_printf(2.0) == "2.0"
    monkeypatch.setenv("LOCPATH", comma_locale)
    config.osd.language.value = "de_DE"
    assert locale.setlocale(locale.LC_NUMERIC) == "de_DE.UTF-8" and c_printf(2.0) == "2,0"
    assert language.getLanguage() == "de_DE" and os.environ["LC_TIME"] == "de_DE.UTF-8"
    host.reset()
    assert config.osd.language.value == "en_EN" and c_printf(2.0) == "2.0"
    assert locale.setlocale(locale.LC_NUMERIC) == "C"


def test_a_language_without_a_locale_changes_no_category(host, capsys):
    before = {c: locale.setlocale(c) for c in (locale.LC_NUMERIC, locale.LC_CTYPE, locale.LC_TIME)}
    config.osd.language.value = "fy_NL"          # the host knows it; this machine has no locale
    assert language.getLanguage() == "fy_NL"
    config.osd.language.value = "xx_XX"          # the host does not know it: English
    assert language.getLanguage() == "en_EN" and "fallback to en_EN" in capsys.readouterr().out
    assert {c: locale.setlocale(c) for c in before} == before
