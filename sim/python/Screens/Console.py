"""The host's console screen: runs its lines one after another and shows their output.

As both host families, the first line starts when the screen is laid out (inside Session.open),
each further one from `runFinished`, the end of the one before; a line the container refuses
(one that is not strict UTF-8) raises there: a failed open for the first, a crash for the others.
Output goes through `dataAvail`, which decodes each read strictly as the receiver family does: an
invalid byte, or a character split between two reads, is a crash.

Mode "record" (the default): no process runs; each line completes with the scripted status and
output (host.console.script, a str or bytes), one line per loop round. Mode "run"
(host.console_mode("run")): each line runs as a real child through an eConsoleAppContainer;
standard output and standard error reach `dataAvail` as they arrive. Either way every line records
`console.command` with its status; when the last one has ended, `finishedCallback()` runs, and
with `closeOnSuccess` a run whose lines all gave 0 closes the console. EXIT while a line runs
ends it (the child is killed), runs no further line and closes the console."""
import re

from Components.ActionMap import ActionMap
from Components.ScrollLabel import ScrollLabel
from Screens.Screen import Screen
from enigma import eConsoleAppContainer
from enigma._console import check_command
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
        self._current = None
        self.container = eConsoleAppContainer()
        self.container.appClosed.append(self.runFinished)
        self.container.dataAvail.append(self._keep)
        self.container.dataAvail.append(self.dataAvail)
        self["text"] = ScrollLabel("")
        self["actions"] = ActionMap(["WizardActions", "DirectionActions"],
                                    {"ok": self.cancel, "back": self.cancel,
                                     "up": self["text"].pageUp, "down": self["text"].pageDown}, -1)
        self.setTitle(title)
        self.onLayoutFinish.append(self.startRun)
        self.onClose.append(self._closing)

    def startRun(self):
        if self.showStartStopText:
            self["text"].setText(_("Execution progress:") + "\n\n")
        if self.cmdlist:
            self._execute()
        else:
            core.LOOP.post(self._finish_unless_closed, where="Console line")

    def _execute(self):
        cmd = self.cmdlist[self.run]
        self._current = [cmd, []]
        if self.mode == "run":
            if self.container.execute(cmd):
                self.runFinished(-1)
        else:
            check_command((cmd,))
            core.LOOP.post(self._complete, where="Console line")

    def _keep(self, data):
        if self._current is not None:
            self._current[1].append(data)

    def dataAvail(self, data):
        self["text"].appendText(data.decode())

    def runFinished(self, retval):
        cmd, output = self._current
        self._current = None
        self.statuses.append(retval)
        if retval:
            self.errorOcurred = True
        core.record("console.command", cmd=cmd, status=retval,
                    output=b"".join(output).decode("utf-8", "replace"))
        self.run += 1
        if self.__dict__.get("_hs_stop") or self.run >= len(self.cmdlist):
            self._finish()
        else:
            self._execute()

    # ------------------------------------------------------------ record mode
    def _complete(self):
        """The scripted outcome of the current line."""
        if self.__dict__.get("_hs_closed") or self.finished:
            return
        status, output = _outcome(self._current[0])
        if output:
            data = output.encode("utf-8") if isinstance(output, str) else output
            for fn in list(self.container.dataAvail):
                core.call_host(fn, data, where="dataAvail callback " + core._name_of(fn))
        self.runFinished(status)

    def _finish_unless_closed(self):
        if not self.__dict__.get("_hs_closed") and not self.finished:
            self._finish()

    def _closing(self):
        if self.container.running():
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
