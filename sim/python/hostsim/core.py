"""Process-wide state of the stand-in host: the main loop on a virtual clock, the event log,
errors and warnings, the thread check and the translator.

Nothing here imports a host module, so every host module can import this one.
"""
import collections
import heapq
import itertools
import os
import sys
import threading
import time
import traceback
import weakref


class LoopStorm(RuntimeError):
    """Work keeps arriving at one virtual instant (for example a repeating 0 ms timer)."""


MAX_ROUNDS = 10000
# How long run_until and join_threads wait for a real event (a child, a worker): only a hang
# reaches it, a loaded machine gets there long before.
WAIT_BOUND = 120.0


# ---------------------------------------------------------------- event log, errors, warnings

class Event:
    """One record of the event log: a kind and named fields (also readable as ev["field"])."""

    __slots__ = ("kind", "fields")

    def __init__(self, kind, fields):
        self.kind = kind
        self.fields = fields

    def __getattr__(self, name):
        try:
            return self.fields[name]
        except KeyError:
            raise AttributeError(f"event {self.kind!r} has no field {name!r}") from None

    def __getitem__(self, name):
        return self.fields[name]

    def get(self, name, default=None):
        return self.fields.get(name, default)

    def __repr__(self):
        inner = ", ".join(f"{k}={v!r}" for k, v in self.fields.items())
        return f"<{self.kind} {inner}>"


class Problem(str):
    """An error or warning: its text, with the traceback (if any) and kind attached."""

    def __new__(cls, text, tb="", kind="error"):
        p = super().__new__(cls, text)
        p.traceback = tb
        p.kind = kind
        return p

    @property
    def text(self):
        return str(self)


# The event log keeps the newest entries only: a screen left open in the simulator records
# for hours (a spinner, a marquee), and no test looks that far back.
EVENT_LIMIT = 20000


class Records:
    def __init__(self):
        self.lock = threading.Lock()
        self.events = []
        self.errors = []
        self.warnings = []
        self.dropped = 0            # oldest events let go to keep the log within EVENT_LIMIT

    def clear(self):
        with self.lock:
            self.events.clear()
            self.errors.clear()
            self.warnings.clear()
            self.dropped = 0

    def add_event(self, event):
        """Appends under the lock (the caller holds it); drops the oldest tenth at the limit."""
        self.events.append(event)
        if len(self.events) > EVENT_LIMIT:
            cut = len(self.events) - EVENT_LIMIT + EVENT_LIMIT // 10
            del self.events[:cut]
            self.dropped += cut


RECORDS = Records()


def record(kind, **fields):
    with RECORDS.lock:
        RECORDS.add_event(Event(kind, fields))


def events(kind=None):
    """The event log; `kind` selects one kind ("pixmap.load") or a family ("screen")."""
    with RECORDS.lock:
        evs = list(RECORDS.events)
    if kind is None:
        return evs
    return [e for e in evs if e.kind == kind or e.kind.startswith(kind + ".")]


def warn(text):
    p = Problem(text, "", "warning")
    with RECORDS.lock:
        RECORDS.warnings.append(p)
        RECORDS.add_event(Event("warning", {"text": p, "traceback": ""}))
    print("[hostsim] WARNING:", text, file=sys.stderr)
    return p


def error(text, tb="", kind="error"):
    p = Problem(text, tb, kind)
    with RECORDS.lock:
        RECORDS.errors.append(p)
        RECORDS.add_event(Event("error", {"text": p, "traceback": tb, "fatal": kind == "fatal"}))
    return p


def report_exception(where, kind="error"):
    """Records the exception being handled, printing the traceback as a receiver's log would."""
    etype, value, tb = sys.exc_info()
    text = "".join(traceback.format_exception(etype, value, tb))
    sys.stderr.write(f"[hostsim] exception in {where}:\n{text}")
    return error(f"{where}: {etype.__name__}: {value}", text, kind)


