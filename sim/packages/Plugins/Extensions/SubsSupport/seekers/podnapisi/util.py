"""The Podnapisi provider's server module of SubsSupport (stand-in): the search answers with
the scripted `results`; `headers` are the request header fields the provider sends."""
import copy

try:
    from hostsim import core as _core
except ImportError:  # outside the stand-in: nothing to record to
    _core = None

_DEFAULT_HEADERS = {"User-Agent": "SubsSupport/1.0", "Accept": "*/*"}
headers = dict(_DEFAULT_HEADERS)

# What the next searches return: a list of entries with at least "link" and "language_name".
results = []
# An exception that the next searches raise, for tests of a failing server.
fail = None


class OSDBServer:
    def __init__(self):
        if _core is not None:
            _core.record("outside.util.OSDBServer")

    def search_subtitles(self, title, tvshow, season, episode, lang1, lang2, lang3, year):
        if _core is not None:
            _core.record("outside.util.search_subtitles", title=title, tvshow=tvshow, season=season,
                         episode=episode, lang1=lang1, lang2=lang2, lang3=lang3, year=year)
        if fail is not None:
            raise fail
        return results


def _reset():
    global results, fail
    results = []
    fail = None
    headers.clear()
    headers.update(copy.deepcopy(_DEFAULT_HEADERS))


if _core is not None:
    _core.on_reset(_reset)
