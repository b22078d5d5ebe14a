"""Screen stack, hook order, close rules and hosted dialogs."""
import pytest

from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.InfoBar import InfoBar
from Screens.Screen import Screen

HOOKS = ("onLayoutFinish", "onExecBegin", "onFirstExecBegin", "onShow", "onShown", "onExecEnd",
         "onHide", "onClose")


class Probe(Screen):
    skin = """<screen name="Probe" position="center,center" size="400,200" title="Probe title">
        <widget name="label" position="10,10" size="380,40"/></screen>"""

    def __init__(self, session, log, close_in_init=None, fail=False):
        Screen.__init__(self, session)
        self.log = log
        self["label"] = Label("x")
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": lambda: log.append("ok")}, -1)
        for h in HOOKS:
            getattr(self, h).append(lambda h=h: log.append(h))
        if fail:
            raise ValueError("broken constructor")
        if close_in_init is not None:
            self.close(close_in_init)


def test_hook_order_through_open_cover_uncover_close(host):
    log = []
    a = host.open(Probe, log)
    # onShown runs in execBegin, before show() and onShow
    assert log == ["onLayoutFinish", "onExecBegin", "onFirstExecBegin", "onShown", "onShow"]
    assert host.top() is a and a.execing and a.shown and a.instance.isVisible()
    assert (a.isTmp, a.callback) == (True, None)
    del log[:]
    blog = []
    b = host.open(Probe, blog)
    assert log == ["onExecEnd", "onHide"]               # covered: hidden
    assert not a.instance.isVisible()
    del log[:]
    host.press("OK")
    assert blog == ["onLayoutFinish", "onExecBegin", "onFirstExecBegin", "onShown", "onShow", "ok"]
    assert log == []                                    # only the top screen's map was bound
    b.close()
    host.run_pending()
    assert log == ["onExecBegin", "onShown", "onShow"]  # uncovered: shown again, no first exec
    assert a.instance.isVisible()
    del log[:]
    results = []
    clog = []
    cb = lambda *r: results.append(r)
    c = host.open_with_callback(cb, Probe, clog)
    c.close(1, "two")
    assert clog[-2:] == ["onExecEnd", "onHide"] and "onClose" not in clog   # onClose a round later
    assert (c.returnValue, c.callback, c.isTmp) == ((1, "two"), cb, True)
    host.run_pending()
    assert clog[-3:] == ["onExecEnd", "onHide", "onClose"]
    assert results == [(1, "two")]
    assert [e.retval for e in host.events("screen.callback")] == [(1, "two")]
    host.answer(None, Probe)
    assert host.stack() == [host.session.infobar]
    assert isinstance(host.session.infobar, InfoBar)


@pytest.mark.parametrize("use,error", [
    (lambda s, label: s["label"], KeyError),
    (lambda s, label: s.log, AttributeError),
    (lambda s, label: s.close(), AttributeError),           # closing a closed screen
    (lambda s, label: s.execing, AttributeError),
    (lambda s, label: label.instance, AttributeError),      # its widgets are destroyed
    (lambda s, label: label.setText("late"), AttributeError),
])
def test_closed_screen_and_its_widgets_are_cleared(host, use, error):
    s = host.open(Probe, [])
    label = s["label"]
    host.answer(None, Probe)
    with pytest.raises(error):
        use(s, label)


def test_close_in_constructor_closes_right_after_opening(host):
    results = []
    s = host.open_with_callback(results.append, Probe, [], close_in_init="early")
    assert results == ["early"]
    assert host.stack() == [host.session.infobar]
    assert [e.kind for e in host.events("screen")] == ["screen.open", "screen.layout",
                                                        "screen.close", "screen.callback"]
    assert host.events("screen.layout")[0].screen is s


def test_a_failed_open_leaves_the_screen_below_pushed_and_without_keys(host):
    """StartEnigma.py, Session.open: pushCurrent (the screen below exec-ends, its maps unbind)
    comes before the new screen is made, and nothing undoes it when making it fails; only
    popCurrent gives the screen below its exec back."""
    log = []
    a = host.open(Probe, log)
    del log[:]
    with pytest.raises(ValueError):
        host.session.open(Probe, [], fail=True)
    assert host.top() is a and not a.execing and not host.session.in_exec
    assert host.session.dialog_stack[-1][0] is a
    assert log == ["onExecEnd", "onHide"]
    with pytest.raises(RuntimeError, match="modal open"):
        host.session.open(Probe, [])
    assert host.press("OK") is None and "ok" not in log
    assert [e.kind for e in host.take_errors()] == ["failed-open", "frozen"]
    host.session.popCurrent()
    host.press("OK")
    assert host.top() is a and a.execing and log[-1] == "ok"
    assert host.take_errors() == []
    host.answer(None)


def test_close_rules(host):
    a = host.open(Probe, [])
    b = host.open(Probe, [])
    with pytest.raises(AssertionError):
        host.session.close(a)
    b.close()
    with pytest.raises(RuntimeError, match="modal open"):
        host.session.open(Probe, [])       # a close is under way
    b.close()                              # not executing any more: kept pending, no effect
    host.run_pending()
    assert host.top() is a
    a.close()
    host.session.close(a)                  # session left exec: warning only
    assert host.take_warnings() == ["close after exec!"]
    host.run_pending()


def test_pending_close_of_a_covered_screen_takes_effect_when_uncovered(host):
    results = []
    a = host.open_with_callback(results.append, Probe, [])
    b = host.open(Probe, [])
    a.close("from below")
    host.run_pending()
    assert host.top() is b and results == []
    host.answer(None)
    assert host.top() is host.session.infobar and results == ["from below"]


