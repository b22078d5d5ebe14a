"""Service references."""

_REFUSED = "Wrong number or type of arguments for overloaded function 'new_eServiceReference'"


def _text(value):
    """Whether the host's std::string takes `value`: a str it can write as UTF-8 (a file name's
    surrogate escapes cannot be)."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return True


def _checked_text(method, signature, value):
    if not isinstance(value, str) or not _text(value):
        raise TypeError("in method 'eServiceReference_%s', arguments (%r,) fit none of %s"
                        % (method, type(value).__name__, signature))
    return value


class eServiceReference:
    idDVB, idFile, idServiceMP3 = 1, 2, 4097
    isDirectory, mustDescent, canDescent, flagDirectory = 1, 2, 4, 7

    def __init__(self, *args):
        self.type, self.flags, self._data, self._path, self._name = -1, 0, [0] * 8, "", ""
        # both host families hand the texts to a std::string through SWIG, which refuses a str
        # that is not UTF-8 as it refuses a wrong type
        if any(isinstance(a, str) and not _text(a) for a in args):
            raise TypeError(_REFUSED)
        if len(args) == 1 and isinstance(args[0], eServiceReference):
            o = args[0]
            self.type, self.flags, self._data = o.type, o.flags, list(o._data)
            self._path, self._name = o._path, o._name
        elif len(args) == 1 and isinstance(args[0], str):
            self._parse(args[0])
        elif len(args) == 3:
            self.type, self.flags, self._path = int(args[0]), int(args[1]), str(args[2])
        elif args:
            raise TypeError("eServiceReference(text) or eServiceReference(type, flags, path)")

    def _parse(self, text):
        parts = text.split(":", 10)
        try:
            self.type = int(parts[0])
            self.flags = int(parts[1])
            self._data = [int(p or "0", 16) for p in parts[2:10]] + [0] * (10 - len(parts))
        except (ValueError, IndexError):
            self.type = -1
            return
        rest = parts[10] if len(parts) > 10 else ""
        # the path may hold "%3a" for ":" (URLs); the name follows the last ":"
        if ":" in rest:
            path, name = rest.split(":", 1)
        else:
            path, name = rest, ""
        self._path = path.replace("%3a", ":").replace("%3A", ":")
        self._name = name

    def toString(self):
        head = f"{self.type}:{self.flags}:" + ":".join(f"{d:X}" for d in self._data[:8])
        text = head + ":" + self._path.replace(":", "%3a")
        if self._name:
            text += ":" + self._name
        return text

    def getPath(self):
        return self._path

    def setPath(self, path):
        self._path = _checked_text("setPath", "setPath(const std::string &n)", path)

    def getName(self):
        return self._name

    def setName(self, name):
        self._name = _checked_text("setName", "setName(const std::string &s)", name)

    def valid(self):
        return self.type != -1

    def getData(self, i):
        return self._data[i]

    def setData(self, i, v):
        self._data[i] = int(v)

    def __eq__(self, other):
        return isinstance(other, eServiceReference) and self.toString() == other.toString()

    def __hash__(self):
        return hash(self.toString())

    def __repr__(self):
        return f"eServiceReference({self.toString()!r})"
