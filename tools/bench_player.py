#!/usr/bin/python3
"""Benchmark of the player screen's start check, which runs every second on the main loop until
playback starts and has the subtitle plugin load the subtitle file found beside the film: one
tick, in a folder of 20 000 entries, for a film that does not start. Goal: under 100 us a tick,
the plugin's own loading aside (its cost is the plugin's; the whole tick with the stand-in's
loading and the first tick, which lists the folder, are shown beside the figure)."""
import os
import shutil
import sys
import tempfile
import time

import benchlib

ENTRIES = 20000
SRT = "1\n00:00:00,000 --> 00:00:01,000\nHello\n"


def main():
    benchlib.use_image()
    work = tempfile.mkdtemp(prefix="kiv-bench-player-")
    os.environ["KIV_ROOT"] = os.path.join(work, "root")
    os.makedirs(os.environ["KIV_ROOT"])
    try:
        folder = os.path.join(work, "movies")
        os.makedirs(folder)
        with open(os.path.join(folder, "Film.mkv"), "wb") as f:
            f.write(b"no film in here" * 64)        # never starts: the check keeps ticking
        for name in ("Film.srt", "Film.en.srt", "Film.vtt"):
            with open(os.path.join(folder, name), "w") as f:
                f.write(SRT)
        for i in range(ENTRIES - 4):
            open(os.path.join(folder, "clip%05d.%s" % (i, ("mkv", "srt", "jpg", "nfo")[i % 4])), "wb").close()
        past = time.time() - 600                      # a folder nobody is writing to
        os.utime(folder, (past, past))
        import hostsim
        host = hostsim.start()
        import Tools.KIVplayer.kivplayer as kp
        player = host.open(kp.KIVplayer, os.path.join(folder, "Film.mkv"), "Film")
        host.advance(200)                             # the play step; the check's timer runs
        tick = player._KIVplayer__isServiceStartedForReal
        start = time.perf_counter()
        tick()
        first = time.perf_counter() - start
        loaded = [e.path for e in host.events("outside.subtitles.loadSubs")]
        assert loaded == [os.path.join(folder, "Film.srt")], loaded
        benchlib.group("player screen: the start check in a folder of %d entries" % ENTRIES)
        whole = benchlib.least(tick, rounds=9, repeat=100)
        player.loadSubs = lambda *args, **kwargs: None
        per_tick = benchlib.least(tick, rounds=9, repeat=100)
        benchlib.figure("start check, one tick", per_tick * 1e6, 100, "us",
                        detail="with the stand-in plugin's loading %.0f us; the first tick, with the search, %.0f us"
                        % (whole * 1e6, first * 1e6))
        player.close()
        host.run_pending()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
