"""Where a stand-in's parameters differ from the public host's, and why. The public host is the
snapshot the real-host check runs (OpenPLi's tree); our receivers run an OE-A image, and where the
two differ the stand-in follows OE-A. The test reads the snapshot's Python as text (it is never
imported here) and fails on a difference the table does not hold, or a row that no longer differs.
Forms list the parameters, "=" marking one with a default."""
import ast
import importlib
import inspect
import os
import subprocess
import warnings

import pytest

from buildtree import REPO, host_snapshot
from waits import RUN_BOUND

SIM_PY = os.path.join(REPO, "sim", "python")
OWN_PACKAGES = ("hostsim", "enigma")          # our simulator, and the host's C++ (not Python)

OE_A = "OE-A"
FEWER = "OpenPLi, fewer"
# FEWER: the stand-in leaves out parameters no module of ours passes; a module that starts passing
# one gets a TypeError from the stand-in at once instead of an argument silently ignored.

# "module:name": (host's form, stand-in's form, image, why)
DIFFERENCES = {
    "Screens.InfoBarGenerics:InfoBarSeek.seekFwdManual": ("(self)", "(self, fwd=)", OE_A,
                                                          "OE-A's manual seek hands its direction to the seek bar"),
    "Screens.InfoBarGenerics:InfoBarSeek.seekBackManual": ("(self)", "(self, fwd=)", OE_A,
                                                           "OE-A's manual seek hands its direction to the seek bar"),
    "skin:loadSkin": ("(filename, scope=, desktop=, screenID=)", "(name, scope=)", FEWER,
                      "we load our skin files with a name and a scope only"),
    "Components.ServiceEventTracker:ServiceEventTracker.setActiveInfoBar": (
        "(infobar, old_service, old_ref)", "(infobar, old=, new=)", FEWER,
        "only the stand-in's trackers call it, with the bar alone"),
    "Components.config:ConfigElement.addNotifier": (
        "(self, notifier, initial_call=, immediate_feedback=)",
        "(self, notifier, initial_call=, immediate_feedback=, call_on_save_or_cancel=)", OE_A,
        "OE-A's notifiers may wait for save or cancel; no module of ours passes it yet"),
    "Components.config:choicesList.__init__": ("(self, choices, type=)", "(self, choices)", FEWER,
                                               "the list's kind follows from the choices given"),
    "Components.config:ConfigSelection.__init__": ("(self, choices, default=, graphic=)", "(self, choices, default=)",
                                                   FEWER, "no setting of ours is drawn as a picture"),
    "Components.config:ConfigSelection.handleKey": ("(self, key, callback=)", "(self, key)", FEWER,
                                                    "keys reach our settings through ConfigList alone"),
    "Components.config:ConfigBoolean.__init__": ("(self, default=, descriptions=, graphic=)",
                                                 "(self, default=, descriptions=)", FEWER,
                                                 "no setting of ours is drawn as a picture"),
    "Components.config:ConfigBoolean.handleKey": ("(self, key, callback=)", "(self, key)", FEWER,
                                                  "keys reach our settings through ConfigList alone"),
    "Components.config:ConfigEnableDisable.__init__": ("(self, default=, graphic=)", "(self, default=)", FEWER,
                                                       "no setting of ours is drawn as a picture"),
    "Components.config:ConfigOnOff.__init__": ("(self, default=, graphic=)", "(self, default=)", FEWER,
                                               "no setting of ours is drawn as a picture"),
    "Components.config:ConfigYesNo.__init__": ("(self, default=, graphic=)", "(self, default=)", FEWER,
                                               "no setting of ours is drawn as a picture"),
    "Components.config:ConfigDateTime.handleKey": ("(self, key, callback=)", "(self, key)", FEWER,
                                                   "keys reach our settings through ConfigList alone"),
    "Components.config:ConfigClock.handleKey": ("(self, key, callback=)", "(self, key)", FEWER,
                                                "keys reach our settings through ConfigList alone"),
    "Components.config:ConfigInteger.__init__": ("(self, default, limits=)", "(self, default=, limits=)", FEWER,
                                                 "the stand-in's contract gives default=0"),
    "Components.config:ConfigPIN.__init__": ("(self, default, len=, censor=)", "(self, default=, len=, censor=)",
                                             FEWER, "as ConfigInteger: the stand-in's contract gives default=0"),
    "Components.config:ConfigText.handleKey": ("(self, key, callback=)", "(self, key)", FEWER,
                                               "keys reach our settings through ConfigList alone"),
    # inherited from ConfigElement.setValue(self, value), whose name is the host's own there
    "Components.config:ConfigText.setValue": ("(self, val)", "(self, value)", FEWER,
                                              "one setValue for every kind of setting"),
    "Components.config:ConfigDirectory.setValue": ("(self, val)", "(self, value)", FEWER,
                                                   "one setValue for every kind of setting"),
    "Components.config:ConfigPassword.__init__": ("(self, default=, fixed_size=, visible_width=, censor=)",
                                                  "(self, default=, fixed_size=, visible_width=)", FEWER,
                                                  "no module of ours has a password setting"),
    "Components.config:ConfigDirectory.handleKey": ("(self, key, callback=)", "(self, key)", FEWER,
                                                    "keys reach our settings through ConfigList alone"),
    "Components.ConfigList:ConfigList.handleKey": ("(self, key, callback=)", "(self, key)", FEWER,
                                                   "our screens hand keys on without a callback"),
    "Components.ConfigList:ConfigListScreen.__init__": (
        "(self, list, session=, on_change=, fullUI=, yellow_button=, blue_button=, menu_button=)",
        "(self, list, session=, on_change=)", FEWER, "our setting screens draw their own buttons"),
    "Components.NimManager:NIM.__init__": (
        "(self, slot, type, description, has_outputs=, internally_connectable=, multi_type=, frontend_id=, "
        "i2c=, is_empty=, supports_blind_scan=, is_fbc=, number_of_slots=)",
        "(self, slot, type, description)", FEWER, "only the stand-in makes tuners, from the box's files"),
    "Components.NimManager:NIM.getSlotID": ("(self, slot=)", "(self)", FEWER,
                                            "nothing of ours asks"),
    "Components.NimManager:NIM.getSlotName": ("(self, slot=)", "(self)", FEWER,
                                              "we ask a tuner for its own slot only"),
    "Components.ScrollLabel:ScrollLabel.__init__": ("(self, text=, showscrollbar=)", "(self, text=)", FEWER,
                                                    "the skin decides the scroll bar"),
    "Components.MultiContent:MultiContentEntryText": (
        "(pos=, size=, font=, flags=, text=, color=, color_sel=, backcolor=, backcolor_sel=, border_width=, "
        "border_color=, corner_radius=, corner_edges=, textBWidth=, textBColor=)",
        "(pos=, size=, font=, flags=, text=, color=, color_sel=, backcolor=, backcolor_sel=, border_width=, "
        "border_color=)", FEWER, "our list rows have square corners and no text border"),
    "Components.VolumeControl:VolumeControl.__init__": ("(self, session)", "(self, session=)", FEWER,
                                                        "the stand-in makes its instance at import, before any session"),
    "Components.VolumeControl:VolumeControl.volMute": ("(self, showMuteSymbol=, force=)", "(self)", FEWER,
                                                       "the track menu's mute key asks for the plain toggle"),
    "Components.Sources.StaticText:StaticText.__init__": ("(self, text=, filter=)", "(self, text=)", FEWER,
                                                          "no text of ours is filtered"),
    "Tools.Directories:isPluginInstalled": ("(pluginname, pluginfile=, pluginType=)", "(pluginname, pluginfile=)",
                                            FEWER, "no module of ours asks for a plugin type"),
    "Screens.InfoBar:MoviePlayer.__init__": ("(self, session, service, slist=, lastservice=, infobar=)",
                                             "(self, session, service, slist=, lastservice=)", FEWER,
                                             "our players run without the infobar"),
    "Screens.InputBox:PinInput.__init__": (
        "(self, session, service=, triesEntry=, pinList=, popup=, simple=, zap=, *args, **kwargs)",
        "(self, session, service=, triesEntry=, pinList=, popup=, simple=, title=, windowTitle=)", OE_A,
        "the language setup passes title and windowTitle by name, as OE-A's PinInput names them"),
    "Screens.Console:Console.__init__": (
        "(self, session, title=, cmdlist=, finishedCallback=, closeOnSuccess=, showStartStopText=, skin=)",
        "(self, session, title=, cmdlist=, finishedCallback=, closeOnSuccess=, showStartStopText=, skin=, "
        "showScripts=)", OE_A, "the box's image takes showScripts, which the panel passes where the Console "
        "has it (the public trees' has not: the panel leaves it out there)"),
    "Screens.VirtualKeyBoard:VirtualKeyBoard.__init__": (
        "(self, session, title=, text=, maxSize=, visible_width=, type=, currPos=, allMarked=, style=)",
        "(self, session, title=, text=, maxSize=, visible_width=, type=, currPos=, allMarked=)", FEWER,
        "we use the default keyboard style"),
    "Screens.MessageBox:MessageBox.__init__": (
        "(self, session, text, type=, timeout=, close_on_any_key=, default=, enable_input=, msgBoxID=, "
        "picon=, simple=, list=, timeout_default=, title=)",
        "(self, session, text, type=, timeout=, close_on_any_key=, default=, enable_input=, simple=, title=, "
        "windowTitle=)", OE_A, "OE-A's MessageBox takes windowTitle; the rest are left out as FEWER"),
    "Screens.Standby:Standby.__init__": ("(self, session, StandbyCounterIncrease=)", "(self, session)", OE_A,
                                         "OE-A's standby counts every entry; it takes no such flag"),
    "Screens.Setup:Setup.__init__": (
        "(self, session, setup=, plugin=, PluginLanguageDomain=, yellow_button=, blue_button=, menu_button=)",
        "(self, session, setup, plugin=)", FEWER, "we always open a named setup; the stand-in's contract"),
    "Screens.Setup:getConfigMenuItem": ("(configElement)", "(path_text)", FEWER,
                                        "the stand-in's contract names the parameter by what it is"),
    "Screens.Screen:Screen.__init__": ("(self, session, parent=, mandatoryWidgets=)", "(self, session, parent=)",
                                       FEWER, "our screens declare no mandatory widgets"),
    "Screens.Screen:Screen.setTitle": ("(self, title, showPath=)", "(self, title)", FEWER,
                                       "our titles carry no menu path"),
}


