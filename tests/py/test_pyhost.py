"""The host-class layer that every plug-in module is built on."""
import os
import sys
import types

import pytest

from buildtree import TESTMODS  # noqa: E402
sys.path.insert(0, TESTMODS)
import pyhost_probe as probe  # noqa: E402

from fresh import run_fresh  # noqa: E402


class BaseA:
    def hello(self):
        return "A"


class BaseB(dict):
    pass


def test_class_from_several_bases_with_methods():
    mod = types.ModuleType("Plugins.Probe.mod")
    cls = probe.make_class(mod, "KIVprobe", (BaseA, BaseB))
    assert mod.KIVprobe is cls and cls.__module__ == "Plugins.Probe.mod"
    assert cls.__mro__[1:3] == (BaseA, BaseB)
    obj = cls(first=7)
    assert obj.first == 7 and obj.hello() == "A" and isinstance(obj, dict)
    assert obj.defaults() == (1, "B") and obj.defaults(seconds=3, u="K") == (3, "K")
    # a list default is made once and stays the same object
    assert obj.rows() is obj.rows() is cls(None).rows()
    # private methods are seen under Python's mangled name
    assert hasattr(cls, "_KIVprobe__onClose") and not hasattr(cls, "__onClose")
    obj._KIVprobe__onClose()
    assert obj.closed is True
    # a second definition must say that it replaces the first
    assert obj.answer() == 2

    class Sub(cls):
        def hello(self):
            return "sub+" + super().hello()
    assert Sub().hello() == "sub+A" and Sub().first is None


def test_commands_quote_and_decode(tmp_path):
    name = str(tmp_path / "it's a $(file)")
    status, out, err, failure = probe.run("printf 'x\\377y' > %s; cat %s; echo oops >&2; exit 4"
                                          % (probe.quote(name), probe.quote(name)))
    assert (status, out, err, failure) == (4, "x\ufffdy", "oops\n", "")
    assert os.path.exists(name)


@pytest.mark.skipif(bool(os.environ.get("KIV_TEST_EMULATOR")),
                    reason="qemu-user runs a spawned child as a fork of its own, whose failed exec is no spawn error")
def test_a_line_that_cannot_start_says_why():
    # one argument longer than the kernel takes: not the same as a line that printed nothing
    status, out, err, failure = probe.run("true " + "x" * 200000)
    assert status == -1 and (out, err) == ("", "")
    assert "Argument list too long" in failure


@pytest.mark.parametrize("how", ["twice", "replace-unknown"])
def test_a_method_is_defined_once_unless_replaced(how):
    mod = types.ModuleType("Plugins.Probe.bad")
    with pytest.raises(RuntimeError, match="Bad.[xy]"):
        probe.define_badly(mod, how)


def test_handlers_log_where_plain_methods_raise(capsys):
    mod = types.ModuleType("Plugins.Probe.mod")
    cls = probe.make_class(mod, "KIVprobe", (BaseA,))
    with pytest.raises(RuntimeError, match="plain method failed"):
        cls().fails()
    assert cls(first=1).key() == 0            # a handler's own result goes back to the host
    assert cls().key() is None                # a failure is logged and the key counts as taken
    assert "pyhost_probe - KIVprobe.key: RuntimeError: handler failed" in capsys.readouterr().out


def test_a_log_line_is_written_whole_beside_another_threads(monkeypatch):
    """A write to the host's log may let another thread in (a write to a file gives up the
    interpreter lock). Here the first thread's first write waits until the second thread has
    written: a line written in two pieces would have the other's between them."""
    import threading
    from waits import BOUND, until

    class Log:
        def __init__(self):
            self.writes, self.second_wrote = [], threading.Event()

        def write(self, text):
            self.writes.append(text)
            if threading.current_thread().name == "second":
                self.second_wrote.set()
            else:
                self.second_wrote.wait(BOUND)
            return len(text)

        def flush(self):
            pass

    log = Log()
    monkeypatch.setattr(sys, "stdout", log)
    first = threading.Thread(target=probe.log, args=("first line",), name="first")
    second = threading.Thread(target=probe.log, args=("second line",), name="second")
    first.start()
    until(lambda: log.writes, "the first thread's write")
    second.start()
    first.join()
    second.join()
    assert "".join(log.writes).splitlines() == ["first line", "second line"]


