"""The image tree as a receiver installs it: every module and program loads only the libraries it
uses (those its dynamic section names, and libcurl, which the HTTP client opens at its first
request), and carries no debug information; that stays in the build tree, in a file the
installed one names and that matches it."""
import os
import re
import struct
import zlib

import pytest

from buildtree import BUILD

IMAGE = os.path.join(BUILD, "image")
DEBUG = os.path.join(BUILD, "debug")
PY = "usr/lib/enigma2/python/"

# The C and C++ run-time, which every one of them may load; the dynamic loader's name depends on
# the processor.
RUNTIME = {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6", "libdl.so.2"}
LOADER = re.compile(r"ld-linux[-\w.]*\.so\.\d+$")
WEB = {"libcurl.so.4"}
# Libraries a file may open itself, by name.
OPENED = WEB
TEXT_DETECTION = {"libuchardet.so.0"}
# zlib, which inflates a .tar.gz for its tool (the box's interpreter loads it too)
INFLATING = {"libz.so.1"}
SDK = {"libhi_msp.so", "libhi_common.so"}

# Each file of the image that holds code, with what it may load beyond the run-time.
MAY_NEED = {
    PY + "Plugins/SystemPlugins/FileManagerKIV/main.so": TEXT_DETECTION | INFLATING,
    PY + "Plugins/SystemPlugins/FileManagerKIV/KIVMessage.so": set(),
    PY + "Tools/KIVplayer/kivplayer.so": WEB,
    PY + "Tools/KIVplayer/trackmenu.so": set(),
    PY + "Plugins/Extensions/tManager/plugin.so": set(),
    PY + "Plugins/Extensions/tManager/KIVinfo.so": set(),
    PY + "Plugins/Extensions/tManager/camcycle.so": set(),
    PY + "Plugins/Extensions/tManager/tarne2swap.so": set(),
    PY + "Plugins/Extensions/tManager/kivpackets.so": set(),
    PY + "Plugins/Extensions/tManager/KIVcamdInstall.so": set(),
    PY + "Plugins/Extensions/tManager/netrestart.so": set(),
    PY + "Plugins/Extensions/tManager/clockentry.so": set(),
    PY + "Plugins/Extensions/tManager/clockentry2.so": set(),
    PY + "Plugins/Extensions/IMDbKIV/filmextra.so": WEB,
    PY + "Plugins/Extensions/SubsSupport/seekers/podnapisi/service.so": WEB,
    PY + "Plugins/Extensions/VortelKIV/gt/core.so": WEB,
    "usr/bin/drvloader": set(),
    "usr/bin/bootkeyd": SDK,
    "usr/lib/libaccelblit.so": SDK,
}
NATIVE = {"usr/bin/drvloader", "usr/bin/bootkeyd", "usr/lib/libaccelblit.so"}


class Elf:
    """The sections of an ELF file: `sections` maps each name to its contents (empty for those
    that take no room in the file); `wide` (64-bit) and `order` (struct's byte order) as it has
    them."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        self.wide, self.order = data[4] == 2, "<" if data[5] == 1 else ">"
        o = self.order
        if self.wide:
            (table,), (entry, count, names_at) = struct.unpack_from(o + "Q", data, 0x28), \
                struct.unpack_from(o + "HHH", data, 0x3A)
        else:
            (table,), (entry, count, names_at) = struct.unpack_from(o + "I", data, 0x20), \
                struct.unpack_from(o + "HHH", data, 0x2E)
        # name, type, flags, address, offset, size
        headers = [struct.unpack_from(o + ("IIQQQQ" if self.wide else "IIIIII"), data, table + i * entry)
                   for i in range(count)]
        names = data[headers[names_at][4]:][:headers[names_at][5]]
        nobits = 8
        self.sections = {_text(names, h[0]): b"" if h[1] == nobits else data[h[4]:h[4] + h[5]] for h in headers}

    def loads(self):
        """The libraries it names in its dynamic section (DT_NEEDED), and those of OPENED whose
        names its constant data holds."""
        dynamic, strings = self.sections[".dynamic"], self.sections[".dynstr"]
        form = self.order + ("qQ" if self.wide else "iI")
        needed = [_text(strings, value) for tag, value in struct.iter_unpack(form, dynamic) if tag == 1]
        return needed + [lib for lib in OPENED if lib.encode() + b"\0" in self.sections.get(".rodata", b"")]


def _text(table, at):
    return table[at:table.index(b"\0", at)].decode()


def code_files():
    """Image paths of every ELF file of the image."""
    found = []
    for folder, _, files in os.walk(IMAGE):
        for name in files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        found.append(os.path.relpath(path, IMAGE))
    return sorted(found)


def test_every_module_and_program_loads_only_what_it_uses():
    files = code_files()
    expected = {p for p in MAY_NEED if p not in NATIVE or os.path.exists(os.path.join(IMAGE, p))}
    assert set(files) == expected, "a file of the image without its row here, or a row without its file"
    wrong = {}
    for path in files:
        extra = [lib for lib in Elf(os.path.join(IMAGE, path)).loads()
                 if lib not in RUNTIME | MAY_NEED[path] and not LOADER.match(lib)]
        if extra:
            wrong[path] = extra
    assert not wrong, "libraries loaded that these files do not use: %s" % wrong


@pytest.mark.parametrize("path", sorted(MAY_NEED))
def test_the_image_is_stripped_and_its_debug_information_kept_beside_the_build(path):
    installed = os.path.join(IMAGE, path)
    if path in NATIVE and not os.path.exists(installed):
        pytest.skip("a build of the modules alone")
    elf = Elf(installed)
    assert not [n for n in elf.sections if n.startswith(".debug") or n == ".symtab"]
    link = elf.sections[".gnu_debuglink"]
    name, crc = _text(link, 0), struct.unpack_from(elf.order + "I", link, len(link) - 4)[0]
    assert name == os.path.basename(path)
    debug_file = os.path.join(DEBUG, path)
    with open(debug_file, "rb") as f:
        assert zlib.crc32(f.read()) == crc, "the debug file is not the one of this build"
    assert ".debug_info" in Elf(debug_file).sections
