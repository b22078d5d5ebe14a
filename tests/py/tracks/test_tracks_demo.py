"""The simulator's track-menu scenario, driven as a viewer would: switch the audio track, show
subtitles, open their settings."""
import os
import shutil
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def test_switching_tracks_and_subtitles_in_the_demo(host, film):
    sys.path.insert(0, os.path.join(REPO, "sim"))
    try:
        import run
        from scenarios import tracks
    finally:
        sys.path.remove(os.path.join(REPO, "sim"))
    target = host.root.map("/media/hdd/movie/Track demo (2024).mkv")
    os.makedirs(os.path.dirname(target))
    shutil.copy(film, target)                            # the scenario keeps a film that is there
    tracks.demo_tracks(host)
    host.run_pending()
    screen = "\n".join(run.frame(host))
    assert "== AudioSelection - Select audio track (top)" in screen
    assert "> 1  AC3  English  X" in screen and "2  AAC  Croatian" in screen
    host.press("DOWN")
    host.press("OK")                                     # the Croatian sound
    demo = host.top()
    assert demo["audio"].getText() == "Audio: track 2, hrv AAC"
    host.press("SUBTITLE")
    host.press("DOWN")
    host.press("OK")                                     # the Croatian subtitles
    assert demo["subtitle"].getText() == "Subtitles: hrv, track 2"
    host.press("2")
    assert "== QuickSubtitlesConfigMenu" in "\n".join(run.frame(host))
    host.press("EXIT")
    assert host.top() is demo