def test_file_names_are_bytes_both_ways(tmp_path):
    raw = b"Fotografije \xe8\xe6 '$(x)'\n"      # Latin-1 on a FAT stick, a quote, a newline
    name = os.fsdecode(raw)
    assert probe.path_round_trip(name) == (raw, name)
    assert probe.path_round_trip(raw) == (raw, name)
    path = os.path.join(os.fsencode(str(tmp_path)), raw)
    with open(path, "wb") as f:
        f.write(b"ok")
    assert probe.read_file(os.fsdecode(path)) == b"ok"
    with pytest.raises(FileNotFoundError) as e:
        probe.read_file(os.fsdecode(path) + "-missing")
    assert e.value.errno == 2 and e.value.filename == os.fsdecode(path) + "-missing"


def test_box_paths_follow_kiv_root(host, monkeypatch):
    monkeypatch.setenv("KIV_ROOT", "/srv/box/")
    assert probe.box("/etc/enigma2/settings") == "/srv/box/etc/enigma2/settings"
    monkeypatch.delenv("KIV_ROOT")
    assert probe.box("/etc/enigma2/settings") == "/etc/enigma2/settings"


def test_worker_result_reaches_the_main_loop(host):
    import threading
    seen = []
    probe.post_from_thread("probe-worker", lambda v: seen.append((v, threading.current_thread().name)), 42)
    host.join_threads("probe-worker")
    host.run_until(lambda: seen)
    assert seen == [(42, threading.main_thread().name)]


def open_tracked(host):
    """A screen of its own, open and tracked by the probe (its posts are dropped once it closes)."""
    from Screens.Screen import Screen

    class Probe(Screen):
        skin = '<screen name="Probe" position="0,0" size="10,10"/>'

    screen = host.open(Probe)
    probe.track_screen(screen)
    return screen


def test_result_for_a_closed_screen_is_dropped(host):
    seen = []
    screen = open_tracked(host)
    probe.post_to_from_thread(screen, lambda: seen.append("open"))
    host.join_threads("probe")
    host.run_until(lambda: seen)
    screen.close()
    host.run_pending()
    probe.post_to_from_thread(screen, lambda: seen.append("closed"))
    host.join_threads("probe")
    host.advance(200)
    assert seen == ["open"]


def test_a_dropped_result_runs_what_undoes_its_work_on_the_main_loop(host):
    import threading
    seen = []
    screen = open_tracked(host)
    probe.post_to_or_dropped_from_thread(screen, lambda: seen.append("open"), lambda: seen.append("dropped"))
    host.join_threads("probe")
    host.run_until(lambda: seen)
    screen.close()
    host.run_pending()
    probe.post_to_or_dropped_from_thread(screen, lambda: seen.append("closed"),
                                         lambda: seen.append(threading.current_thread().name))
    host.join_threads("probe")
    host.run_until(lambda: len(seen) == 2)
    assert seen == ["open", threading.main_thread().name]


def _post_without_pump():
    import threading
    import hostsim
    import enigma
    assert not hasattr(enigma, "ePythonMessagePump")
    sys.path.insert(0, os.environ["PROBE_DIR"])
    import pyhost_probe
    host = hostsim.start()
    seen = []
    pyhost_probe.post_from_thread("w", lambda v: seen.append(threading.current_thread().name), 1)
    host.join_threads("w")
    host.run_until(lambda: seen, step_ms=50)
    assert seen == [threading.main_thread().name]


def test_fallback_timer_without_message_pump():
    run_fresh(_post_without_pump, {"KIV_SIM_NO_MSGPUMP": "1",
                                   "PROBE_DIR": os.path.dirname(probe.__file__)})


def _plain_thread_posts_every_10_ms():
    # A thread that is none of ours keeps handing work to the main loop while the loop runs: no
    # post may be lost and neither side may wait for the other.
    import threading
    import time
    import hostsim
    sys.path.insert(0, os.environ["PROBE_DIR"])
    import pyhost_probe
    host = hostsim.start()
    seen = []
    pyhost_probe.post(lambda: seen.append(0))          # first post from the main loop arms the wake-up
    host.run_until(lambda: seen, step_ms=50)

    def chatter():
        for i in range(1, 201):
            pyhost_probe.post(lambda i=i: seen.append(i))
            time.sleep(0.01)
    t = threading.Thread(target=chatter, name="chatter")
    t.start()
    host.run_until(lambda: len(seen) == 201, step_ms=50)
    t.join()
    assert seen == list(range(201))


def _run_with_or_without_pump(fn, pump):
    env = {"PROBE_DIR": os.path.dirname(probe.__file__)}
    if not pump:
        env["KIV_SIM_NO_MSGPUMP"] = "1"
    run_fresh(fn, env)


