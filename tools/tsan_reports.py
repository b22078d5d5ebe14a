#!/usr/bin/python3
"""The ThreadSanitizer reports of a run (its log files, TSAN_OPTIONS=log_path=FOLDER/tsan) that
name our code: a frame of one of the image's modules or of our sources (SOURCES). The interpreter
is not built for the sanitizer, so a report that only names it, or the C library, says nothing of
ours and is counted apart.

usage: tsan_reports.py FOLDER IMAGE SOURCES
Prints each report of ours whole and a count of the others; exits 1 when there is one of ours.
"""
import os
import sys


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


def main():
    folder, image, sources = sys.argv[1], os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3])
    ours, others = [], []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), errors="replace") as f:
            for report in reports(f.read()):
                if image in report or sources + "/" in report:
                    ours.append(report)
                else:
                    others.append(report)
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
