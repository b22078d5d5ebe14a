"""The message dialogs' count-down, one contract for both: from five seconds on, the seconds left
show and count down each second, and the dialog hides at its duration; a shorter duration hides
without a count, and a negative one leaves the dialog up."""
import importlib

import pytest

DIALOGS = [
    # (module of the dialog class KIVMessage, start's arguments after the texts, the count's text)
    ("Plugins.SystemPlugins.FileManagerKIV.KIVMessage", ("information",), "({})"),
    # the player's dialog writes the seconds left as a decimal
    ("Tools.KIVplayer.kivplayer", ("information", False, False, False, False, 0), "({}.0)"),
]


@pytest.mark.parametrize("module,rest,text", DIALOGS, ids=["file manager", "player"])
@pytest.mark.parametrize("duration,countdown,hides_at", [
    (-1, None, None),
    (0, None, 0),
    (4999, None, 4999),
    (5000, [4, 3, 2, 1, 0], 5000),
    (7000, [6, 5, 4, 3, 2, 1, 0], 7000),
])
def test_duration_close_timer_and_countdown(host, module, rest, text, duration, countdown, hides_at):
    dlg = host.session.instantiateDialog(importlib.import_module(module).KIVMessage)
    try:
        dlg.start(duration, "Title", "Text", *rest)
        assert dlg.timer.isActive() == (duration >= 0)
        host.run_pending()
        label = dlg["timer"]
        if hides_at == 0:
            assert dlg.Shown is False and not dlg.instance.isVisible()
            return
        assert dlg.Shown is True and dlg.instance.isVisible()
        if countdown is None:
            assert not label.visible
        else:
            assert label.visible
            seen = [label.getText()]
            for _ in countdown[1:]:
                host.advance(1000)
                seen.append(label.getText())
            assert seen == [text.format(n) for n in countdown]
            assert not dlg.timer1.isActive()
        if hides_at is None:
            host.advance(600000)
            assert dlg.Shown is True
            assert not dlg.timer.isActive()
            return
        elapsed = 1000 * (len(countdown) - 1) if countdown else 0
        host.advance(hides_at - elapsed - 1)
        assert dlg.Shown is True
        host.advance(1)
        assert dlg.Shown is False
    finally:
        host.session.deleteDialog(dlg)
