# The file manager's pane: a list widget over a real folder, or over the device list when it has
# no folder. Rows are (display text, FileEntry) pairs shown by the host's native list, so skin
# geometry and key navigation serve it as they serve any list.
import configparser
import os
import re

from . import _
from ._listbox import ListWidget
from ._outside import box, record

EXTENSIONS_MOVIE = frozenset(("mkv", "mp4", "avi", "ts", "m2ts", "mts", "tsv", "stream", "mpg",
                              "mpeg", "mov", "wmv", "flv", "webm", "m4v", "vob", "iso", "divx"))
EXTENSIONS_MUSIC = frozenset(("mp3", "flac", "ogg", "wav", "m4a", "aac", "wma", "ac3", "dts", "mka"))
EXTENSIONS_TEXT = frozenset(("txt", "log", "conf", "cfg", "xml", "json", "ini", "srt", "nfo",
                             "list", "lst", "md"))
EXTENSIONS_PICTURE = frozenset(("jpg", "jpeg", "png", "bmp", "gif"))
EXTENSIONS_IPK = frozenset(("ipk",))
EXTENSIONS_SCRIPT = frozenset(("sh", "py"))
EXTENSIONS_ZIP = frozenset(("zip",))
EXTENSIONS_TAR = frozenset(("tar", "gz", "tgz", "bz2", "xz"))
EXTENSIONS_RAR = frozenset(("rar",))
EXTENSIONS_ARCHIVE = frozenset(("7z",))

ADD_SOURCE = "dodaj_novi_izvor"

PARENT, FOLDER, FILE, DEVICE, NETWORK, ADD = "parent", "folder", "file", "device", "network", "add"


class FileEntry(object):
    """One row: its kind, what getFilename gives for it and the real folder it leads to."""
    __slots__ = ("kind", "name", "target")

    def __init__(self, kind, name, target=None):
        self.kind = kind
        self.name = name        # getFilename's answer
        self.target = target    # real folder entered by descent (None: the device list)

    def key(self):
        return (self.kind, self.name)

    def __repr__(self):
        return "FileEntry(%r, %r)" % (self.kind, self.name)


def _with_slash(path):
    return path if path.endswith("/") else path + "/"


def _name_key(name):
    return (name.lower(), name)


def _shown(name):
    """A row's text: the receiver's list draws UTF-8 only, so a name that is not (a FAT stick's
    Latin-1) shows U+FFFD where it cannot be drawn; the row's entry keeps the name."""
    return os.fsencode(name).decode("utf-8", "replace")


def network_sources(config_path):
    """Sections of the rclone file that describe a remote (they have a "type" key)."""
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        if not parser.read(config_path, encoding="utf-8"):
            return []
    except (configparser.Error, OSError, UnicodeDecodeError):
        return []
    return [s for s in parser.sections() if parser.has_option(s, "type")]


def mount_points(table):
    """Mount points of a mount table's text (the kernel's form: the second field of a line, with
    "\\040" and the like for a blank)."""
    points = []
    for line in table.splitlines():
        fields = line.split()
        if len(fields) >= 2:
            points.append(re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), fields[1]))
    return points


