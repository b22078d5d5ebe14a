"""The software manager's settings backup and restore (stand-in). `BackupScreen` closes with what
the test scripts (OK: True, EXIT: False); `RestoreScreen` only shows. The backup place answers
from PLACES (box paths, mapped under KIV_ROOT when asked)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

try:
    from hostsim import core as _core
except ImportError:
    _core = None

DEFAULT_PLACES = {"path": "/media/hdd/backup", "old_path": "/media/hdd/backup_old",
                  "filename": "enigma2settingsbackup.tar.gz"}
PLACES = dict(DEFAULT_PLACES)


def _box(path):
    return _core.map_path(path) if _core is not None else path


def getBackupPath():
    return _box(PLACES["path"])


def getOldBackupPath():
    return _box(PLACES["old_path"])


def getBackupFilename():
    return PLACES["filename"]


class _Plain(Screen):
    TEXT = ""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_(self.TEXT))


class BackupSelection(_Plain):
    skin = """<screen name="BackupSelection" position="center,center" size="900,400" title="Backup selection">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""
    TEXT = "Files and folders of the settings backup"

    def __init__(self, session):
        _Plain.__init__(self, session)
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)


class RestoreMenu(BackupSelection):
    skin = """<screen name="RestoreMenu" position="center,center" size="900,400" title="Restore">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""
    TEXT = "Saved settings backups"


class BackupScreen(_Plain):
    skin = """<screen name="BackupScreen" position="center,center" size="900,400" title="Backup">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""
    TEXT = "Backing up the settings..."

    def __init__(self, session, runBackup=False):
        _Plain.__init__(self, session)
        self.runBackup = runBackup
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.ok, "cancel": self.cancel}, -1)

    def ok(self):
        self.close(True)

    def cancel(self):
        self.close(False)


class RestoreScreen(_Plain):
    skin = """<screen name="RestoreScreen" position="center,center" size="900,400" title="Restore">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""
    TEXT = "Restoring the settings; the receiver restarts afterwards"

    def __init__(self, session, runRestore=False):
        _Plain.__init__(self, session)
        self.runRestore = runRestore
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)


if _core is not None:
    def _reset():
        PLACES.clear()
        PLACES.update(DEFAULT_PLACES)
    _core.on_reset(_reset)
