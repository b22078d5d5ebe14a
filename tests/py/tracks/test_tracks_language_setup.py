"""Menu on the track menu: the automatic-language setup, behind the parental PIN while setup
screens and context menus are protected."""
import pytest

from Components.config import config, ConfigPIN
from Screens.InputBox import PinInput
from Screens.MessageBox import MessageBox
from Screens.Setup import Setup


@pytest.fixture
def protected(host):
    pc = config.ParentalControl
    pc.setuppinactive.value = True
    pc.config_sections.context_menus.value = True
    pc.servicepin[0].value = 1234
    pc.servicepin.append(ConfigPIN(default=0))
    pc.servicepin[1].value = 4321
    return pc


@pytest.mark.parametrize("active,menus", [(False, True), (True, False), (False, False)])
def test_without_protection_the_setup_opens_at_once(host, tm, active, menus):
    config.ParentalControl.setuppinactive.value = active
    config.ParentalControl.config_sections.context_menus.value = menus
    s = host.open(tm.AudioSelection)
    host.press("MENU")
    setup = host.top()
    assert isinstance(setup, Setup) and setup.setup == "AutoLanguage"
    assert host.events("screen.open")[-1].args == ("AutoLanguage",) and s.protectContextMenu is False
    host.press("EXIT")
    assert host.top() is s and not any(e.cls is PinInput for e in host.events("screen.open"))
    host.press("EXIT")


def test_an_accepted_pin_opens_the_setup_and_holds_for_the_screen(host, tm, protected):
    s = host.open(tm.AudioSelection)
    host.press("MENU")
    pin = host.top()
    assert isinstance(pin, PinInput)
    opened = host.events("screen.open")[-1]
    assert opened.with_callback and opened.kwargs == {
        "pinList": [1234, 4321], "triesEntry": protected.retries.servicepin,
        "title": "Please enter the correct pin code", "windowTitle": "Enter pin code"}
    host.answer(True, PinInput)
    assert isinstance(host.top(), Setup) and s.protectContextMenu is False
    host.press("EXIT")
    host.press("MENU")                                   # no second PIN on this screen
    assert isinstance(host.top(), Setup)
    host.press("EXIT")
    host.press("EXIT")
    host.open(tm.AudioSelection)                         # a new screen asks again
    host.press("MENU")
    assert isinstance(host.top(), PinInput)
    host.answer(None)
    host.press("EXIT")


def test_backing_out_changes_nothing(host, tm, protected):
    s = host.open(tm.AudioSelection)
    host.press("MENU")
    host.press("EXIT")                                   # the PIN entry's own cancel answers None
    assert host.top() is s and s.protectContextMenu is True
    host.press("MENU")
    assert isinstance(host.top(), PinInput)
    host.answer(None)
    host.press("EXIT")


def test_a_wrong_pin_shows_the_error_and_closes_the_screen(host, tm, protected):
    closed = []
    host.open_with_callback(closed.append, tm.AudioSelection)
    host.press("MENU")
    host.answer(False, PinInput)
    box = host.top()
    assert isinstance(box, MessageBox) and box.text == "The pin code you entered is wrong."
    assert box.type == MessageBox.TYPE_ERROR and box.timeout == -1
    host.answer(True, MessageBox)
    assert closed == [True] and host.top() is host.session.infobar


def test_the_pins_stay_out_of_the_module_log(host, tm, protected, capsys):
    def refusing(session, **kwargs):
        raise TypeError("cannot take %r" % (kwargs["pinList"],))
    tm.PinInput = refusing
    try:
        s = host.open(tm.AudioSelection)
        with host.expect_crash():                        # the host's own report of its dialog
            host.press("MENU")
    finally:
        tm.PinInput = PinInput
    out = capsys.readouterr().out
    assert "AudioSelection.openAutoLanguageSetup" in out and "TypeError" in out
    assert "1234" not in out and "4321" not in out and host.top() is s
    host.press("EXIT")