def test_scripted_answer_after_the_openers_code(host):
    order = []

    class Opener(Probe):
        def ask(self):
            self.session.openWithCallback(lambda v: order.append(("answer", v)), Probe, [])
            order.append("after open")
    o = host.open(Opener, [])
    host.script(Probe, 42)
    o.ask()
    host.run_pending()
    assert order == ["after open", ("answer", 42)]
    assert host.top() is o
    o.close()
    host.run_pending()


def test_show_hide_rules(host):
    log = []
    s = host.open(Probe, log)
    del log[:]
    s.show()                               # already shown once: nothing
    s.hide()
    s.hide()
    s.shown = True                         # a screen may write shown itself
    s.hide()
    s.show()
    assert log == ["onHide", "onHide", "onShow"]
    host.answer(None)


def test_title_from_skin_unless_set_before(host):
    class Titled(Probe):
        def __init__(self, session, log, title=None):
            Probe.__init__(self, session, log)
            if title:
                self.setTitle(title)
    a = host.open(Titled, [])
    assert a.getTitle() == "Probe title" and a.instance.getTitle() == "Probe title"
    a.setTitle("later")
    assert a["Title"].text == "later" and a.instance.getTitle() == "later"
    b = host.open(Titled, [], title="mine")
    assert b.getTitle() == "mine"
    host.answer(None)
    host.answer(None)


@pytest.mark.parametrize("title", [None, b"Probe", 5, 2.5])
def test_a_title_that_is_no_text_is_refused(host, title):
    """Both host families' windows take a str only: once the window exists setTitle raises (a
    crash in a handler), before it the title is lost. The stand-in's window refuses it when it
    is laid out too (the open fails), and a message box's title the same way (None there is the
    box's own title)."""
    class Titled(Probe):
        def __init__(self, session, log):
            Probe.__init__(self, session, log)
            self.setTitle(title)
    with pytest.raises(TypeError):
        host.session.open(Titled, [])
    assert [e.kind for e in host.take_errors()] == ["error", "failed-open"]
    host.session.popCurrent()
    s = host.open(Probe, [])
    for call in (s.setTitle, lambda t: setattr(s, "title", t)):
        with pytest.raises(TypeError):
            call(title)
        assert s.getTitle() == s.instance.getTitle() == "Probe title"
    assert [e.kind for e in host.take_errors()] == ["error", "error"]
    host.answer(None)
    from Screens.MessageBox import MessageBox
    if title is None:
        box = host.open(MessageBox, "text", MessageBox.TYPE_ERROR, title=title)
        assert box.getTitle() == "Error"
        host.answer(None)
    else:
        with pytest.raises(TypeError):
            host.session.open(MessageBox, "text", MessageBox.TYPE_ERROR, title=title)
        assert [e.kind for e in host.take_errors()] == ["error", "failed-open"]
        host.session.popCurrent()


def test_hosted_dialog(host):
    class Owner(Probe):
        def __init__(self, session, log):
            Probe.__init__(self, session, log)
            self.dlg = session.instantiateDialog(Probe, [])
    o = host.open(Owner, [])
    dlg = o.dlg
    assert host.dialogs(o) == [dlg] and dlg not in host.stack()
    assert not dlg.instance.isVisible() and dlg.shown and not dlg.execing
    assert dlg.log == ["onLayoutFinish"]
    host.press("OK")
    assert dlg.log == ["onLayoutFinish"]   # its map is not begun by the host
    dlg["actions"].prio = -2                # before the owner's map
    dlg["actions"].execBegin()
    host.press("OK")
    assert dlg.log[-1] == "ok"
    dlg.show()
    assert dlg.instance.isVisible() and dlg.log[-1] == "onShow"
    dlg.close()                            # never executes: only a pending close
    host.answer(None, Owner)
    assert host.dialogs() == [dlg]         # outlives its owner
    dlg["actions"].execEnd()               # the owner ends the maps it began before deleting
    host.session.deleteDialog(dlg)
    with pytest.raises(AttributeError):
        dlg.log
    assert host.dialogs() == []
    assert [e.kind for e in host.events() if e.kind == "dialog.delete"] == ["dialog.delete"]
    with pytest.raises(AttributeError):
        host.session.deleteDialog(dlg)     # a second delete fails


def test_pending_close_never_taken_is_reported_at_teardown(host):
    dlg = host.session.instantiateDialog(Probe, [])
    dlg.close()
    errors, warnings = host.teardown_problems()
    assert errors == [] and len(warnings) == 1 and "pending close" in warnings[0]
    host.session.deleteDialog(dlg)


def test_subclass_that_never_runs_screen_init(host):
    class Bare(Screen):
        skin = """<screen name="Bare" size="100,100"/>"""

        def __init__(self, session):
            self.onLayoutFinish.append(lambda: None)
    s = host.open(Bare)
    assert "Title" in s and s.session is host.session and s.execing
    assert repr(s).endswith(".Bare'>") and bool(s)
    host.answer(None)


def test_a_deleted_dialog_whose_map_is_still_begun_keeps_taking_keys(host):
    dlg = host.session.instantiateDialog(Probe, [])
    dlg["actions"].execBegin()
    dlg["actions"].prio = -5
    host.session.deleteDialog(dlg)           # ActionMap.destroy does nothing on the host
    host.press("OK")                         # the handler still runs: its closure kept the log
    with host.expect_crash():
        dlg2 = host.session.instantiateDialog(Probe, [])
        dlg2["actions"].actions["ok"] = lambda: dlg2.log.append("ok")
        dlg2["actions"].prio = -6
        dlg2["actions"].execBegin()
        host.session.deleteDialog(dlg2)
        host.press("OK")                     # a cleared dialog: AttributeError, a crash
