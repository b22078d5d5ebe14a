"""The test driver: the `Host` object through which tests open screens, press keys, move the
clock and read records, and `start()`. It drives the engine (core, session, keys) and reads
the stand-in modules' own state; it holds none of that state itself."""
import json
import os
import threading

import contextlib

from hostsim import core
from hostsim.core import map_path

LIVE_SERVICE = "1:0:19:2B66:3F3:1:C00000:0:0:0:"
_HOST = None


def set_desktop(width, height):
    """Desktop size for later reads (modules read it at import)."""
    import enigma
    enigma.DESKTOP_SIZE[:] = [int(width), int(height)]


def translate(text):
    return core.translate(text)


def pixmap_of(widget):
    """Path of the picture a Pixmap widget shows, or None."""
    inst = getattr(widget, "instance", None)
    pix = getattr(inst, "pixmap", None)
    return getattr(pix, "path", None)


def scroll_offset(widget):
    """First text row a ScrollLabel shows."""
    return widget.offset


def text_of(widget):
    """What a text widget shows."""
    inst = getattr(widget, "instance", None)
    if inst is not None and hasattr(inst, "getText"):
        return inst.getText()
    return widget.getText()


class Root:
    """The KIV_ROOT folder of a test; paths given here are box paths."""

    def __init__(self):
        self._mark = {}

    @property
    def path(self):
        return core.kiv_root()

    def __str__(self):
        return self.path

    def __fspath__(self):
        return self.path

    def map(self, box_path):
        return map_path(box_path)

    def write(self, box_path, text="", mode=None):
        p = map_path(box_path)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb" if isinstance(text, bytes) else "w") as f:
            f.write(text)
        if mode is not None:
            os.chmod(p, mode)
        return p

    def read(self, box_path):
        with open(map_path(box_path)) as f:
            return f.read()

    def mkdir(self, box_path):
        p = map_path(box_path)
        os.makedirs(p, exist_ok=True)
        return p

    def link_image(self, box_path):
        """Puts an installed file or folder of the image tree (a box path below
        /usr/lib/enigma2/python/) at its place under the root, as a symbolic link; returns the
        mapped path. For products that read their own files by box path."""
        prefix = "/usr/lib/enigma2/python/"
        if not box_path.startswith(prefix):
            raise ValueError(f"{box_path} is not below {prefix}")
        import Plugins
        image = os.path.dirname(os.path.dirname(os.path.abspath(Plugins.__file__)))
        source = os.path.join(image, box_path[len(prefix):].rstrip("/"))
        if not os.path.lexists(source):
            raise FileNotFoundError(f"{box_path} is not in the image tree ({source})")
        p = map_path(box_path.rstrip("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        if not os.path.lexists(p):
            os.symlink(source, p)
        return p

    def exists(self, box_path):
        return os.path.lexists(map_path(box_path))

    def _scan(self):
        out = {}
        base = self.path
        for d, dirs, files in os.walk(base):
            for n in files + [x for x in dirs if os.path.islink(os.path.join(d, x))]:
                full = os.path.join(d, n)
                try:
                    st = os.lstat(full)
                except OSError:
                    continue
                out["/" + os.path.relpath(full, base)] = (st.st_mtime_ns, st.st_size)
        return out

    def mark(self):
        self._mark = self._scan()

    def changes(self):
        """{"created": [...], "modified": [...], "removed": [...]} since mark(), as box paths."""
        now = self._scan()
        before = self._mark
        return {"created": sorted(set(now) - set(before)),
                "modified": sorted(p for p in now if p in before and now[p] != before[p]),
                "removed": sorted(set(before) - set(now))}


class Tools:
    """Scripts the fake command-line tools through $KIV_SIM_TOOL_SCRIPT/<tool>.json."""

    def script(self, tool, rules):
        folder = os.environ.get("KIV_SIM_TOOL_SCRIPT")
        if not folder:
            raise RuntimeError("KIV_SIM_TOOL_SCRIPT is not set (use the host fixture)")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, tool + ".json"), "w") as f:
            json.dump(rules, f)

    def clear(self):
        folder = os.environ.get("KIV_SIM_TOOL_SCRIPT")
        if folder and os.path.isdir(folder):
            for n in os.listdir(folder):
                if n.endswith(".json"):
                    os.remove(os.path.join(folder, n))


