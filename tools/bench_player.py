#!/usr/bin/python3
"""Benchmark of the player screen's start check, which runs every second on the main loop until
playback starts and has the subtitle plugin load the subtitle file found beside the film, in a
folder of 100 000 entries, for a film that does not start:

    the first tick, the folder listed ahead since the play step       <= 1 ms
    the longest slice of that listing (one turn of the main loop)     <= 1 ms
    a later tick                                                      < 100 us

each with the plugin's own loading aside (its cost is the plugin's; the whole tick with the
stand-in's loading is shown beside the later tick's figure). The first two are the least of
several starts; a slice counts its processor time."""
import os
import shutil
import sys
import tempfile
import time

import benchlib

ENTRIES = 100000
SRT = "1\n00:00:00,000 --> 00:00:01,000\nHello\n"


def timed_timers():
    """Notes the processor time of every firing of the stand-in's timers: [(timer, seconds)]. A
    slice's processor time is what it takes of the main loop; on a shared machine its wall time
    also counts the turns of other processes."""
    from enigma import eTimer
    fired = []
    fire = eTimer._fire

    def timed(timer):
        start = time.thread_time()
        fire(timer)
        fired.append((timer, time.thread_time() - start))
    eTimer._fire = timed
    return fired


def first_tick(host, kp, film, fired):
    """A start of the player: the seconds of its first tick, and the processor time of each slice
    of the listing made ahead of it."""
    player = host.open(kp.KIVplayer, film, "Film")
    loaded = []
    player.loadSubs = lambda path, **kwargs: loaded.append(path)
    del fired[:]
    host.advance(200)                             # the play step, and the listing ahead of the first tick
    listing = player._KIVplayer__listingTimer
    slices = [seconds for timer, seconds in fired if timer is listing]
    start = time.perf_counter()
    player._KIVplayer__isServiceStartedForReal()
    first = time.perf_counter() - start
    assert loaded == [os.path.join(os.path.dirname(film), "Film.srt")], loaded
    return first, slices, player


def main():
    benchlib.use_image()
    work = tempfile.mkdtemp(prefix="kiv-bench-player-")
    os.environ["KIV_ROOT"] = os.path.join(work, "root")
    os.makedirs(os.environ["KIV_ROOT"])
    try:
        folder = os.path.join(work, "movies")
        os.makedirs(folder)
        with open(os.path.join(folder, "Film.mkv"), "wb") as f:
            f.write(b"no film in here" * 64)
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
        fired = timed_timers()
        film = os.path.join(folder, "Film.mkv")
        host.service.script(film, start_delay=None)   # never starts: the check keeps ticking
        starts = []
        for _ in range(benchlib.ROUNDS):
            first, slices, player = first_tick(host, kp, film, fired)
            starts.append((first, max(slices), len(slices)))
            player.close()
            host.run_pending()
        player = first_tick(host, kp, film, fired)[2]
        benchlib.group("player screen: the start check in a folder of %d entries" % ENTRIES)
        first, _, count = min(starts)
        benchlib.figure("start check, the first tick", first * 1e6, 1000, "us",
                        detail="the folder listed ahead in %d slices" % count)
        longest = min(longest for _, longest, _ in starts)
        benchlib.figure("start check, the longest slice of the listing", longest * 1e6, 1000, "us",
                        detail="processor time")
        tick = player._KIVplayer__isServiceStartedForReal
        per_tick = benchlib.least(tick, rounds=9, repeat=100)
        del player.loadSubs                           # the stand-in plugin's own loading
        whole = benchlib.least(tick, rounds=9, repeat=100)
        benchlib.figure("start check, a later tick", per_tick * 1e6, 100, "us",
                        detail="with the stand-in plugin's loading %.0f us" % (whole * 1e6))
        player.close()
        host.run_pending()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
