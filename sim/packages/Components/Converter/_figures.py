"""What the image's two text converters show, by converter type. A test scripts a figure with
host.converters[<type>] = text; otherwise it is computed from /proc/meminfo and /proc/cpuinfo
under KIV_ROOT. Types the converters do not know show an empty text."""
from hostsim import boxfiles
from hostsim import core

FIGURES = {}


@core.on_reset
def _reset():
    FIGURES.clear()


def _mb(key):
    kb = boxfiles.meminfo_kb(key)
    return "%d MB" % (kb // 1024) if kb is not None else ""


def _free_short():
    free, total = boxfiles.meminfo_kb("MemFree"), boxfiles.meminfo_kb("MemTotal")
    if free is None or not total:
        return ""
    return "%d MB (%d%%)" % (free // 1024, free * 100 // total)


_COMPUTED = {
    "MemFree,Short": _free_short,
    "MemFree,Supershort": lambda: _mb("MemFree"),
    "RAMtotal": lambda: _mb("MemTotal"),
    "RAMfree": lambda: _mb("MemFree"),
    "cpuArch": boxfiles.cpu_arch,
    "HddTemp": lambda: "",
}


def figure(type):
    if type in FIGURES:
        return FIGURES[type]
    compute = _COMPUTED.get(type)
    return compute() if compute is not None else ""


class TextConverter:
    """A converter made with its type text alone; it needs no source."""

    def __init__(self, type):
        self.type = type
        self.source = None

    def getText(self):
        return figure(self.type)

    text = property(getText)
