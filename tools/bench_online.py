#!/usr/bin/python3
"""Benchmarks of the online clients, each against Python doing the same work in the same process:

    extraction of the translation from a 2 MiB page   <= 2x re.search
    unescape of 1 MiB                                  <= 2x html.unescape
    similar-titles rows from an answer of 10 000      <= 2x json.loads and the rows in a Python
      titles: the screen's work once the answer is in      loop, over the same body
    a 5 MiB download from loopback                     <= 1.5x urllib.request
"""
import html
import json
import os
import random
import re
import shutil
import sys
import tempfile
import time
import urllib.request

import benchlib

PATTERN = re.compile(r'(?s)class="(?:t0|result-container)">(.*?)<')
WHITE = "\\c00??????"
PLUGIN = "/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/"


def page_of(size):
    rnd = random.Random(1)
    words = ["<div class=\"t1\">", "</div>", "<span class=\"x\">", "</span>", "class=\"other\">", "Guten Tag",
             "čćžšđ", "&amp;", "<p>", "</p>", "lorem", "ipsum", "\n"]
    parts, n = [], 0
    while n < size:
        w = rnd.choice(words)
        parts.append(w)
        n += len(w.encode("utf-8"))
    parts.append('<div class="result-container">Good day, my friend</div>')
    return "".join(parts)


def similar_answer():
    with open(os.path.join(benchlib.REPO, "tests", "py", "online", "fixtures", "similar_movie.json")) as f:
        sample = json.load(f)["results"]
    results = []
    for i in range(10000):
        entry = dict(sample[i % len(sample)])
        entry["id"] = i
        entry["title"] = "%s %d" % (entry["title"], i)
        results.append(entry)
    return json.dumps({"page": 1, "results": results, "total_pages": 1, "total_results": 10000}).encode("utf-8")


def similar_titles(server):
    """(ours, Python) seconds from the answer's body in memory to the rows: the screen's work on
    the main loop once its worker has the answer, against json.loads and the rows in Python."""
    import threading
    import hostsim
    from loopback import Reply
    from Plugins.Extensions.IMDbKIV import filmextra
    host = hostsim.start()
    body = similar_answer()
    server.route("/3/movie/550/similar", Reply.json(body))
    filmextra.TMDB_URL_BASE = server.url + "/3/"
    filmextra.apiTMDB = "key"
    folder = os.path.join(os.environ["KIV_ROOT"], PLUGIN.lstrip("/"), "skin", "images")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(os.path.dirname(filmextra.__file__), "skin", "images", "nocover.jpg"), folder)

    def python_rows():
        data = json.loads(body)
        return [WHITE + e["title"] for e in data["results"]]

    def screen_run(rows=None):
        screen = host.open(filmextra.KIVimdbFilmextra, 550, "Fight Club")
        host.advance(50)                       # the fetch starts 50 ms after layout
        for t in threading.enumerate():
            if t.name == "TMDB-similar":
                t.join()                       # the answer waits for the main loop
        start = time.perf_counter()
        host.run_pending()
        took = time.perf_counter() - start
        if rows is not None:
            rows.extend(screen.mList)
        screen.close()
        host.run_pending()
        return took

    def python_run():
        start = time.perf_counter()
        python_rows()
        return time.perf_counter() - start

    shown = []
    screen_run(shown)
    assert shown == python_rows(), (len(shown), len(python_rows()))
    return benchlib.compare_runs(screen_run, python_run)


def main():
    benchlib.use_image()
    sys.path[:0] = [benchlib.TESTMODS, os.path.join(benchlib.REPO, "tests", "py")]
    import online_probe as probe
    from loopback import Loopback, Reply
    from Plugins.Extensions.VortelKIV.gt import core
    benchlib.group("online clients")
    page = page_of(2 << 20)
    page_bytes = page.encode("utf-8")
    assert probe.first_translation(page_bytes) == PATTERN.search(page).group(1)
    ours, base = benchlib.compare(lambda: probe.first_translation(page_bytes), lambda: PATTERN.search(page))
    benchlib.ratio("translation from a 2 MiB page", ours, base, 2, "re.search")

    rnd = random.Random(2)
    pieces = ["plain text ", "&amp;", "&lt;b&gt;", "&#39;", "&#x17E;", "&nbsp;", "&copy", "&notit;", "čćž ", "&unknown;"]
    text = "".join(rnd.choice(pieces) for _ in range(120000))[: 1 << 20]
    assert core.unescape(text) == html.unescape(text)
    ours, base = benchlib.compare(lambda: core.unescape(text), lambda: html.unescape(text))
    benchlib.ratio("unescape of 1 MiB", ours, base, 2, "html.unescape")

    with tempfile.TemporaryDirectory(prefix="kiv-bench-online-") as root:
        os.environ["KIV_ROOT"] = root
        with Loopback() as server:
            ours, base = similar_titles(server)
    benchlib.ratio("similar-titles rows from 10 000 results", ours, base, 2, "json.loads and rows in Python")

    blob = os.urandom(5 << 20)
    with Loopback() as server:
        server.route("/blob", Reply(body=blob))
        url = server.url + "/blob"
        assert probe.get(url, max_body=6 << 20)["body"] == blob
        ours, base = benchlib.compare(lambda: probe.fetch_length(url, 6 << 20),
                                      lambda: urllib.request.urlopen(url).read(), rounds=21)
    benchlib.ratio("5 MiB download from loopback", ours, base, 1.5, "urllib.request")
    return 0


if __name__ == "__main__":
    sys.exit(main())
