"""The host's configuration tree and its element types.

Notifiers run on every assignment, also when the value stays the same; recent images run them
only when the value changes, and `host.config_policy(notifiers="change")` switches to that rule
for a cross-check. An element's path is known once it hangs under `config`; values from the
settings store are applied at that moment.
"""
import copy
import time

from hostsim import core

KEY_LEFT, KEY_RIGHT, KEY_OK, KEY_DELETE, KEY_BACKSPACE, KEY_HOME, KEY_END, KEY_TOGGLEOW, \
    KEY_ASCII, KEY_TIMEOUT, KEY_NUMBERS, KEY_ERROR = range(12)
KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9 = range(12, 22)


def getKeyNumber(key):
    assert KEY_0 <= key <= KEY_9
    return key - KEY_0


# Settings-file values by dotted path ("config.plugins.x.y" -> text); filled by tests and configfile.
STORE = {}
POLICY = {"out_of_choices": "default", "notifiers": "every"}


class ConfigElement:
    def __init__(self):
        self.saved_value = None
        self.save_disabled = False
        self.save_forced = False
        self.enabled = True
        self.callNotifiersOnSaveAndCancel = False
        self._hs_notifiers = []
        self._hs_path = None

    def __bool__(self):
        return True

    # value
    def getValue(self):
        return self._value

    def setValue(self, value):
        core.check_thread("config value set")
        before = self.__dict__.get("_value")
        self._value = self._convert(value)
        if POLICY["notifiers"] == "every" or self._value != before:
            self.changed()

    value = property(lambda self: self.getValue(), lambda self, v: self.setValue(v))

    def _convert(self, value):
        return value

    def _quiet_set(self, value):
        self._value = self._convert(value)

    # text form
    def tostring(self, value):
        return str(value)

    def fromstring(self, value):
        return value

    def getText(self):
        return str(self.value)

    def getMulti(self, selected):
        return ("text", self.getText())

    def handleKey(self, key):
        pass

    def onSelect(self, session):
        pass

    def onDeselect(self, session):
        pass

    # saving
    def _record_value(self):
        return copy.deepcopy(self.value)

    def save(self):
        core.check_thread("config save")
        if self.save_disabled and not self.save_forced:
            return
        text = self.tostring(self.value)
        self.saved_value = None if (text == self.tostring(self.default) and not self.save_forced) else text
        core.record("config.save", path=self._hs_path, value=self._record_value())

    def load(self):
        sv = self.saved_value
        self._quiet_set(self.default if sv is None else self.fromstring(sv))

    def cancel(self):
        core.check_thread("config cancel")
        self.load()
        core.record("config.cancel", path=self._hs_path, value=self._record_value())
        self.changed()

    def isChanged(self):
        sv = self.saved_value
        ref = self.tostring(self.default) if sv is None else sv
        return self.tostring(self.value) != ref

    # notifiers
    def addNotifier(self, notifier, initial_call=True, immediate_feedback=True, call_on_save_or_cancel=False):
        assert callable(notifier), "notifiers must be callable"
        self._hs_notifiers.append(notifier)
        if initial_call:
            notifier(self)

    def removeNotifier(self, notifier):
        if notifier in self._hs_notifiers:
            self._hs_notifiers.remove(notifier)

    def clearNotifiers(self):
        self._hs_notifiers = []

    def changed(self):
        for fn in list(self._hs_notifiers):
            fn(self)

    changedFinal = changed

    def _hs_attach(self, path):
        self._hs_path = path
        if path in STORE:
            self.saved_value = STORE[path]
            self.load()

    def _hs_reset(self):
        self.saved_value = None
        self._quiet_set(self.default)
        self.save_forced = False


def NoSave(element):
    element.save_disabled = True
    return element


# ---------------------------------------------------------------- booleans

class ConfigBoolean(ConfigElement):
    def __init__(self, default=False, descriptions=None):
        ConfigElement.__init__(self)
        self.descriptions = descriptions or {False: "false", True: "true"}
        self.default = bool(default)
        self._value = self.default

    def _convert(self, value):
        return bool(value)

    def handleKey(self, key):
        if key in (KEY_LEFT, KEY_RIGHT, KEY_OK):
            self.value = not self.value
        elif key == KEY_HOME:
            self.value = False
        elif key == KEY_END:
            self.value = True

    def getText(self):
        return core.translate(self.descriptions[self.value])

    def getMulti(self, selected):
        return ("text", self.getText())

    def tostring(self, value):
        return "true" if value else "false"

    def fromstring(self, val):
        return str(val).lower() in ("true", "1", "yes", "on")


