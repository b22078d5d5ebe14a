"""The player package's utility module (stand-in). Reading JSON settings works now; the points
store, the reachability and stream checks and the WebVTT converter come with the player
screen's stage (S6)."""
import json

from ._outside import later


def simpleJsonReadValue(path, key):
    """The whole object of a JSON file for the key "dajSVE", else the value under `key`; a missing
    file, a document that does not parse or a missing key raises."""
    with open(path) as f:
        data = json.load(f)
    if key == "dajSVE":
        return data
    return data[key]


def nestedJsonConfigRead(path, master_key=None):
    later("S6", "nestedJsonConfigRead")


def nestedJsonConfigWrite(path, master_key=None, lastPlayedPosition=None, percent=None, saveUserPosition=None):
    later("S6", "nestedJsonConfigWrite")


def haveInternet(address, timeout=1):
    later("S6", "haveInternet")


def isFileAliveRequests(source, timeout=3, stream=True, allow_redirects=True, verify=False, debug=False):
    later("S6", "isFileAliveRequests")


def vtt_to_srt(path):
    later("S6", "vtt_to_srt")
