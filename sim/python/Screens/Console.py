"""The host's console screen: runs its lines one after another and shows their output.

Mode "record" (the default): no process runs; each line completes with the scripted status and
output (host.console.script), one line per loop round. Mode "run" (host.console_mode("run")):
each line runs as a real child through an eConsoleAppContainer; standard output and standard
error are appended to "text" as they arrive. Either way every line records `console.command`
with its status; when the last one has ended, `finishedCallback()` runs, and with
`closeOnSuccess` a run whose lines all gave 0 closes the console. EXIT while a line runs ends it
(the child is killed), runs no further line and closes the console."""
import codecs
import re

from Components.ActionMap import ActionMap
from Components.ScrollLabel import ScrollLabel
from Screens.Screen import Screen
from enigma import eConsoleAppContainer
from hostsim import core

SCRIPTS = []     # [compiled pattern, status, output]
MODE = {"mode": "record"}


@core.on_reset
def _reset():
    del SCRIPTS[:]
    MODE["mode"] = "record"


def script(pattern, status=0, output=""):
    SCRIPTS.append([re.compile(pattern), status, output])


def set_mode(mode):
    if mode not in ("record", "run"):
        raise ValueError("the console mode is 'record' or 'run'")
    MODE["mode"] = mode


def _outcome(cmd):
    for rx, status, output in SCRIPTS:
        if rx.search(cmd):
            return status, output
    return 0, ""


class Console(Screen):
    skin = """<screen name="Console" position="center,center" size="1000,600" title="Command execution...">
        <widget name="text" position="10,10" size="980,580" font="Console;20"/>
    </screen>"""

    def __init__(self, session, title="Console", cmdlist=None, finishedCallback=None,
                 closeOnSuccess=False, showStartStopText=True, skin=None, showScripts=True):
        Screen.__init__(self, session)
        given = {k: v for k, v in (("finishedCallback", finishedCallback),
                                   ("closeOnSuccess", closeOnSuccess),
                                   ("showStartStopText", showStartStopText), ("skin", skin),
                                   ("showScripts", showScripts))}
        core.record("console.open", title=title, cmdlist=cmdlist, kwargs=given, screen=self)
        self.skinName = "Console"
        self.consoleTitle = title
        self.cmdlist = list(cmdlist or [])
        self.finishedCallback = finishedCallback
        self.closeOnSuccess = closeOnSuccess
        self.showStartStopText = showStartStopText
        self.finished = False
        self.run = 0
        self.errorOcurred = False
        self.statuses = []
        self.mode = MODE["mode"]
        self.container = None
        self["text"] = ScrollLabel("")
        self["actions"] = ActionMap(["WizardActions", "DirectionActions"],
                                    {"ok": self.cancel, "back": self.cancel,
                                     "up": self["text"].pageUp, "down": self["text"].pageDown}, -1)
        self.setTitle(title)
        self.onFirstExecBegin.append(self._start)
        self.onClose.append(self._closing)

    def _start(self):
        if self.showStartStopText:
            self["text"].setText(_("Execution progress:") + "\n\n")
        if self.mode == "run":
            self.container = eConsoleAppContainer()
            self.container.appClosed.append(self._line_ended)
            self.container.dataAvail.append(self._output)
            self._current = None
            self._run_next()
        else:
            core.LOOP.post(self._next, where="Console line")

    # ------------------------------------------------------------ record mode
    def _next(self):
        if self.__dict__.get("_hs_closed") or self.finished:
            return
        if self.run >= len(self.cmdlist):
            self._finish()
            return
        cmd = self.cmdlist[self.run]
        self.run += 1
        status, output = _outcome(cmd)
        self.statuses.append(status)
        if status:
            self.errorOcurred = True
        core.record("console.command", cmd=cmd, status=status, output=output)
        if output:
            self["text"].appendText(output)
        if self.__dict__.get("_hs_stop"):
            self._finish()
            return
        core.LOOP.post(self._next, where="Console line")

    # ------------------------------------------------------------ run mode
    def _run_next(self):
        if self.run >= len(self.cmdlist):
            self._finish()
            return
        cmd = self.cmdlist[self.run]
        self.run += 1
        self._current = [cmd, []]
        # a character split between two reads is shown whole
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        if self.container.execute(cmd):
            self._line_ended(-1)

    def _output(self, data):
        self._current[1].append(data)
        text = self._decoder.decode(data)
        if text:
            self["text"].appendText(text)

    def _line_ended(self, status):
        cmd, output = self._current
        self._current = None
        self.statuses.append(status)
        if status:
            self.errorOcurred = True
        core.record("console.command", cmd=cmd, status=status,
                    output=b"".join(output).decode("utf-8", "replace"))
        self._run_next()

    def _closing(self):
        if self.container is not None and self.container.running():
            self.container.kill()

    # ------------------------------------------------------------ both
    def _finish(self):
        self.finished = True
        if self.showStartStopText:
            self["text"].appendText("\n" + _("Execution finished!!"))
        if self.finishedCallback is not None:
            self.finishedCallback()
        if self.closeOnSuccess and not self.errorOcurred:
            self.close()

    def cancel(self):
        if self.finished:
            self.close()
        elif self.mode == "run":
            if self.container.running():
                self.container.kill()
                cmd, output = self._current
                core.record("console.command", cmd=cmd, status=None,
                            output=b"".join(output).decode("utf-8", "replace"))
            self.finished = True
            self.close()
        else:
            self.__dict__["_hs_stop"] = True
            self.finishedCallback = None
            self.closeOnSuccess = True
            self.errorOcurred = False