@pytest.mark.parametrize("pump", [True, False])
def test_posts_from_a_plain_thread_all_arrive(pump):
    _run_with_or_without_pump(_plain_thread_posts_every_10_ms, pump)


def _posted_from_a_post_waits_its_turn():
    # A slice that posts its next from the main loop: the next one runs in a turn of the loop of
    # its own, after what was queued before it, so the loop's other work goes between slices.
    import hostsim
    import hostsim.core as core
    sys.path.insert(0, os.environ["PROBE_DIR"])
    import pyhost_probe
    host = hostsim.start()
    turns, seen, real = [0], [], core.call_host

    def counted(fn, *args, where=None):
        turns[0] += 1
        return real(fn, *args, where=where)
    core.call_host = counted

    def first():
        seen.append(("first", turns[0]))
        pyhost_probe.post(lambda: seen.append(("next", turns[0])))
    pyhost_probe.post(first)
    pyhost_probe.post(lambda: seen.append(("queued before", turns[0])))
    host.run_until(lambda: len(seen) == 3, step_ms=50)
    names = [name for name, _ in seen]
    assert names == ["first", "queued before", "next"]
    assert seen[2][1] != seen[0][1], seen


@pytest.mark.parametrize("pump", [True, False])
def test_a_call_posted_by_a_posted_call_runs_in_a_turn_of_its_own(pump):
    _run_with_or_without_pump(_posted_from_a_post_waits_its_turn, pump)


# ---------------------------------------------------------------- a failed open inside a handler

def _opener_classes():
    from Components.Label import Label
    from Screens.Screen import Screen
    mod = types.ModuleType("Plugins.Probe.opener")
    opener = probe.make_opener(mod)

    class Broken(Screen):
        def __init__(self, session):
            raise ValueError("broken screen")

    class Message(Screen):
        skin = '<screen name="Message" size="10,10"><widget name="text" size="10,10"/></screen>'

        def __init__(self, session):
            Screen.__init__(self, session)
            self["text"] = Label("not installed")
    return opener, Broken, Message


@pytest.mark.parametrize("fails", ["constructor", "execute"])
@pytest.mark.parametrize("how", ["escaping", "caught", "timer", "posted"])
def test_a_failed_open_gives_the_screen_its_keys_back(host, capsys, how, fails):
    from Screens.Console import Console
    opener_cls, broken, message = _opener_classes()
    tried = []

    def target(session):
        tried.append(how)
        if fails == "constructor":
            return broken(session)
        # the host's container refuses the first line once the host has taken the keys
        return Console(session, "Run", ["ls /media/usb/caf\udce9"])
    opener = host.open(opener_cls, target)
    if how == "timer":
        opener.arm()
        host.advance(1)
    elif how == "posted":
        opener.openLater()
        host.run_until(lambda: tried)
    else:
        {"escaping": opener.openEscaping, "caught": opener.openCaught}[how]()
        host.run_pending()
    assert host.top() is opener and opener.execing and host.session.in_exec
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
    out = capsys.readouterr().out
    where = {"caught": "Opener.openCaught", "posted": "main loop post"}.get(how, "Opener.openEscaping")
    error = "ValueError: broken screen" if fails == "constructor" else "TypeError: cmd is not a string!"
    assert how == "caught" or "pyhost_probe - %s: %s" % (where, error) in out
    assert "%s: a screen did not open; Opener has its keys back" % where in out
    assert host.open(message).__class__ is message        # later opens work again
    host.answer(None)
    host.answer(None)


@pytest.mark.parametrize("mode", ["run", "record"])
def test_the_console_shows_whatever_bytes_its_tools_print(host, mode):
    # split between reads, not UTF-8, cut off at the end of a line: the host's own Console
    # would raise in its data callback
    console = probe.make_console(types.ModuleType("Plugins.Probe.console"))
    host.console_mode(mode)
    host.pipe_chunk(1)
    host.console.script("^printf", 0, "Čć".encode() + b"\xe9" + "ž".encode() + b"\xc3")
    done = []
    c = host.open(console, "Run", ["printf 'Čć\\351ž\\303'", "echo ok"], finishedCallback=lambda: done.append(1))
    host.run_until(lambda: done)
    assert type(c).__name__ == "Console" and c.skinName == "Console"
    assert c["text"].getText().startswith("Execution progress:\n\nČć\ufffdž\ufffd" + ("ok\n" if mode == "run" else "\n"))
    host.press("OK")