class Host:
    def __init__(self, session):
        self.session = session
        self.loop = core.LOOP
        self.root = Root()
        self.tools = Tools()
        self.console = Console()
        self._baseline_threads = set(threading.enumerate())

    @property
    def av(self):
        """The video output's state (enigma.eAVSwitch): "output_aspect", "aspect", "input"."""
        from Components import AVSwitch
        return AVSwitch.STATE

    def av_family(self, name):
        """The host family the stand-in plays until the next reset: "oe-a" (the receiver's, the
        default) or "common". They differ in the AVSwitch class (the receiver's has no
        setAspectRatio) and in what a text widget does with a text that is no UTF-8
        (hostsim.core.label_text: the receiver's fails in the widget's setText, the common one's
        native label refuses it)."""
        from Components import AVSwitch
        AVSwitch.play_family(name)

    @property
    def service(self):
        """The scripted service layer: script(key, **fields), current()."""
        from hostsim.service import SERVICES
        return SERVICES

    @property
    def volume(self):
        """The host's volume control (VolumeControl.instance of the stand-in): `calls`."""
        from Components import VolumeControl
        return VolumeControl._STAND_IN

    @property
    def branding(self):
        """boxbranding answers by function name."""
        import boxbranding
        return boxbranding.ANSWERS

    @property
    def about(self):
        """Answers of the host's `about` (and enigma's GStreamer version) by function name."""
        from Components import About
        return About.ANSWERS

    @property
    def network(self):
        """Answers of `iNetwork` by method name (Components.Network tells the shapes)."""
        from Components import Network
        return Network.ANSWERS

    @property
    def nims(self):
        """Tuner slots of `nimmanager`: {"slot", "name", "type"} each; empty: the box's own."""
        from Components import NimManager
        return NimManager.SLOTS

    @property
    def stb(self):
        """Answers of Tools.StbHardware by function name."""
        from Tools import StbHardware
        return StbHardware.ANSWERS

    @property
    def system_info(self):
        """The host's capability registry (Components.SystemInfo.SystemInfo), a dict."""
        from Components.SystemInfo import SystemInfo
        return SystemInfo

    @property
    def box_info(self):
        """BoxInfo's items by name."""
        from Components import SystemInfo
        return SystemInfo.BOX

    @property
    def converters(self):
        """Figures of the image's text converters by converter type."""
        from Components.Converter import _figures
        return _figures.FIGURES

    # ------------------------------------------------------------ screens
    def open(self, cls, *args, **kwargs):
        x = self.session.open(cls, *args, **kwargs)
        self.run_pending()
        return x

    def open_with_callback(self, callback, cls, *args, **kwargs):
        x = self.session.openWithCallback(callback, cls, *args, **kwargs)
        self.run_pending()
        return x

    def top(self):
        return self.session.current_dialog

    def stack(self):
        return [e[0] for e in self.session._stack]

    def dialogs(self, owner=None):
        return [d for d, o in self.session._dialogs if owner is None or o is owner]

    def answer(self, value, cls=None):
        x = self.top()
        if cls is not None:
            assert isinstance(x, cls), f"current screen is {x!r}, not a {cls.__name__}"
        x.close(value)
        self.run_pending()

    def script(self, cls, value):
        self.session._scripts.append([cls, value])

    # ------------------------------------------------------------ plugins
    def load_plugin(self, module_path):
        """The host's loading of one plugin's entry module: its descriptors, registered."""
        from hostsim import loader
        return loader.load_plugin(module_path)

    def menu_entries(self, menu_id):
        from hostsim import loader
        return loader.menu_entries(menu_id)

    def pick(self, entry):
        """Picks a menu entry as the user would; returns the screen on top afterwards."""
        from hostsim import loader
        loader.pick(self.session, entry)
        self.run_pending()
        return self.top()

    # ------------------------------------------------------------ keys
    def use_keymap(self, family):
        """The host's keymap of an image family for the rest of the test: "receiver" (the
        default, OE-A's) or "common" (the public snapshot's)."""
        from hostsim import keys
        keys.use_family(family)

    def press(self, key, long=False):
        """A remote key through the keymap (3.3): its make and its break, or with `long` a key
        held until it repeats once (make, a repeat, break: the repeat reaches only the maps that
        heard the make, as on a receiver). Returns the map (or native list) that took the key,
        or None."""
        return self._key(key, ["m", "r", "b"] if long else ["m", "b"])

    def hold(self, key):
        """A remote key held down: its make, a repeat, its long press and its break. Returns
        the map (or native list) that took it first, or None."""
        return self._key(key, ["m", "r", "l", "b"])

    def _key(self, key, events):
        from hostsim import keys
        took, made = None, []
        for flag in events:
            target, calls = keys.dispatch_key(key, flag)
            took = took if took is not None else target
            made += calls
            self.run_pending()
        core.record("key", key=key, handled_by=self._owner_name(took), calls=made)
        return took

    def type_text(self, text):
        """Types `text` on the box's keyboard, a character at a time, as the key "ASCII" with
        that character (what a screen in ascii mode reads with getPrevAsciiCode)."""
        from enigma import _keyboard
        for ch in text:
            _keyboard.typed(ch)
            self.press("ASCII")

    def send(self, action, context=None):
        """One action, as if a key gave it in `context` (or to each bound map that has it)."""
        from hostsim import keys
        target, calls = keys.dispatch_action(action, context)
        core.record("key", action=action, handled_by=self._owner_name(target), calls=calls)
        self.run_pending()
        return target

    def _owner_name(self, target):
        """"<screen class>.<entry>" of a map or list widget of a live screen or dialog."""
        if target is None:
            return None
        for scr in self.session._all_screens():
            for name, value in dict.items(scr):
                if value is target or getattr(value, "__dict__", {}).get("instance") is target:
                    suffix = " (list)" if value is not target else ""
                    return f"{type(scr).__name__}.{name}{suffix}"
        return type(target).__name__

    @contextlib.contextmanager
    def expect_crash(self):
        """For a test that means to show a crash: exceptions that escape into the host inside
        the block are recorded instead of failing the test; the block yields the list of them
        and fails when none happened."""
        seen = []
        core.EXPECTING["depth"] += 1
        try:
            yield seen
        finally:
            core.EXPECTING["depth"] -= 1
            kept = []
            for p in core.take_errors():
                (seen if p.kind in ("crash", "failed-open") else kept).append(p)
            with core.RECORDS.lock:
                core.RECORDS.errors[:0] = kept
        if not seen:
            raise AssertionError("expected a crash of the host's UI, but nothing escaped")

    # ------------------------------------------------------------ time
    def advance(self, ms):
        self.loop.advance(ms)
        self._check_frozen()

    def run_pending(self):
        self.loop.run_instant()
        self._check_frozen()

    def run_until(self, pred, timeout=core.WAIT_BOUND, step_ms=0):
        self.loop.run_until(pred, timeout, step_ms)
        self._check_frozen()

    def _check_frozen(self):
        """A screen left on top with its maps unbound (a failed open that nobody undid) is a
        frozen receiver: recorded once as an error of kind "frozen"."""
        s = self.session
        if not s.frozen():
            s._frozen_reported = False
        elif not s._frozen_reported:
            s._frozen_reported = True
            core.error(f"session left out of exec: {type(s.current_dialog).__name__} is on top "
                       f"with its maps unbound (an open failed after the host took its keys); "
                       f"no key reaches it any more", kind="frozen")

    def join_threads(self, name=None, timeout=core.WAIT_BOUND):
        """Waits for the threads started since the host began (those named `name`), running the
        main loop's posted calls meanwhile. With a name, the threads of that name that they start
        meanwhile (a worker for each part of a job) are waited for as well."""
        import time as _time
        end = _time.monotonic() + timeout
        seen = set()
        while True:
            waiting = [t for t in threading.enumerate()
                       if t not in self._baseline_threads and t is not threading.current_thread()
                       and (name is None or t.name == name) and t not in seen]
            if not waiting:
                break
            for t in waiting:
                seen.add(t)
                while t.is_alive():
                    t.join(0.01)
                    self.loop.run_instant()
                    if _time.monotonic() > end:
                        raise TimeoutError(f"thread {t.name} still running after {timeout} s")
            if name is None:
                break
        self.run_pending()

    @property
    def now(self):
        return self.loop.now

    # ------------------------------------------------------------ records
    def events(self, kind=None):
        return core.events(kind)

    def commands(self):
        out = []
        for e in core.events():
            if e.kind in ("container.execute", "console.command"):
                out.append({"source": e.kind, "cmd": e.get("cmd")})
        log = os.environ.get("KIV_SIM_TOOL_LOG")
        if log and os.path.exists(log):
            with open(log) as f:
                for line in f:
                    line = line.strip()
                    if line:
                        rec = json.loads(line)
                        rec["source"] = "tool"
                        out.append(rec)
        return out

    def take_errors(self):
        return core.take_errors()

    def take_warnings(self):
        return core.take_warnings()

    # ------------------------------------------------------------ settings
    def translation(self, mode):
        """"identity", "mark" (every text between guillemets), or a mapping of texts to the
        language's words (the rest as they are)."""
        if isinstance(mode, dict):
            core.TRANSLATION["mode"], core.TRANSLATION["words"] = "words", dict(mode)
            return
        if mode not in ("identity", "mark"):
            raise ValueError("translation mode is 'identity', 'mark' or a mapping of texts")
        core.TRANSLATION["mode"] = mode

    def translated(self):
        """The texts translated since the reset (the fixed texts of the screens opened)."""
        return frozenset(core.TRANSLATED)

    @property
    def config_store(self):
        from Components.config import STORE
        return STORE

    def console_mode(self, mode):
        """The host Console screen: "record" (lines complete as scripted) or "run" (real
        children through eConsoleAppContainer)."""
        from Screens import Console as _c
        _c.set_mode(mode)

    def pipe_chunk(self, n=None):
        """Child output reaches eConsoleAppContainer callbacks in pieces of at most n bytes."""
        from enigma import _console
        _console.pipe_chunk(n)

    def refuse_container_start(self, count=1):
        """The next `count` eConsoleAppContainer.execute calls start nothing and give -3."""
        from enigma import _console
        _console.refuse_start(count)

    def config_policy(self, out_of_choices="default", notifiers=None):
        """How a selection takes a value outside its choices ("default", "keep"), and when
        notifiers run ("every" assignment, or only on a "change"; None leaves the rule)."""
        from Components.config import POLICY
        if out_of_choices not in ("default", "keep"):
            raise ValueError("out_of_choices is 'default' or 'keep'")
        if notifiers not in (None, "every", "change"):
            raise ValueError("notifiers is 'every' or 'change'")
        POLICY["out_of_choices"] = out_of_choices
        if notifiers is not None:
            POLICY["notifiers"] = notifiers

    # ------------------------------------------------------------ reset
    def reset(self):
        """Back to the state after start, keeping every host object in place. Each stand-in
        module (and package stand-in) registered its own reset with `core.on_reset`."""
        self.loop.clear()
        core.EXPECTING["depth"] = 0
        core.run_resets()
        self.root._mark = {}
        core.RECORDS.clear()

    def teardown_problems(self):
        """Warnings for pending closes, then every untaken error and warning."""
        self._check_frozen()
        for s in self.session.pending_closes():
            core.warn(f"pending close of {s!r} never took effect")
        return core.take_errors(), core.take_warnings()