class ConfigYesNo(ConfigBoolean):
    def __init__(self, default=False):
        ConfigBoolean.__init__(self, default, {False: "no", True: "yes"})


class ConfigOnOff(ConfigBoolean):
    def __init__(self, default=False):
        ConfigBoolean.__init__(self, default, {False: "off", True: "on"})


class ConfigEnableDisable(ConfigBoolean):
    def __init__(self, default=False):
        ConfigBoolean.__init__(self, default, {False: "disable", True: "enable"})


# ---------------------------------------------------------------- selections

class choicesList:
    def __init__(self, choices):
        if isinstance(choices, dict):
            pairs = list(choices.items())
        else:
            pairs = [tuple(c) if isinstance(c, (tuple, list)) else (c, str(c)) for c in choices]
        self.choices = [(p[0], p[1] if len(p) > 1 else p[0]) for p in pairs]

    def __len__(self):
        return len(self.choices)

    def __iter__(self):
        return iter([v for v, _ in self.choices])

    def __getitem__(self, index):
        return self.choices[index][0]

    def __contains__(self, value):
        return any(_same(v, value) for v, _ in self.choices)

    def index(self, value):
        for i, (v, _) in enumerate(self.choices):
            if _same(v, value):
                return i
        raise ValueError(f"{value!r} is not among the choices")

    def default(self):
        return self.choices[0][0] if self.choices else ""


def _same(a, b):
    return a == b


class ConfigSelection(ConfigElement):
    def __init__(self, choices, default=None):
        ConfigElement.__init__(self)
        self._set_choices(choices)
        self.default = self.choices.default() if default is None else default
        self._value = self.default

    def _set_choices(self, choices):
        if not isinstance(choices, (list, tuple, dict)):
            raise TypeError("choices must be a list, tuple or dict")
        self.choices = choicesList(choices)
        self.description = {v: l for v, l in self.choices.choices}

    def setChoices(self, choices, default=None):
        self._set_choices(choices)
        self.default = self.choices.default() if default is None else default
        if self._value not in self.choices:
            self._value = self.default
        self.changed()

    def _convert(self, value):
        if value in self.choices or POLICY["out_of_choices"] == "keep":
            return value
        return self.default

    def handleKey(self, key):
        n = len(self.choices)
        if not n:
            return
        if self._value in self.choices:
            i = self.choices.index(self._value)
            if key == KEY_LEFT:
                self.value = self.choices[(i - 1) % n]
            elif key == KEY_RIGHT:
                self.value = self.choices[(i + 1) % n]
        elif key == KEY_LEFT:
            self.value = self.choices[n - 1]
        elif key == KEY_RIGHT:
            self.value = self.choices[0]
        if key == KEY_HOME:
            self.value = self.choices[0]
        elif key == KEY_END:
            self.value = self.choices[n - 1]

    def getText(self):
        for v, label in self.choices.choices:
            if _same(v, self._value):
                return label
        return str(self._value)

    def getMulti(self, selected):
        return ("text", self.getText())

    def getChoices(self):
        return list(self.choices)

    def tostring(self, val):
        return str(val)

    def fromstring(self, text):
        for v in self.choices:
            if str(v) == text:
                return v
        return text

    def _quiet_set(self, value):
        self._value = value


class ConfigNothing(ConfigSelection):
    def __init__(self):
        ConfigSelection.__init__(self, choices=[("", "")])


# ---------------------------------------------------------------- texts and numbers

class ConfigText(ConfigElement):
    def __init__(self, default="", fixed_size=True, visible_width=False):
        ConfigElement.__init__(self)
        self.default = default
        self._value = default
        self.fixed_size = fixed_size
        self.visible_width = visible_width

    def handleKey(self, key):
        if KEY_0 <= key <= KEY_9:
            self.value = (self._value or "") + str(getKeyNumber(key))
        elif key == KEY_BACKSPACE:
            self.value = (self._value or "")[:-1]

    def getText(self):
        return self._value or ""

    def fromstring(self, text):
        return text