class Decoder:
    """The host's picture decoder as far as a name's life goes: its callback list, and
    startDecode's scripted answers (0 took the file, 1 refused it: busy with the last one)."""

    def __init__(self, *answers):
        self.answers, self.names, self.callbacks = list(answers), [], []
        self.PictureData = types.SimpleNamespace(get=lambda: self.callbacks)

    def startDecode(self, name):
        self.names.append(name)
        return self.answers.pop(0)


def test_a_picture_name_that_is_not_utf8_stays_valid_while_the_decoder_may_read_it(tmp_path):
    import gc
    names = [b"a-caf\xe9.jpg", b"b-caf\xe9.jpg", b"c-caf\xe9.jpg"]
    for n in names:
        with open(os.fsencode(tmp_path) + b"/" + n, "wb") as f:
            f.write(n)

    def held():
        return sorted(n for n in names if any(
            os.readlink(b"/proc/self/fd/" + fd.encode()).endswith(n) for fd in os.listdir("/proc/self/fd")
            if os.path.islink("/proc/self/fd/" + fd)))
    decoder = Decoder(0, 1, 0)
    for n in names:
        probe.start_decode(decoder, os.fsdecode(os.fsencode(tmp_path) + b"/" + n))
        if n == names[0]:
            with open(decoder.names[0], "rb") as f:       # a name the host takes, for the same file
                assert f.read() == n
        # a file the decoder refused is not kept; the one it took stays open until it took another
        assert held() == {names[0]: [names[0]], names[1]: [names[0]], names[2]: [names[2]]}[n]
    assert all(name.startswith("/proc/self/fd/") for name in decoder.names)
    status, listing, _, _ = probe.run("ls -l /proc/$$/fd/")
    assert status == 0 and "c-caf" not in listing             # no tool of ours keeps it open
    del decoder
    gc.collect()
    assert held() == []                                     # gone with the decoder
    utf8, plain = str(tmp_path / "d.jpg"), Decoder(0)
    probe.start_decode(plain, utf8)
    assert plain.names == [utf8] and plain.callbacks == []


def test_a_fifo_named_like_a_picture_never_reaches_the_hosts_readers(tmp_path, monkeypatch):
    # the host's loaders and its decoder open a file on the main loop: a FIFO would hold it there
    from fifos import watched_fifo
    loaded = []
    monkeypatch.setattr(probe, "LoadPixmap", lambda **kw: loaded.append(kw["path"]), raising=False)
    for name in ["fifo.png", "fifo-\udce9.png"]:
        path = str(tmp_path / name)
        with watched_fifo(path) as fifo:
            decoder = Decoder(1)
            probe.start_decode(decoder, path)
            assert decoder.names == [""]                    # no name: the host reads nothing
            assert probe.load_picture(path) is None
            assert not fifo.opened()
    missing = str(tmp_path / "missing.png")                 # the host's own answer, by its name
    probe.load_picture(missing)
    assert loaded == [missing]


def test_code_that_catches_a_failed_open_restores_before_it_opens_a_message(host, capsys):
    opener_cls, broken, message = _opener_classes()
    opener = host.open(opener_cls, broken)
    opener.openOrSay(message)
    host.run_pending()
    assert isinstance(host.top(), message) and host.stack()[-2] is opener
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
    assert "Opener.openOrSay: a screen did not open; Opener has its keys back" in capsys.readouterr().out
    host.answer(None)
    assert host.top() is opener and opener.execing
    host.answer(None)


def test_a_handler_ending_on_a_worker_leaves_an_open_on_the_main_loop_alone(host, capsys):
    # a screen's handler run as a thread's target ends while the main loop is inside an open
    # (keys taken, the new screen not yet made): that open is no failed one
    import threading
    from Screens.Screen import Screen
    opener_cls, _, _ = _opener_classes()
    started, release = threading.Event(), threading.Event()

    def hook():
        started.set()
        release.wait()
    opener = host.open(opener_cls, None)
    opener.hook = hook
    worker = threading.Thread(target=opener.callHook, name="hooked")
    worker.start()
    assert started.wait(120)

    class Slow(Screen):
        skin = '<screen name="Slow" size="10,10"/>'

        def __init__(self, session):
            Screen.__init__(self, session)
            release.set()
            worker.join(120)                  # the worker's handler ends inside this open
            assert not worker.is_alive()
    slow = host.open(Slow)
    assert host.top() is slow and host.stack()[-2] is opener
    assert "keys back" not in capsys.readouterr().out
    host.answer(None)
    assert host.top() is opener and opener.execing
    host.answer(None)