@pytest.fixture(scope="module")
def host_python(tmp_path_factory):
    bundle = host_snapshot("host.bundle")
    if bundle is None:
        pytest.skip("no public host snapshot (../shared/tools/real-host/host.bundle) to compare with")
    tree = tmp_path_factory.mktemp("public-host") / "host"
    subprocess.run(["git", "clone", "-q", "--", bundle, str(tree)], check=True, timeout=RUN_BOUND)
    commit = subprocess.run(["git", "-C", str(tree), "rev-parse", "HEAD"], capture_output=True, text=True,
                            check=True).stdout.strip()
    return tree / "lib" / "python", commit


def _form(params):
    marks = {"*": "*", "**": "**"}
    return "(" + ", ".join(marks.get(kind, "") + name + ("=" if default else "")
                           for name, kind, default in params) + ")"


def _host_form(fn):
    a = fn.args
    positional = a.posonlyargs + a.args
    first_default = len(positional) - len(a.defaults)
    params = [(p.arg, "", i >= first_default) for i, p in enumerate(positional)]
    if a.vararg:
        params.append((a.vararg.arg, "*", False))
    params += [(p.arg, "", d is not None) for p, d in zip(a.kwonlyargs, a.kw_defaults)]
    if a.kwarg:
        params.append((a.kwarg.arg, "**", False))
    return _form(params)


