"""Main loop, virtual clock, timers, message pump and the thread check."""
import threading

import pytest

import enigma
import hostsim
from hostsim import core
from fresh import run_fresh


def timer(log, name, ms, single=False):
    t = enigma.eTimer()
    t.callback.append(lambda: log.append((name, core.LOOP.now)))
    t.start(ms, single)
    return t


def test_order_at_one_instant_and_across_instants(host):
    log = []
    t0 = host.now
    keep = [timer(log, "b20", 20, True), timer(log, "a10", 10, True), timer(log, "c10", 10, True)]
    core.LOOP.post(lambda: log.append(("post", core.LOOP.now)))
    zero = enigma.eTimer()
    zero.callback.append(lambda: log.append(("zero", core.LOOP.now)))
    zero.start(0, True)
    core.LOOP.post(lambda: log.append(("post2", core.LOOP.now)))
    host.advance(25)
    assert [(n, t - t0) for n, t in log] == [
        ("post", 0), ("post2", 0), ("zero", 0), ("a10", 10), ("c10", 10), ("b20", 20)]
    assert host.now == t0 + 25
    assert keep


def test_repeating_timer_has_no_drift_and_may_stop_itself(host):
    fired = []
    t = enigma.eTimer()

    def tick():
        fired.append(host.now)
        if len(fired) == 3:
            t.stop()
    t.callback.append(tick)
    t0 = host.now
    t.start(100)
    assert t.isActive()
    host.advance(1000)
    assert [x - t0 for x in fired] == [100, 200, 300]
    assert not t.isActive()


def test_single_shot_is_inactive_in_its_callback_and_restart_rearms(host):
    seen = []
    t = enigma.eTimer()
    t.callback.append(lambda: seen.append(t.isActive()))
    t.start(50, True)
    host.advance(30)
    t.start(50, True)            # restart: due 50 ms from now
    host.advance(49)
    assert seen == []
    host.advance(1)
    assert seen == [False]
    t.startLongTimer(2)
    host.advance(1999)
    assert seen == [False]
    host.advance(1)
    assert seen == [False, False]


def test_dropped_timer_never_fires(host):
    fired = []
    t = enigma.eTimer()
    t.callback.append(lambda: fired.append("dropped"))
    t.start(10, True)
    del t
    kept = enigma.eTimer()
    kept.timeout.get().append(lambda: fired.append("kept"))
    kept.start(10)
    host.advance(10)
    assert fired == ["kept"]


@pytest.mark.parametrize("call,error", [
    (lambda t: t.timeout.connect(lambda: None), AttributeError),   # no connect on this host
    (lambda t: t.timeout.append(lambda: None), AttributeError),    # the signal is no list
    (lambda t: t.start(1.5), TypeError),                           # integers only
    (lambda t: t.start(100.0, True), TypeError),
    (lambda t: t.start(100, singleShot=True), TypeError),          # no keywords
    (lambda t: t.start(msec=100), TypeError),
    (lambda t: t.start(), TypeError),
    (lambda t: t.startLongTimer(0.5), TypeError),
])
def test_timer_call_shapes(call, error):
    t = enigma.eTimer()
    assert t.timeout.get() is t.callback and type(t.callback) is list
    with pytest.raises(error):
        call(t)
    assert not t.isActive()


@pytest.mark.parametrize("fire", ["timer", "pump", "post"])
def test_an_error_escaping_a_callback_is_a_crash(host, fire):
    ran = []

    def boom():
        raise ValueError("callback broke")
    if fire == "timer":
        t = enigma.eTimer()
        t.callback.extend([lambda: boom(), lambda: ran.append(1)])
        go = lambda: (t.start(5, True), host.advance(5))
    elif fire == "pump":
        pump = enigma.ePythonMessagePump()
        pump.recv_msg.get().extend([lambda v: boom(), lambda v: ran.append(v)])
        go = lambda: (pump.send(7), host.run_pending())
    else:
        go = lambda: (core.LOOP.post(boom), host.run_pending())
    with pytest.raises(hostsim.HostCrash, match="ValueError: callback broke"):
        go()
    host.take_errors()
    with host.expect_crash() as crashes:
        go()
    assert "callback broke" in crashes[0] and "ValueError" in crashes[0].traceback
    assert ran == ([] if fire == "post" else [1 if fire == "timer" else 7])


def test_zero_ms_repeating_timer_is_a_loop_storm(host):
    t = enigma.eTimer()
    t.callback.append(lambda: None)
    t.start(0)
    with pytest.raises(hostsim.LoopStorm):
        host.run_pending()
    t.stop()


def test_message_pump_delivers_worker_sends_on_the_main_loop(host):
    pump = enigma.ePythonMessagePump()
    got = []
    assert not isinstance(pump.recv_msg, list) and not hasattr(pump.recv_msg, "connect")
    with pytest.raises(TypeError):
        pump.send(1.0)
    pump.recv_msg.get().append(lambda v: got.append((v, threading.current_thread() is threading.main_thread())))
    w = threading.Thread(target=lambda: [pump.send(i) for i in (3, 4)], name="sender")
    w.start()
    w.join()
    assert got == []
    host.run_until(lambda: len(got) == 2)
    assert got == [(3, True), (4, True)]
    assert host.take_warnings() == []


@pytest.mark.parametrize("call", ["timer", "label"])
def test_host_calls_from_a_worker_warn_but_go_through(host, call):
    from Components.Label import Label
    label = Label("a")
    box = {}

    def work():
        if call == "timer":
            box["t"] = enigma.eTimer()
        else:
            label.setText("b")
    w = threading.Thread(target=work, name="worker-x")
    w.start()
    host.join_threads("worker-x")
    (warning,) = host.take_warnings()
    assert warning.startswith("host call from thread worker-x: ")
    assert call != "label" or label.getText() == "b"


def _pump_is_hidden():
    import enigma
    assert not hasattr(enigma, "ePythonMessagePump")


def _desktop_from_environment():
    import os
    from enigma import getDesktop
    w, h = (int(x) for x in os.environ["KIV_DESKTOP"].split("x"))
    s = getDesktop(0).size()
    assert (s.width(), s.height()) == (w, h)
    assert (getDesktop(1).size().width(), getDesktop(1).size().height()) == (400, 240)


@pytest.mark.parametrize("fn,env", [
    (_pump_is_hidden, {"KIV_SIM_NO_MSGPUMP": "1"}),
    (_desktop_from_environment, {"KIV_DESKTOP": "1280x720"}),
])
def test_environment_read_at_import(fn, env):
    run_fresh(fn, env)


def test_geometry_values_take_integers_only():
    assert enigma.eSize(3, 4) == enigma.eSize(3, 4) and enigma.eSize(0, 4).isEmpty()
    assert (enigma.ePoint(1, 2).x(), enigma.ePoint(1, 2).y()) == (1, 2)
    for bad in [lambda: enigma.ePoint(1.5, 2), lambda: enigma.eSize(10, 2.0)]:
        with pytest.raises(TypeError):
            bad()


def test_reset_cancels_timers_and_posted_calls(host):
    ran = []
    t = enigma.eTimer()
    t.callback.append(lambda: ran.append("timer"))
    t.start(10)
    core.LOOP.post(lambda: ran.append("post"))
    host.reset()
    assert not t.isActive()
    host.advance(100)
    assert ran == []
    t.start(10, True)                  # a kept timer can be armed again
    host.advance(10)
    assert ran == ["timer"]