class ConfigPassword(ConfigText):
    pass


class ConfigDirectory(ConfigText):
    def __init__(self, default="", visible_width=60):
        ConfigText.__init__(self, default, True, visible_width)

    def handleKey(self, key):
        pass

    def tostring(self, value):
        return "None" if value is None else str(value)

    def fromstring(self, text):
        return None if text == "None" else text

    def getText(self):
        return self._value or ""


class ConfigInteger(ConfigElement):
    def __init__(self, default=0, limits=(0, 9999)):
        ConfigElement.__init__(self)
        self.limits = limits
        self.default = self._convert(default)
        self._value = self.default

    def _convert(self, value):
        lo, hi = self.limits if isinstance(self.limits[0], int) else self.limits[0]
        return max(lo, min(hi, int(value)))

    def handleKey(self, key):
        if key == KEY_LEFT:
            self.value = self._value - 1
        elif key == KEY_RIGHT:
            self.value = self._value + 1
        elif KEY_0 <= key <= KEY_9:
            self.value = int(str(self._value) + str(getKeyNumber(key)))

    def getText(self):
        return str(self._value)

    def fromstring(self, value):
        return int(value)


class ConfigPIN(ConfigInteger):
    def __init__(self, default=0, len=4, censor=""):
        ConfigInteger.__init__(self, default, (0, 10 ** len - 1))
        self.len = len


# ---------------------------------------------------------------- time

class ConfigClock(ConfigElement):
    """Value [hour, minute]. LEFT/RIGHT move the marker over the four digits HHMM (wrapping);
    a digit replaces the digit under the marker and moves the marker right; the hour is then
    limited to 23 and the minute to 59. HOME/END put the marker on the first/last digit."""

    def __init__(self, default):
        ConfigElement.__init__(self)
        self.default_timestamp = default
        t = time.localtime(default)
        self.default = [t.tm_hour, t.tm_min]
        self._value = list(self.default)
        self.marked_pos = 0

    def _convert(self, value):
        h, m = value
        return [int(h), int(m)]

    def handleKey(self, key):
        if key == KEY_LEFT:
            self.marked_pos = (self.marked_pos - 1) % 4
        elif key == KEY_RIGHT:
            self.marked_pos = (self.marked_pos + 1) % 4
        elif key == KEY_HOME:
            self.marked_pos = 0
        elif key == KEY_END:
            self.marked_pos = 3
        elif KEY_0 <= key <= KEY_9:
            digits = list("%02d%02d" % tuple(self._value))
            digits[self.marked_pos] = str(getKeyNumber(key))
            h = min(23, int("".join(digits[:2])))
            m = min(59, int("".join(digits[2:])))
            self.marked_pos = (self.marked_pos + 1) % 4
            self.value = [h, m]

    def getText(self):
        return "%02d:%02d" % tuple(self._value)

    def getMulti(self, selected):
        pos = self.marked_pos + (1 if self.marked_pos >= 2 else 0)
        return ("mtext"[1 - selected:], self.getText(), [pos] if selected else [])

    def tostring(self, value):
        return "%d:%d" % tuple(value)

    def fromstring(self, text):
        h, m = str(text).split(":")
        return [int(h), int(m)]

    def _quiet_set(self, value):
        self._value = self._convert(value)


class ConfigDateTime(ConfigElement):
    def __init__(self, default, formatstring, increment=86400):
        ConfigElement.__init__(self)
        self.increment = increment
        self.formatstring = formatstring
        self.default = int(default)
        self._value = self.default

    def _convert(self, value):
        return int(value)

    def handleKey(self, key):
        if key == KEY_LEFT:
            self.value = self._value - self.increment
        elif key == KEY_RIGHT:
            self.value = self._value + self.increment
        elif key == KEY_HOME or key == KEY_END:
            self.value = self.default

    def getText(self):
        return time.strftime(self.formatstring, time.localtime(self._value))

    def fromstring(self, val):
        return int(val)


# ---------------------------------------------------------------- containers

