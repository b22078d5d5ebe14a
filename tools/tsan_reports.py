#!/usr/bin/python3
"""The ThreadSanitizer reports of a run (its log files, TSAN_OPTIONS=log_path=FOLDER/tsan) that
name our code, judged from the reports' own frames: a frame in one of our modules (the shared
objects of the TREES, by base name as the sanitizer prints a stripped module, "main.so+0x124392",
or by a path inside a tree), or at a line of one of our sources (SOURCES, the checkout: a file
below its src/ or tests/, wherever the build that compiled it lay). The interpreter is not built
for the sanitizer, so a report that only names it, or the C library, says nothing of ours and is
counted apart.

usage: tsan_reports.py FOLDER SOURCES TREE...
Prints each report of ours whole and a count of the others; exits 1 when there is one of ours.
"""
import os
import re
import sys

# "    #3 name file:line:column (module+0x1234)": the module closes the frame's line, the source
# (when the module has its symbols) stands before it
FRAME = re.compile(r"^\s*#\d+ .*\((?P<module>[^()]+)\+0x[0-9a-fA-F]+\)\s*$")
SOURCE = re.compile(r" (?P<file>/?[^ ]+?\.(?:c|cc|cpp|h|hpp|inc))(?::\d+)+ ")
# the folders of a checkout whose files are ours
OWN_FOLDERS = ("src", "tests", "native")


def reports(text):
    """Each report of a log: from its WARNING line to the line of '=' that ends it."""
    block = None
    for line in text.splitlines():
        if line.startswith("WARNING: ThreadSanitizer:"):
            block = [line]
        elif block is not None:
            if line.startswith("=================="):
                yield "\n".join(block)
                block = None
            else:
                block.append(line)
    if block:
        yield "\n".join(block)


class Ours:
    """What a frame must name to be ours: a module of the trees, or one of the checkout's sources."""

    def __init__(self, sources, trees):
        self.trees = [os.path.realpath(t) + "/" for t in trees]
        self.modules = set()
        for tree in self.trees:
            for folder, _, names in os.walk(tree):
                self.modules.update(n for n in names if ".so" in n)
        self.sources = set()
        top = os.path.realpath(sources)
        for own in OWN_FOLDERS:
            for folder, _, names in os.walk(os.path.join(top, own)):
                rel = os.path.relpath(folder, top)
                self.sources.update(os.path.join(rel, n) for n in names)

    def module(self, name):
        return os.path.basename(name) in self.modules and ("/" not in name or any(
            os.path.realpath(name).startswith(t) for t in self.trees))

    def source(self, path):
        # a build tree's relative names ("../../src/core/x.cpp") as the compiler's folder made them
        parts = os.path.normpath(path).split("/")
        return any("/".join(parts[i:]) in self.sources for i in range(len(parts)) if parts[i] in OWN_FOLDERS)

    def __call__(self, report):
        for line in report.splitlines():
            frame = FRAME.match(line)
            if not frame:
                continue
            if self.module(frame.group("module")):
                return True
            source = SOURCE.search(line)
            if source and self.source(source.group("file")):
                return True
        return False


def main():
    folder, sources, trees = sys.argv[1], sys.argv[2], sys.argv[3:]
    ours_of = Ours(sources, trees)
    ours, others = [], []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), errors="replace") as f:
            for report in reports(f.read()):
                (ours if ours_of(report) else others).append(report)
    for report in ours:
        print(report + "\n")
    # the others by their summary line
    for report in others:
        lines = report.splitlines()
        summary = next((line for line in lines if line.startswith("SUMMARY:")), lines[0])
        print("not ours: " + summary)
    print("ThreadSanitizer: %d report(s) naming our code, %d naming only the interpreter or the C library"
          % (len(ours), len(others)))
    return 1 if ours else 0


if __name__ == "__main__":
    sys.exit(main())