class HostCrash(Exception):
    """An exception escaped from product code into the host's main loop (a key handler, timer,
    pump or signal callback, a hook): on a receiver that ends the UI with a crash screen."""


# Depth of `expect_crash` blocks; crashes inside one are recorded and taken by the block.
EXPECTING = {"depth": 0}


def crash(where):
    """The exception being handled escaped into the host: recorded as a crash, and raised to
    the test as HostCrash unless the test declared that it expects one."""
    etype, value, tb = sys.exc_info()
    text = "".join(traceback.format_exception(etype, value, tb))
    sys.stderr.write(f"[hostsim] exception in {where} (a crash screen on a receiver):\n{text}")
    if getattr(value, "_hs_recorded", False):
        p = None                      # already recorded where it arose (a failed open)
    else:
        p = error(f"{where}: {etype.__name__}: {value}", text, "crash")
    if EXPECTING["depth"] == 0:
        raise HostCrash(f"the receiver's UI would crash: {etype.__name__}: {value} escaped "
                        f"from {where} (use host.expect_crash() if the test means it)") from value
    return p


def encodable(text):
    """Whether a str can be encoded as UTF-8: the receiver's widgets take their texts so, and a
    lone surrogate cannot be."""
    if text.isascii():
        return True
    try:
        text.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return True


def refuse_text(where, text):
    """A string argument of a native call that cannot be encoded: the host's binding refuses it
    with TypeError. Recorded as an error too, so that a caller which catches it still fails the
    test."""
    message = f"in method '{where}', argument 2 of type 'std::string const &' ({text!r} is no UTF-8)"
    error(f"{where}: TypeError: {message}", "", "error")
    raise TypeError(message)


def check_string(where, value):
    """A string argument of a native call (a `std::string const &`): the host's binding takes a
    str that is UTF-8 and refuses anything else (None, bytes, a number, a lone surrogate) with
    TypeError, recorded as refuse_text records it."""
    if not isinstance(value, str):
        message = (f"in method '{where}', argument 2 of type 'std::string const &' "
                   f"(a {type(value).__name__} is no string: {value!r})")
        error(f"{where}: TypeError: {message}", "", "error")
        raise TypeError(message)
    if not encodable(value):
        refuse_text(where, value)
    return value


# The host family the stand-in plays until the next reset: "oe-a" (the receiver's, the default)
# or "common". AVSwitch and the text widgets differ between them.
FAMILIES = ("oe-a", "common")
FAMILY = {"name": "oe-a"}


def family():
    return FAMILY["name"]


def label_text(text):
    """What a text widget of the host's (Components.VariableText: a Label, an input field, a text
    renderer of a source) hands to its eLabel, on the family played.

    The common family hands it on: eLabel.setText refuses a lone surrogate (refuse_text). The
    receiver's family first guesses a character set for a text whose surrogate escapes give bytes
    that are no UTF-8 (chardet over the whole text, "ascii" where it names none) and decodes the
    bytes with it, in the widget's own setText (so in the constructor of a screen that makes the
    widget): UnicodeDecodeError where the guess does not decode them, UnicodeEncodeError where a
    surrogate stands for no byte. Which texts it guesses so that they decode depends on the whole
    text and on the library's version, and a guess that decodes shows another name than the
    panes show: the stand-in plays every such guess as "ascii", so a name that reaches a label
    fails on the receiver's family as on the common one. Recorded as an error too, so that a
    caller which catches it still fails the test."""
    if FAMILY["name"] != "oe-a" or not isinstance(text, str) or encodable(text):
        return text
    try:
        raw = text.encode("utf-8", "surrogateescape")
        try:
            return raw.decode("utf-8")             # escapes of UTF-8 bytes: the guess is UTF-8
        except UnicodeDecodeError as e:
            raise UnicodeDecodeError("ascii", raw, e.start, e.end, "ordinal not in range(128)") from None
    except (UnicodeEncodeError, UnicodeDecodeError) as e:
        error(f"VariableText.setText: {type(e).__name__}: {e}", "", "error")
        raise


