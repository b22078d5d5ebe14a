#!/usr/bin/python3
"""Benchmark of the player screen: the search for a subtitle file beside the film, which runs
every second on the main loop until playback starts, in a folder of 20 000 entries, against
`ls -f` of that folder. Goal: at most 2x. Run after ./kiv build (KIV_BUILD names another build
folder)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import types
import warnings

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD") or "build")
sys.path.insert(0, os.path.join(BUILD, "image", "usr", "lib", "enigma2", "python"))

ENTRIES = 20000


def best(fn, rounds=7):
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    work = tempfile.mkdtemp(prefix="kiv-bench-player-")
    os.environ["KIV_ROOT"] = os.path.join(work, "root")
    os.makedirs(os.environ["KIV_ROOT"])
    try:
        folder = os.path.join(work, "movies")
        os.makedirs(folder)
        for name in ("Film.mkv", "Film.srt", "Film.en.srt", "Film.vtt"):
            open(os.path.join(folder, name), "wb").close()
        for i in range(ENTRIES - 4):
            open(os.path.join(folder, "clip%05d.%s" % (i, ("mkv", "srt", "jpg", "nfo")[i % 4])), "wb").close()
        import hostsim
        hostsim.start()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            import Tools.KIVplayer.kivplayer as kp
        player = types.SimpleNamespace(convertVTT=True)
        film = os.path.join(folder, "Film.mkv")
        search = lambda: kp.KIVplayer.getAllLocalSubtitles(player, film)  # noqa: E731
        found = search()
        ls = shutil.which("ls")
        base = best(lambda: subprocess.run([ls, "-f", folder], stdout=subprocess.DEVNULL, check=True))
        ours = best(search)
        ratio = ours / base
        print("== player screen")
        print("local subtitle search, folder of %d entries (found %s): %.4f s, ls -f %.4f s: ratio %.2f "
              "(target <= 2) %s" % (ENTRIES, os.path.basename(found), ours, base, ratio,
                                   "ok" if ratio <= 2 else "OVER TARGET"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
