#!/usr/bin/python3
"""Interactive simulator: runs the stand-in host on real time in the terminal and shows what a
viewer would see. Keys act as the remote:

    arrows          UP DOWN LEFT RIGHT        Enter        OK
    Esc, Backspace  EXIT                      m / i        MENU / INFO
    F1 F2 F3 F4     RED GREEN YELLOW BLUE     0-9          digits
    Page Up / Down  PAGE+ / PAGE-             q            quit

Usage: sim/run.py [--demo NAME] [--file PATH] [--list] [--root DIR] [--snapshot MS]
A scenario is a function registered with @scenario("name") in a module of sim/scenarios/ (one
module per subsystem) that gets the host and opens the first screen.
"""
import argparse
import os
import select
import shutil
import sys
import termios
import time
import tty

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# KIV_BUILD names the build folder (default build/), as for the tests.
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD") or "build")
IMAGE_PY = os.path.join(BUILD, "image", "usr", "lib", "enigma2", "python")
SIM_BIN = os.path.join(BUILD, "sim", "bin")
sys.path.insert(0, IMAGE_PY)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenarios import SCENARIOS, load_all  # noqa: E402

DEFAULT_SCENARIO = "filemanager"


# ---------------------------------------------------------------- what a viewer sees

def _visible(obj):
    inst = getattr(obj, "instance", None)
    if inst is not None and hasattr(inst, "isVisible"):
        return inst.isVisible()
    return getattr(obj, "visible", True)


def _rows_of(widget):
    """(rows as texts, selected index) of a list widget, or None."""
    import enigma
    content = getattr(widget, "l", None)
    if not isinstance(content, enigma._Content):
        content = getattr(widget, "_hs_content", None)   # a list source, shown by its renderer
    if not isinstance(content, enigma._Content):
        return None
    rows = content._list or []
    sel = content.getCurrentSelectionIndex() if rows else -1
    out = []
    for i, row in enumerate(rows):
        if isinstance(row, (tuple, list)):
            if len(row) > 1 and hasattr(row[1], "getText"):
                out.append("%s: %s" % (row[0], _element_text(row[1], i == sel)))
            else:
                out.append(str(row[0]) if row else "")
        else:
            out.append(str(row).rstrip("\n"))   # a text row's line end shows as nothing
    return out, sel


def _element_text(element, selected):
    """A configuration value; on the selected row the digit under the edit marker in [ ]."""
    text = element.getText()
    multi = element.getMulti(selected) if selected and hasattr(element, "getMulti") else None
    if multi and multi[0] == "mtext" and multi[2]:
        p = multi[2][0]
        if 0 <= p < len(text):
            text = text[:p] + "[" + text[p] + "]" + text[p + 1:]
    return text


def _outside(value, window):
    inst = getattr(value, "instance", None)
    if inst is None or window is None or not hasattr(inst, "position"):
        return False
    p, s, w = inst.position(), inst.size(), window.size()
    return (p.x() + s.width() <= 0 or p.y() + s.height() <= 0
            or p.x() >= w.width() or p.y() >= w.height())


def _describe(name, value, window=None):
    """Lines for one entry of a screen, or [] for entries a viewer does not see."""
    from Components.ActionMap import ActionMap
    from Components.GUIComponent import GUIComponent
    from Components.Sources.Source import Source
    if isinstance(value, ActionMap) or name == "Title":
        return []
    mark = "" if _visible(value) else " [hidden]"
    if _outside(value, window):
        mark += " [outside]"
    listed = _rows_of(value)
    if listed is not None:
        rows, sel = listed
        lines = ["  %s:%s" % (name, mark)]
        for i, text in enumerate(rows):
            lines.append("    %s %s" % (">" if i == sel else " ", text))
        if not rows:
            lines.append("    (empty)")
        return lines
    inst = getattr(value, "instance", None)
    if inst is not None and hasattr(inst, "pixmap"):
        pix = inst.pixmap
        pic = os.path.basename(pix.path) if pix is not None else "(no picture)"
        return ["  %s: <%s>%s" % (name, pic, mark)]
    if isinstance(value, (GUIComponent, Source)) and hasattr(value, "getText"):
        text = value.getText()
        text = "" if text is None else str(text)
        parts = text.split("\n") or [""]
        lines = ["  %s: %s%s" % (name, parts[0], mark)]
        lines += ["  %s  %s" % (" " * len(name), p) for p in parts[1:]]
        return lines
    return []