def play_family(name):
    if name not in FAMILIES:
        raise ValueError("the host family is one of %s" % ", ".join(FAMILIES))
    FAMILY["name"] = name


def unpaintable_row(where, text):
    """A list row that cannot be encoded as UTF-8: the receiver's list builds a C++ string from a
    failed conversion and aborts the UI. A crash, as one that escapes into the host."""
    try:
        raise UnicodeEncodeError("utf-8", text, 0, len(text), "a list row that is no UTF-8 ends the UI")
    except UnicodeEncodeError:
        crash(where)


def failed_open(exc, where):
    """A screen's constructor or skin failed inside Session.open: recorded as an error of kind
    "failed-open"; the exception goes on to the caller of open, and the session is left as the
    host leaves it (hostsim.session)."""
    text = traceback.format_exc()
    sys.stderr.write(text)
    p = error(f"{where}: {type(exc).__name__}: {exc}", text, "failed-open")
    try:
        exc._hs_recorded = True
    except AttributeError:
        pass
    return p


def call_host(fn, *args, where=None):
    """Calls product code the way the host does; an escaping exception is a crash.
    Returns (ok, result)."""
    try:
        return True, fn(*args)
    except HostCrash:
        raise
    except Exception:
        crash(where or _name_of(fn))
        return False, None


def _name_of(fn):
    name = getattr(fn, "__qualname__", None) or getattr(fn, "__name__", None)
    return name or repr(fn)


def take_errors():
    with RECORDS.lock:
        out = list(RECORDS.errors)
        RECORDS.errors.clear()
    return out


def take_warnings():
    with RECORDS.lock:
        out = list(RECORDS.warnings)
        RECORDS.warnings.clear()
    return out


# ---------------------------------------------------------------- reset

RESETS = []


def on_reset(fn):
    """Registers `fn()` to run at every reset of the host: each stand-in module and package
    stand-in puts its own state back to its defaults (objects stay in place)."""
    if fn not in RESETS:
        RESETS.append(fn)
    return fn


def run_resets():
    for fn in list(RESETS):
        fn()


on_reset(lambda: play_family("oe-a"))


# ---------------------------------------------------------------- threads

MAIN = {"thread": threading.main_thread()}


def on_main_thread():
    return threading.current_thread() is MAIN["thread"]


def check_thread(call):
    """Host entry points call this: work from a worker thread still happens, as on a receiver,
    but leaves a warning."""
    if not on_main_thread():
        warn(f"host call from thread {threading.current_thread().name}: {call}")


# ---------------------------------------------------------------- translation

TRANSLATION = {"mode": "identity", "words": {}}
# Every text asked for in translation since the reset, as translated: the fixed texts of the
# screens (captions, labels), told apart from what they show of the box or the user's files.
TRANSLATED = set()


@on_reset
def _reset_translation():
    TRANSLATION["mode"] = "identity"
    TRANSLATION["words"] = {}
    TRANSLATED.clear()


def translate(text):
    if TRANSLATION["mode"] == "mark" and isinstance(text, str) and text:
        text = "\u00ab" + text + "\u00bb"
    elif TRANSLATION["mode"] == "words" and isinstance(text, str):
        text = TRANSLATION["words"].get(text, text)
    if isinstance(text, str) and text:
        TRANSLATED.add(text)
    return text


# ---------------------------------------------------------------- KIV_ROOT

def kiv_root():
    return os.environ.get("KIV_ROOT", "").rstrip("/")


def map_path(box_path):
    """A box-absolute path on this machine: KIV_ROOT + path, the rule of the product's
    kiv::paths::box (a path that is not absolute stays as it is). One difference: /dev/null
    and /dev/zero stay as they are, because the stand-in hands them to real tools; the product
    maps every absolute path."""
    if box_path in ("/dev/null", "/dev/zero") or not str(box_path).startswith("/"):
        return box_path
    return kiv_root() + box_path