def _declare_host_config():
    from Components.config import config, ConfigSubsection, ConfigInteger, ConfigText
    # config.plugins is made with the tree: plugins imported before the start keep their sections
    from Components.SetupDevices import InitSetupDevices
    InitSetupDevices()
    config.misc = ConfigSubsection()
    config.misc.startCounter = ConfigInteger(0)
    config.skin = ConfigSubsection()
    config.skin.primary_skin = ConfigText("Corvel/skin.xml")
    from Components.ParentalControl import InitParentalControl
    InitParentalControl()
    from Components.AVSwitch import InitAVSwitch
    from Components.UsageConfig import InitUsageConfig
    InitAVSwitch()
    InitUsageConfig()


def _hide_absent():
    import sys
    names = [n.strip() for n in os.environ.get("KIV_SIM_ABSENT", "").split(",") if n.strip()]
    for n in names:
        sys.modules[n] = None


def _live_service():
    from enigma import eServiceReference
    ref = eServiceReference(LIVE_SERVICE)
    ref.setName("Stand-in TV")
    return ref


class Console:
    """The host Console screen's scripted outcomes."""

    def script(self, pattern, status=0, output=""):
        from Screens import Console as _c
        _c.script(pattern, status, output)


class PowerKey:
    """The host's power key, put into the global key map at start: a short press (its release)
    puts the box in standby, from a screen that allows it while the session is in exec (in
    standby the map is off). (The host's long press and its menu of power actions are not
    modelled.)"""

    def __init__(self, session):
        from GlobalActions import globalActionMap
        self.session = session
        globalActionMap.actions["power_up"] = self.standby

    @staticmethod
    def puts_in_standby(session):
        """Whether a short press now puts the box in standby."""
        current = session.current_dialog
        return bool(current is not None and current.ALLOW_SUSPEND and session.in_exec)

    def standby(self):
        from Screens.Standby import Standby
        if self.puts_in_standby(self.session):
            self.session.open(Standby)


def start():
    """Starts the stand-in host once per interpreter (the calling thread becomes the main
    loop's thread); later calls return the same Host."""
    global _HOST
    if _HOST is not None:
        return _HOST
    import enigma  # noqa: F401  (installs the built-in _)
    from hostsim import session as _session
    from Screens.InfoBar import InfoBar
    core.MAIN["thread"] = threading.current_thread()
    _hide_absent()
    _declare_host_config()
    s = _session.Session()
    _session.SESSION = s
    _HOST = Host(s)
    from hostsim.nav import Navigation
    s.nav = Navigation()
    s.nav.playService(_live_service())
    core.on_reset(lambda: s.nav._reset(_live_service()))
    s.infobar = s._push_root(InfoBar)
    PowerKey(s)
    _HOST.run_pending()
    return _HOST


def host():
    """The started Host, or None."""
    return _HOST