def render(host):
    from Components.Sources.Source import Source
    from hostsim import core
    lines = []
    session = host.session
    screens = [(s, "screen") for s in host.stack()]
    screens += [(d, "dialog") for d in host.dialogs() if d.__dict__.get("shown") and _visible(d)]
    top = host.top()
    for scr, kind in screens:
        if not _visible(scr):
            continue
        title = scr.getTitle() if "Title" in scr else ""
        tag = " (top)" if scr is top else (" (hosted dialog)" if kind == "dialog" else "")
        lines.append("== %s%s%s" % (type(scr).__name__, " - " + title if title else "", tag))
        rendered = {r[0] for r in scr.__dict__.get("_hs_renderers", [])}
        for name, value in dict.items(scr):
            if isinstance(value, Source) and name not in rendered:
                continue            # a source only shows through a renderer of the skin
            lines.extend(_describe(name, value, scr.instance))
    lines.append("")
    lines.append("time %d s | arrows Enter Esc m i F1-F4 0-9 PgUp/PgDn, q quits"
                 % (core.LOOP.now // 1000))
    del session
    return lines


# ---------------------------------------------------------------- keyboard

KEYS = {
    "\x1b[A": "UP", "\x1b[B": "DOWN", "\x1b[C": "RIGHT", "\x1b[D": "LEFT",
    "\x1bOA": "UP", "\x1bOB": "DOWN", "\x1bOC": "RIGHT", "\x1bOD": "LEFT",
    "\x1b[5~": "PAGE+", "\x1b[6~": "PAGE-",
    "\x1bOP": "RED", "\x1bOQ": "GREEN", "\x1bOR": "YELLOW", "\x1bOS": "BLUE",
    "\x1b[11~": "RED", "\x1b[12~": "GREEN", "\x1b[13~": "YELLOW", "\x1b[14~": "BLUE",
    "\x1b[[A": "RED", "\x1b[[B": "GREEN", "\x1b[[C": "YELLOW", "\x1b[[D": "BLUE",
    "\r": "OK", "\n": "OK", "\x7f": "EXIT", "\x08": "EXIT", "\x1b": "EXIT",
    "m": "MENU", "i": "INFO",
}
for _d in "0123456789":
    KEYS[_d] = _d


def split_keys(data):
    """Splits terminal input into key names (and "QUIT"); unknown sequences are dropped."""
    out = []
    i = 0
    while i < len(data):
        ch = data[i]
        if ch == "q":
            out.append("QUIT")
            i += 1
            continue
        if ch == "\x1b" and i + 1 < len(data) and data[i + 1] in "[O":
            j = i + 2
            while j < len(data) and not (data[j].isalpha() or data[j] == "~"):
                j += 1
            if j < len(data) and data[j] == "[" and j == i + 2:      # "\x1b[[A" (linux console)
                j += 1
            seq = data[i:j + 1]
            if seq in KEYS:
                out.append(KEYS[seq])
            i = j + 1
            continue
        if ch in KEYS:
            out.append(KEYS[ch])
        i += 1
    return out


class Terminal:
    def __init__(self):
        self.fd = sys.stdin.fileno()
        self.saved = termios.tcgetattr(self.fd)
        tty.setcbreak(self.fd)
        sys.stdout.write("\x1b[?25l")
        self.last = None

    def restore(self):
        termios.tcsetattr(self.fd, termios.TCSADRAIN, self.saved)
        sys.stdout.write("\x1b[?25h\n")
        sys.stdout.flush()

    def read(self):
        data = ""
        while select.select([self.fd], [], [], 0)[0]:
            chunk = os.read(self.fd, 1024).decode("utf-8", "replace")
            if not chunk:
                break
            data += chunk
            if data.endswith("\x1b"):
                time.sleep(0.03)      # an escape sequence may still be arriving
        return data

    def draw(self, lines):
        cols, rows = shutil.get_terminal_size((100, 40))
        lines = [ln[:cols] for ln in lines][:rows - 1]
        if lines == self.last:
            return
        self.last = lines
        sys.stdout.write("\x1b[H\x1b[2J" + "\r\n".join(lines) + "\r\n")
        sys.stdout.flush()


# ---------------------------------------------------------------- main

def prepare_environment(root):
    root = root or os.environ.get("KIV_ROOT") or os.path.join(BUILD, "sim", "root")
    os.makedirs(root, exist_ok=True)
    os.environ["KIV_ROOT"] = root
    os.environ["PATH"] = SIM_BIN + os.pathsep + os.environ.get("PATH", "")
    os.environ.setdefault("KIV_SIM_TOOL_LOG", os.path.join(BUILD, "sim", "tools.log"))


def main(argv=None):
    ap = argparse.ArgumentParser(description="Stand-in host in the terminal")
    ap.add_argument("--demo", default=DEFAULT_SCENARIO, help="starting scenario")
    ap.add_argument("--list", action="store_true", help="list the scenarios")
    ap.add_argument("--root", help="KIV_ROOT folder (default build/sim/root)")
    ap.add_argument("--file", help="file a scenario opens (the viewers), instead of its sample")
    ap.add_argument("--snapshot", type=int, metavar="MS",
                    help="print the screen after MS virtual milliseconds and exit")
    args = ap.parse_args(argv)
    load_all()
    if args.list:
        print("\n".join(sorted(SCENARIOS)))
        return 0
    if args.demo not in SCENARIOS:
        print("unknown scenario %r; known: %s" % (args.demo, ", ".join(sorted(SCENARIOS))),
              file=sys.stderr)
        return 2
    prepare_environment(args.root)
    if args.file:
        os.environ["KIV_DEMO_FILE"] = os.path.abspath(args.file)
    import hostsim
    host = hostsim.start()
    hostsim.core.EXPECTING["depth"] += 1     # a crash is shown under "problems"; the run goes on
    SCENARIOS[args.demo](host)
    host.run_pending()
    if args.snapshot is not None:
        host.advance(args.snapshot)
        print("\n".join(render(host)))
        return 0

    problems = []
    state = {"quit": False}
    term = Terminal()

    def tick():
        for key in split_keys(term.read()):
            if key == "QUIT":
                state["quit"] = True
                return
            try:
                host.press(key)
            except Exception as e:       # the viewer sees it, the simulator goes on
                problems.append("%s: %s" % (type(e).__name__, e))
        problems.extend(str(p).split("\n")[0] for p in host.take_errors() + host.take_warnings())
        lines = render(host)
        if problems:
            lines += ["", "problems:"] + ["  " + p for p in problems[-5:]]
        term.draw(lines)

    try:
        host.loop.run_realtime(tick=tick, stop=lambda: state["quit"])
    finally:
        term.restore()
    return 0


if __name__ == "__main__":
    sys.exit(main())