def _our_form(fn):
    kinds = {inspect.Parameter.VAR_POSITIONAL: "*", inspect.Parameter.VAR_KEYWORD: "**"}
    return _form([(p.name, kinds.get(p.kind, ""), p.default is not p.empty)
                  for p in inspect.signature(fn).parameters.values()])


def _stand_in_modules(host_python):
    """(module name, the snapshot's file) for each stand-in module the host also has in Python."""
    for folder, dirs, files in os.walk(SIM_PY):
        dirs[:] = sorted(d for d in dirs if d not in OWN_PACKAGES and d != "__pycache__")
        for name in sorted(files):
            rel = os.path.relpath(os.path.join(folder, name), SIM_PY)
            if name.endswith(".py") and (host_python / rel).is_file():
                module = rel[:-3].replace(os.sep, ".")
                yield module[:-len(".__init__")] if module.endswith(".__init__") else module, host_python / rel


def _shared_functions(module, path):
    """(name, host's form, stand-in's form) of each function and method both define."""
    ours = importlib.import_module(module)
    defs = (ast.FunctionDef, ast.AsyncFunctionDef)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", SyntaxWarning)     # the host's own escapes, not ours
        warnings.simplefilter("ignore", DeprecationWarning)
        body = ast.parse(path.read_bytes()).body
    for node in body:
        if isinstance(node, defs) and inspect.isfunction(getattr(ours, node.name, None)):
            yield node.name, _host_form(node), _our_form(getattr(ours, node.name))
        elif isinstance(node, ast.ClassDef) and inspect.isclass(getattr(ours, node.name, None)):
            cls = getattr(ours, node.name)
            for item in node.body:
                if not isinstance(item, defs):
                    continue
                method = inspect.getattr_static(cls, item.name, None)
                method = getattr(method, "__func__", method)       # static and class methods
                if inspect.isfunction(method):
                    yield node.name + "." + item.name, _host_form(item), _our_form(method)


def test_every_signature_difference_is_in_the_table(host, host_python):
    host_python, commit = host_python
    found, shared = {}, 0
    for module, path in _stand_in_modules(host_python):
        for name, theirs, ours in _shared_functions(module, path):
            shared += 1
            if theirs != ours:
                found[module + ":" + name] = (theirs, ours)
    assert shared > 100, "the comparison found too few shared functions to mean anything"
    problems = []
    for key, (theirs, ours) in sorted(found.items()):
        row = DIFFERENCES.get(key)
        if row is None:
            problems.append("%s differs and the table does not say why: host %s, stand-in %s" % (key, theirs, ours))
        elif row[:2] != (theirs, ours):
            problems.append("%s: the table has host %s, stand-in %s; now host %s, stand-in %s"
                            % ((key,) + row[:2] + (theirs, ours)))
    for key in sorted(set(DIFFERENCES) - set(found)):
        problems.append("%s no longer differs (or is gone): drop its row" % key)
    problems += ["%s: say which image and why" % key for key, (_, _, image, why) in DIFFERENCES.items()
                 if image not in (OE_A, FEWER) or not why]
    assert not problems, "against the public host at %s:\n" % commit + "\n".join(problems)
