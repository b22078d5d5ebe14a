#!/usr/bin/python3
"""Benchmark of the track menu: rebuilding a page (fillList) for a service with 100 audio and 200
subtitle tracks, on the audio page and on the subtitle page, against building the same row
tuples from the same service in a plain Python loop. Goal: at most 3x. Run after ./kiv build
(KIV_BUILD names another build folder)."""
import os
import sys
import tempfile
import time
import warnings

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD") or "build")
sys.path.insert(0, os.path.join(BUILD, "image", "usr", "lib", "enigma2", "python"))

AUDIO = 100
SUBTITLES = 200
LANGUAGES = ["eng", "hrv", "deu", "fra", "ita", "spa", "srp", "xx", "eng/deu", "und"]
TYPES = ["unknown", "embedded", "SSA file", "ASS file", "SRT file", "VOB file", "PGS file"]


def best_of(fn, rounds=7, repeat=30):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(repeat):
            fn()
        best = min(best, (time.perf_counter() - start) / repeat)
    return best


def python_audio_rows(session, codes, translate):
    service = session.nav.getCurrentService()
    audio = service.audioTracks()
    n = audio.getNumberOfTracks()
    current = audio.getCurrentTrack()
    rows = []
    for x in range(n):
        info = audio.getTrackInfo(x)
        language = " / ".join(translate(codes[c][0]) if c in codes else c for c in info.getLanguage().split("/"))
        rows.append((x, "", str(x + 1), info.getDescription() or "", language, "X" if current == x else ""))
    service.subtitle().getSubtitleList()
    return rows


def python_subtitle_rows(session, codes, translate, selected):
    service = session.nav.getCurrentService()
    service.audioTracks().getNumberOfTracks()
    rows = []
    for x in service.subtitle().getSubtitleList():
        language = "" if x[4] == "und" else (translate(codes[x[4]][0]) if x[4] in codes else x[4])
        if x[0] == 0:
            number, description = "%x" % x[1], "DVB"
        elif x[0] == 1:
            number, description = "%x%02x" % (x[3] or 8, x[2]), "teletext"
        elif x[0] == 2:
            number = str(int(x[1]) + 1)
            description = TYPES[x[2]] if 0 <= x[2] < len(TYPES) else translate("unknown") + ": " + str(x[2])
        else:
            number, description = str(x[1]), "?"
        rows.append((x, "", number, description, language, "X" if x[:4] == selected[:4] else ""))
    return rows


def main():
    warnings.simplefilter("ignore")
    with tempfile.TemporaryDirectory(prefix="kiv-bench-tracks-") as tmp:
        os.environ["KIV_ROOT"] = tmp
        import hostsim
        host = hostsim.start()
        _ = hostsim.translate
        from enigma import eServiceReference
        from Tools.ISO639 import LanguageCodes
        import Tools.KIVplayer.trackmenu as tm
        tracks = [(LANGUAGES[i % len(LANGUAGES)], "AC3" if i % 3 else "") for i in range(AUDIO)]
        subtitles = [(i % 3, i, i % 8, i % 2, LANGUAGES[i % len(LANGUAGES)]) for i in range(SUBTITLES)]
        host.service.script("/media/hdd/movie/many.mkv", tracks=tracks, subtitles=subtitles)
        host.session.nav.playService(eServiceReference(4097, 0, "/media/hdd/movie/many.mkv"))
        host.run_pending()
        bar = host.session.infobar
        bar.enableSubtitle(subtitles[7])
        screen = host.open(tm.AudioSelection)
        assert len(screen["streams"].list) == AUDIO
        audio_page = best_of(screen.fillList)
        audio_python = best_of(lambda: python_audio_rows(host.session, LanguageCodes, _))
        assert python_audio_rows(host.session, LanguageCodes, _) == screen["streams"].list
        screen.keyAudioSubtitle()
        assert len(screen["streams"].list) == SUBTITLES
        subtitle_page = best_of(screen.fillList)
        subtitle_python = best_of(lambda: python_subtitle_rows(host.session, LanguageCodes, _, subtitles[7]))
        assert python_subtitle_rows(host.session, LanguageCodes, _, subtitles[7]) == screen["streams"].list
        print("== track menu: one page rebuilt, %d audio and %d subtitle tracks" % (AUDIO, SUBTITLES))
        print("  audio page (fillList)      %8.3f ms" % (audio_page * 1000))
        print("  its rows in Python         %8.3f ms" % (audio_python * 1000))
        print("  ratio                      %8.2f   (goal: at most 3)" % (audio_page / audio_python))
        print("  subtitle page (fillList)   %8.3f ms" % (subtitle_page * 1000))
        print("  its rows in Python         %8.3f ms" % (subtitle_python * 1000))
        print("  ratio                      %8.2f   (goal: at most 3)" % (subtitle_page / subtitle_python))
        worst = max(audio_page / audio_python, subtitle_page / subtitle_python)
        return 0 if worst <= 3 else 1


if __name__ == "__main__":
    sys.exit(main())
