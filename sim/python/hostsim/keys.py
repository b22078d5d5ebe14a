"""The action-map registry, the remote's keymap and key dispatch."""
import itertools

from hostsim import core

BOUND = []
_SEQ = itertools.count()

# key -> [(action, context the action is limited to, or None)]
KEYMAP = {
    "OK": [("ok", None)],
    "EXIT": [("cancel", None), ("back", None)],
    "RED": [("red", "ColorActions")],
    "GREEN": [("green", "ColorActions"), ("save", "SetupActions")],
    "YELLOW": [("yellow", "ColorActions")],
    "BLUE": [("blue", "ColorActions")],
    "MENU": [("menu", None)],
    "INFO": [("info", None)],
    "EPG": [("epg", None)],
    "HOME": [("home", None)],
    "TEXT": [("startTeletext", None)],
    "CH+": [("nextBouquet", None), ("chplus", None)],
    "CH-": [("prevBouquet", None), ("chminus", None)],
    "PAGE+": [("pageUp", None)],
    "PAGE-": [("pageDown", None)],
    "PLAYPAUSE": [("playpauseService", None)],
    "PLAY": [("unPauseService", None)],
    "PAUSE": [("pauseService", None)],
    "STOP": [("stop", None)],
    "FF": [("seekFwd", None)],
    "REW": [("seekBack", None)],
    "AUDIO": [("audioSelection", None)],
    "SUBTITLE": [("subtitleSelection", None)],
    "VOL+": [("volumeUp", None)],
    "VOL-": [("volumeDown", None)],
    "MUTE": [("volumeMute", None)],
    "PVR": [("movieList", None)],
}
for _d in "0123456789":
    KEYMAP[_d] = [(_d, None)]
DIRECTIONS = ("UP", "DOWN", "LEFT", "RIGHT")


def key_actions(key, long=False):
    k = str(key).upper().replace("\u2212", "-")
    if k in DIRECTIONS:
        return [(k.lower() + ("Repeated" if long else ""), None)]
    if k not in KEYMAP:
        raise KeyError(f"unknown remote key {key!r}; known: {', '.join(list(KEYMAP) + list(DIRECTIONS))}")
    return KEYMAP[k]


def bind(m):
    m._hs_bind_seq = next(_SEQ)
    BOUND.append(m)


def unbind(m):
    try:
        BOUND.remove(m)
    except ValueError:
        pass


def clear():
    for m in list(BOUND):
        m._hs_bound = False
    BOUND.clear()


def handled(result):
    """The host's reading of a handler result: None or a non-zero integer stops the key."""
    if result is None:
        return True
    if isinstance(result, int):
        return result != 0
    return False


def dispatch(actions):
    """Offers the actions to the bound maps by priority; returns the map that took the key."""
    for m in sorted(BOUND, key=lambda m: (m.prio, m._hs_bind_seq)):
        if not m._hs_bound:
            continue
        for action, ctx in actions:
            if action not in m.actions:
                continue
            if ctx is not None and ctx not in m.contexts:
                continue
            try:
                res = m.action(ctx, action)
            except Exception:
                core.report_exception(f"action {action!r} of {owner_name(m) or type(m).__name__}")
                return m
            if handled(res):
                return m
            break
    return None


def owner_name(obj):
    """"<screen class>.<entry>" for an entry of a live screen or hosted dialog."""
    from hostsim import session as _s
    sess = _s.SESSION
    if sess is None:
        return None
    for scr in sess._all_screens():
        for name, value in dict.items(scr):
            if value is obj:
                return f"{type(scr).__name__}.{name}"
    return None