class ConfigSubsection:
    def __init__(self):
        self.__dict__["content"] = _Content()
        self.__dict__["_hs_path"] = None

    def __setattr__(self, name, value):
        assert isinstance(value, (ConfigSubsection, ConfigElement, ConfigSubList, ConfigSubDict)), \
            "ConfigSubsections can only store ConfigSubsections, ConfigSubLists, ConfigSubDicts or ConfigElements"
        self.content.items[name] = value
        if self._hs_path is not None:
            value._hs_attach(self._hs_path + "." + name)

    def __getattr__(self, name):
        items = self.__dict__["content"].items
        if name in items:
            return items[name]
        raise AttributeError(name)

    def __delattr__(self, name):
        if name in self.content.items:
            del self.content.items[name]
        else:
            del self.__dict__[name]

    def __bool__(self):
        return True

    def _hs_attach(self, path):
        self.__dict__["_hs_path"] = path
        for name, child in self.content.items.items():
            child._hs_attach(path + "." + name)

    def _hs_elements(self):
        for child in self.content.items.values():
            if isinstance(child, ConfigElement):
                yield child
            else:
                yield from child._hs_elements()

    def save(self):
        for child in list(self.content.items.values()):
            child.save()

    def load(self):
        for child in list(self.content.items.values()):
            child.load()

    def cancel(self):
        for child in list(self.content.items.values()):
            child.cancel()

    def dict(self):
        return dict(self.content.items)

    def isChanged(self):
        return any(c.isChanged() for c in self.content.items.values())


class _Content:
    def __init__(self):
        self.items = {}


class ConfigSubList(list):
    def __init__(self):
        list.__init__(self)
        self._hs_path = None

    def append(self, item):
        list.append(self, item)
        if self._hs_path is not None:
            item._hs_attach(f"{self._hs_path}.{len(self) - 1}")

    def _hs_attach(self, path):
        self._hs_path = path
        for i, item in enumerate(self):
            item._hs_attach(f"{path}.{i}")

    def _hs_elements(self):
        for child in self:
            if isinstance(child, ConfigElement):
                yield child
            else:
                yield from child._hs_elements()

    def save(self):
        for item in self:
            item.save()

    def load(self):
        for item in self:
            item.load()

    def cancel(self):
        for item in self:
            item.cancel()

    def __bool__(self):
        return True


class ConfigSubDict(dict):
    def __init__(self):
        dict.__init__(self)
        self._hs_path = None

    def __setitem__(self, key, item):
        dict.__setitem__(self, key, item)
        if self._hs_path is not None:
            item._hs_attach(f"{self._hs_path}.{key}")

    def _hs_attach(self, path):
        self._hs_path = path
        for k, item in self.items():
            item._hs_attach(f"{path}.{k}")

    def _hs_elements(self):
        for child in self.values():
            if isinstance(child, ConfigElement):
                yield child
            else:
                yield from child._hs_elements()

    def save(self):
        for item in self.values():
            item.save()

    def load(self):
        for item in self.values():
            item.load()

    def cancel(self):
        for item in self.values():
            item.cancel()


def getConfigListEntry(*args):
    return tuple(args)


config = ConfigSubsection()
config.__dict__["_hs_path"] = "config"
# The host's own section for plugins exists before any plugin is imported.
config.plugins = ConfigSubsection()


class _ConfigFile:
    """The settings file, map("/etc/enigma2/settings"): `path=value` lines of saved values."""

    def _path(self):
        return core.map_path("/etc/enigma2/settings")

    def load(self):
        try:
            with open(self._path()) as f:
                for line in f:
                    if "=" in line:
                        k, v = line.rstrip("\n").split("=", 1)
                        STORE[k] = v
        except OSError:
            return
        for e in config._hs_elements():
            if e._hs_path in STORE:
                e.saved_value = STORE[e._hs_path]
                e.load()

    def save(self):
        import os
        lines = []
        for e in config._hs_elements():
            if e.saved_value is not None and not e.save_disabled:
                lines.append(f"{e._hs_path}={e.saved_value}\n")
        path = self._path()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.writelines(lines)

    def getResolvedKey(self, key):
        return STORE.get(key)


configfile = _ConfigFile()


@core.on_reset
def _reset():
    """Declared elements go back to their defaults; the tree and its declarations stay."""
    for e in config._hs_elements():
        e._hs_reset()
    STORE.clear()
    POLICY["out_of_choices"] = "default"
    POLICY["notifiers"] = "every"
