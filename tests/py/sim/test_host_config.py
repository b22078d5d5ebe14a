"""Configuration elements, the tree, save/cancel records and the list screen's editing keys."""
import time

import pytest

from Components.ActionMap import ActionMap
from Components.ConfigList import ConfigListScreen
from Components.config import (config, ConfigClock, ConfigDateTime, ConfigInteger, ConfigNothing,
                               ConfigSelection, ConfigSubsection, ConfigText, ConfigYesNo,
                               ConfigDirectory, NoSave, getConfigListEntry,
                               KEY_LEFT, KEY_RIGHT, KEY_END, KEY_0)
from Screens.Screen import Screen


def at(h, m):
    return time.mktime((2026, 5, 4, h, m, 0, 0, 0, -1))


@pytest.mark.parametrize("make,keys,value,text", [
    (lambda: ConfigYesNo(False), [KEY_LEFT], True, "yes"),
    (lambda: ConfigYesNo(True), [KEY_RIGHT, KEY_RIGHT], True, "yes"),
    (lambda: ConfigSelection([("a", "A"), ("b", "B")], "a"), [KEY_LEFT], "b", "B"),
    (lambda: ConfigSelection([1, 2, 3]), [KEY_RIGHT, KEY_RIGHT, KEY_RIGHT], 1, "1"),
    (lambda: ConfigSelection(["x", "y", "z"], "q"), [KEY_LEFT], "z", "z"),     # outside: to the last
    (lambda: ConfigSelection(["x", "y", "z"], "q"), [], "q", "q"),
    (lambda: ConfigSelection({"k": "Key"}), [KEY_END], "k", "Key"),
    (lambda: ConfigInteger(5, (0, 6)), [KEY_RIGHT, KEY_RIGHT], 6, "6"),
    (lambda: ConfigText("ab"), [KEY_0 + 7], "ab7", "ab7"),
    (lambda: ConfigNothing(), [KEY_LEFT], "", ""),
    (lambda: ConfigClock(at(9, 5)), [], [9, 5], "09:05"),
    (lambda: ConfigClock(at(9, 5)), [KEY_0 + 2, KEY_0 + 3, KEY_0 + 4, KEY_0 + 7], [23, 47], "23:47"),
    (lambda: ConfigClock(at(9, 5)), [KEY_0 + 3], [23, 5], "23:05"),           # hour limited to 23
    (lambda: ConfigClock(at(9, 5)), [KEY_LEFT, KEY_0 + 9], [9, 9], "09:09"),   # marker wraps to the last digit
    (lambda: ConfigClock(at(9, 5)), [KEY_END, KEY_LEFT, KEY_0 + 8], [9, 59], "09:59"),
    (lambda: ConfigDateTime(at(12, 0), "%H:%M %d", 86400), [KEY_RIGHT], int(at(12, 0)) + 86400, "12:00 05"),
])
def test_element_keys_values_and_texts(make, keys, value, text):
    e = make()
    for k in keys:
        e.handleKey(k)
    assert e.value == value and type(e.value) is type(value)
    assert e.getText() == text
    assert bool(e)


def test_notifiers_run_on_every_assignment(host):
    e = ConfigSelection(["a", "b"], "a")
    seen = []
    e.addNotifier(lambda el: seen.append(el.value))
    e.addNotifier(lambda el: seen.append("second"), initial_call=False)
    e.value = "a"
    e.value = "zz"                     # outside the choices: the default
    assert seen == ["a", "a", "second", "a", "second"]
    host.config_policy(out_of_choices="keep")
    e.value = "zz"
    assert e.value == "zz"
    e.setChoices(["c", "d"])
    assert e.value == "c" and e.default == "c"
    with pytest.raises(TypeError):
        ConfigSelection(True)


def test_tree_paths_store_save_cancel_and_reset(host):
    host.config_store["config.plugins.stand_in.flag"] = "true"
    host.config_store["config.plugins.stand_in.deep.name"] = "stored"
    sec = ConfigSubsection()
    sec.flag = ConfigYesNo(False)
    sec.deep = ConfigSubsection()
    sec.deep.name = ConfigText("default")
    sec.deep.path = ConfigDirectory("/x/")
    config.plugins.stand_in = sec
    with pytest.raises(AttributeError):
        config.plugins.no_such
    assert sec.flag.value is True and sec.deep.name.value == "stored"
    sec.deep.path.value = None
    sec.deep.path.save()
    sec.deep.path.value = "/y/"
    sec.deep.path.cancel()
    assert sec.deep.path.value is None
    sec.deep.name.value = "edited"
    sec.save()
    unsaved = NoSave(ConfigYesNo(True))
    unsaved.save()
    saves = [(e.path, e.value) for e in host.events("config.save")]
    assert saves == [("config.plugins.stand_in.deep.path", None),
                     ("config.plugins.stand_in.flag", True),
                     ("config.plugins.stand_in.deep.name", "edited"),
                     ("config.plugins.stand_in.deep.path", None)]
    assert [(e.path, e.value) for e in host.events("config.cancel")] == [
        ("config.plugins.stand_in.deep.path", None)]
    host.reset()
    assert config.plugins.stand_in is sec                # declarations stay
    assert (sec.flag.value, sec.deep.name.value) == (False, "default")
    del config.plugins.stand_in


class Setup(Screen, ConfigListScreen):
    skin = """<screen name="Setup" size="600,300"><widget name="config" size="600,90" itemHeight="30"/></screen>"""

    def __init__(self, session, rows):
        Screen.__init__(self, session)
        self.changes = []
        ConfigListScreen.__init__(self, rows, on_change=lambda: self.changes.append("change"))
        self["actions"] = ActionMap(["SetupActions"], {"cancel": self.keyCancel, "save": self.keySave}, -2)


def test_config_list_screen_edits_the_current_row(host):
    clock = ConfigClock(at(6, 30))
    flag = ConfigYesNo(False)
    rows = [getConfigListEntry("Time", clock), ("",), getConfigListEntry("Flag", flag)]
    s = host.open(Setup, rows)
    assert s["config"].getCurrent() is rows[0] and s.getCurrentEntry() == "Time"
    for key in ["1", "9", "RIGHT", "4"]:
        host.press(key)
    assert clock.value == [19, 34] and clock.getText() == "19:34"
    assert clock.marked_pos == 0 and s.changes == ["change"] * 4
    host.press("DOWN")                  # native list: rows move, even onto the placeholder
    host.press("LEFT")
    assert s["config"].getCurrentIndex() == 1 and len(s.changes) == 4
    host.press("DOWN")
    host.press("LEFT")
    assert flag.value is True and s.getCurrentValue() == "yes"
    host.press("GREEN")
    assert [e.value for e in host.events("config.save")] == [[19, 34], True]
    assert host.stack() == [host.session.infobar]