# ---------------------------------------------------------------- main loop

class Loop:
    """Posted calls and timers on a virtual clock of integer milliseconds.

    At one instant: posted calls in posting order, then timers due at or before the instant by
    due time and arming order; repeated until nothing is left."""

    def __init__(self):
        self.now = 0
        self._cond = threading.Condition()
        self._posted = collections.deque()
        self._timers = []           # heap of (due, seq, weakref to timer, generation)
        self._seq = itertools.count()
        self._depth = 0

    # posting (any thread)
    def post(self, fn, *args, where=None):
        with self._cond:
            self._posted.append((fn, args, where))
            self._cond.notify_all()

    def _arm(self, timer, due):
        with self._cond:
            gen = next(self._seq)
            heapq.heappush(self._timers, (due, gen, weakref.ref(timer), gen))
            return gen

    def clear(self):
        """Cancels every posted call and armed timer (the timers report inactive)."""
        with self._cond:
            self._posted.clear()
            for _, _, ref, gen in self._timers:
                t = ref()
                if t is not None and t._gen == gen:
                    t._gen = None
            self._timers.clear()

    def _next_due(self):
        with self._cond:
            while self._timers:
                due, _, ref, gen = self._timers[0]
                t = ref()
                if t is None or t._gen != gen:
                    heapq.heappop(self._timers)
                    continue
                return due
            return None

    def pending(self):
        with self._cond:
            if self._posted:
                return True
        due = self._next_due()
        return due is not None and due <= self.now

    def run_one_post(self):
        """Runs the posted call that came first, if one waits: one turn of the box's loop, where
        run_instant runs every call that is due. True when one ran."""
        with self._cond:
            if not self._posted:
                return False
            fn, args, where = self._posted.popleft()
        call_host(fn, *args, where=where or ("posted call " + _name_of(fn)))
        return True

    def run_instant(self):
        rounds = 0
        while True:
            did = False
            while self.run_one_post():
                did = True
            due_now = []
            with self._cond:
                while True:
                    due = self._next_due()
                    if due is None or due > self.now:
                        break
                    due_now.append(heapq.heappop(self._timers))
            for _, _, ref, gen in due_now:
                t = ref()
                if t is not None and t._gen == gen:
                    did = True
                    t._fire()
            if not did:
                return
            rounds += 1
            if rounds > MAX_ROUNDS:
                raise LoopStorm(f"more than {MAX_ROUNDS} rounds of work at {self.now} ms")

    def advance(self, ms):
        target = self.now + int(ms)
        self.run_instant()
        while True:
            due = self._next_due()
            if due is None or due > target:
                break
            self.now = max(self.now, due)
            self.run_instant()
        self.now = target
        self.run_instant()

    def wait_for_post(self, seconds):
        with self._cond:
            if not self._posted:
                self._cond.wait(seconds)

    def run_until(self, pred, timeout=WAIT_BOUND, step_ms=0):
        end = time.monotonic() + timeout
        while True:
            self.run_instant()
            if pred():
                return
            if time.monotonic() > end:
                raise TimeoutError(f"condition not met within {timeout} s")
            self.wait_for_post(0.01)
            if step_ms:
                self.advance(step_ms)

    def run_realtime(self, tick=None, stop=lambda: False, slice_s=0.02):
        """Virtual time follows the real clock; `tick()` runs between slices (keyboard input)."""
        start_real = time.monotonic()
        start_virtual = self.now
        while not stop():
            target = start_virtual + int((time.monotonic() - start_real) * 1000)
            if target > self.now:
                self.advance(target - self.now)
            else:
                self.run_instant()
            if tick is not None:
                tick()
            due = self._next_due()
            wait = slice_s
            if due is not None:
                wait = max(0.0, min(wait, (due - self.now) / 1000.0))
            self.wait_for_post(wait)


LOOP = Loop()
