"""Keymap files, as lib/python/keymapparser.py reads them: `readKeymap(filename)` adds the file's
rows (<keymap><map context=...><key id="KEY_..." mapto=... flags="mblr"/>, also inside <device>)
to the keymap under the file's name; `removeKeymap(filename)` takes them out again. A key id the
host does not know stops the file with KeymapError, as the host's parser does; keys the
stand-in's remote lacks are left out; a missing file is only reported."""
import xml.etree.ElementTree

from hostsim import keys
from hostsim.keyids import KEY_IDS


class KeymapError(Exception):
    pass


def _check_key_id(key_id):
    """As the host's getKeyId: one character, \\x.. or \\d.., or a name of its key ids."""
    if len(key_id) == 1:
        return
    if key_id[0] == "\\":
        if key_id[1:2] == "x":
            int(key_id[2:], 16)
        elif key_id[1:2] == "d":
            int(key_id[2:])
        else:
            raise KeymapError("[keymapparser] key id '" + key_id + "' is neither hex nor dec")
    elif key_id not in KEY_IDS:
        raise KeymapError("[keymapparser] key id '" + key_id + "' is illegal")


def _rows(context, node):
    for k in node.findall("key"):
        mapto, key_id, flags = k.get("mapto"), k.get("id"), k.get("flags")
        assert mapto and key_id and flags, "[keymapparser] a key needs id, mapto and flags in %s" % context
        _check_key_id(key_id)
        if key_id in keys.KEY_IDS:
            yield context, keys.KEY_IDS[key_id], flags, mapto


def readKeymap(filename):
    try:
        with open(filename) as f:
            root = xml.etree.ElementTree.parse(f).getroot()
    except OSError:
        print("[keymapparser] keymap file " + filename + " not found")
        return
    except xml.etree.ElementTree.ParseError:
        raise KeymapError("[keymapparser] keymap %s not well-formed." % filename)
    rows = []
    for cmap in root.findall("map"):
        context = cmap.get("context")
        assert context, "[keymapparser] map must have context"
        rows += _rows(context, cmap)
        for device in cmap.findall("device"):
            rows += _rows(context, device)
    keys.read_keymap(filename, rows)


def removeKeymap(filename):
    keys.remove_keymap(filename)
