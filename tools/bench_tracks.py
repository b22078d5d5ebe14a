#!/usr/bin/python3
"""Benchmark of the track menu: rebuilding a page (fillList) for a service with 100 audio and 200
subtitle tracks, on the audio page and on the subtitle page, against building the same row
tuples from the same service in a plain Python loop. Goal: at most 3x."""
import os
import sys
import tempfile

import benchlib

AUDIO = 100
SUBTITLES = 200
LANGUAGES = ["eng", "hrv", "deu", "fra", "ita", "spa", "srp", "xx", "eng/deu", "und"]
TYPES = ["unknown", "embedded", "SSA file", "ASS file", "SRT file", "VOB file", "PGS file"]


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
    benchlib.use_image()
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
        benchlib.group("track menu: one page rebuilt, %d audio and %d subtitle tracks" % (AUDIO, SUBTITLES))
        screen = host.open(tm.AudioSelection)
        assert len(screen["streams"].list) == AUDIO
        assert python_audio_rows(host.session, LanguageCodes, _) == screen["streams"].list
        ours, base = benchlib.compare(screen.fillList, lambda: python_audio_rows(host.session, LanguageCodes, _),
                                      repeat=30)
        benchlib.ratio("audio page (fillList)", ours, base, 3, "its rows in Python")
        screen.keyAudioSubtitle()
        assert len(screen["streams"].list) == SUBTITLES
        assert python_subtitle_rows(host.session, LanguageCodes, _, subtitles[7]) == screen["streams"].list
        ours, base = benchlib.compare(
            screen.fillList, lambda: python_subtitle_rows(host.session, LanguageCodes, _, subtitles[7]), repeat=30)
        benchlib.ratio("subtitle page (fillList)", ours, base, 3, "its rows in Python")
    return 0


if __name__ == "__main__":
    sys.exit(main())