class FileList(ListWidget):
    """As the host's own list: the main loop reads the mount table and the folder it lists (its
    names and what each is), nothing else; a share asleep beside it holds no listing."""
    # Storage places of the device list (real folder paths ending in "/"); None: the root and
    # the mount points under /media/ of the box's mount table, read at each listing.
    DEVICES = None

    def __init__(self, directory, showDirectories=True, showFiles=True, showMountpoints=True,
                 matchingPattern=None, useServiceRef=False, inhibitDirs=False,
                 inhibitMounts=False, isTop=False, enableWrapAround=False,
                 additionalExtensions=None):
        self.fileList = []
        ListWidget.__init__(self, self.fileList, enableWrapAround)
        self.showDirectories = showDirectories
        self.showFiles = showFiles
        self.showMountpoints = showMountpoints
        self.matchingPattern = matchingPattern
        self._pattern = re.compile(matchingPattern) if matchingPattern else None
        self.useServiceRef = useServiceRef
        self.inhibitDirs = list(inhibitDirs) if inhibitDirs else []
        self.inhibitMounts = list(inhibitMounts) if inhibitMounts else []
        self.isTop = isTop
        self.additionalExtensions = additionalExtensions
        self.refresh_count = 0
        self.current_directory = None
        self.top_directory = _with_slash(directory) if (isTop and directory) else None
        self.changeDir(directory)

    # --- listing -------------------------------------------------------------------------

    def devices(self):
        if self.DEVICES is not None:
            return [_with_slash(d) for d in self.DEVICES]
        try:
            with open(box("/proc/mounts"), encoding="utf-8", errors="surrogateescape") as f:
                table = f.read()
        except OSError:
            table = ""
        media = sorted({_with_slash(p) for p in mount_points(table) if p.startswith("/media/") and p != "/media/"},
                       key=_name_key)
        return [box("/")] + [box(p) for p in media]

    def _network(self):
        from .settings import _RCLONE_CONFIG
        return network_sources(_RCLONE_CONFIG)

    def _device_roots(self):
        """Folders whose parent row leads back to the device list."""
        roots = set(self.devices())
        roots.update(box("/net/%s/" % s) for s in self._network())
        return roots

    def _device_rows(self):
        rows = []
        if self.showMountpoints:
            for path in self.devices():
                if path in self.inhibitMounts:
                    continue
                rows.append((_shown(self._box_text(path)), FileEntry(DEVICE, path, path)))
        for section in self._network():
            name = "/net/%s/" % section
            rows.append((name, FileEntry(NETWORK, name, box(name))))
        rows.append((_("Add new network source"), FileEntry(ADD, ADD_SOURCE)))
        return rows

    @staticmethod
    def _box_text(path):
        root = box("/")
        if path.startswith(root):
            return "/" + path[len(root):]
        return path

    def _parent_target(self, directory):
        if directory in self._device_roots() or directory == "/":
            return None
        return os.path.dirname(directory.rstrip("/")).rstrip("/") + "/"

    def _folder_rows(self, directory):
        rows = []
        if not (self.isTop and directory == self.top_directory):
            target = self._parent_target(directory)
            rows.append(("..", FileEntry(PARENT, target, target)))
        try:
            names = os.listdir(directory)
        except OSError:
            names = []
        folders, files = [], []
        for name in names:
            full = directory + name
            if os.path.isdir(full):
                if self.showDirectories and _with_slash(full) not in self.inhibitDirs:
                    folders.append(name)
            elif self.showFiles and (self._pattern is None or self._pattern.search(name)):
                files.append(name)
        for name in sorted(folders, key=_name_key):
            path = directory + name + "/"
            rows.append((_shown(name) + "/", FileEntry(FOLDER, path, path)))
        for name in sorted(files, key=_name_key):
            rows.append((_shown(name), FileEntry(FILE, name)))
        return rows

    def changeDir(self, directory, select=None):
        """Lists `directory` (None: the device list); marks the row whose name is `select`."""
        if directory is not None:
            directory = _with_slash(directory)
        self.current_directory = directory
        rows = self._device_rows() if directory is None else self._folder_rows(directory)
        self.fileList[:] = rows
        self.setList(self.fileList)
        index = 0
        if select is not None:
            for i, (_text, entry) in enumerate(rows):
                if entry.name == select or entry.target == select:
                    index = i
                    break
        self.moveToIndex(index)

    def refresh(self):
        """Lists the folder again, keeping the selected row when it is still there."""
        self.refresh_count += 1
        record("FileList", "refresh", pane=self, directory=self.current_directory)
        current = self.getSelection()
        old_index = self.getSelectionIndex() or 0
        self.changeDir(self.current_directory)
        if current is not None:
            for i, (_text, entry) in enumerate(self.fileList):
                if entry.key() == current.key():
                    self.moveToIndex(i)
                    return
        if self.fileList:
            self.moveToIndex(min(old_index, len(self.fileList) - 1))

    # --- queries -------------------------------------------------------------------------

    def getSelection(self):
        row = self.getCurrent()
        return row[1] if row else None

    def getCurrentDirectory(self):
        return self.current_directory

    def getFilename(self):
        entry = self.getSelection()
        return entry.name if entry is not None else None

    def canDescent(self):
        entry = self.getSelection()
        return entry is not None and entry.kind in (PARENT, FOLDER, DEVICE, NETWORK)

    def descent(self):
        entry = self.getSelection()
        if not self.canDescent():
            return
        came_from = self.current_directory
        if entry.kind == PARENT:
            # going up: mark the folder (or device row) we came from
            self.changeDir(entry.target, select=came_from)
        else:
            self.changeDir(entry.target)

