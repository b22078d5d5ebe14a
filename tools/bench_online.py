#!/usr/bin/python3
"""Benchmarks of the online clients, each against Python doing the same work in the same process:

    extraction of the translation from a 2 MiB page   <= 2x re.search
    unescape of 1 MiB                                  <= 2x html.unescape
    similar-titles rows from an answer of 10 000      <= 2x json.loads and the rows in a Python
      titles: the screen's work once the answer is in      loop, over the same body
      (read on its worker, set on the main loop)
    the similar-titles screen's longest main-loop      <= 10 ms
      step with a 16 MiB answer (460 000 titles, and
      one title of 16 MiB), from a server in a process
      of its own
    a 5 MiB download from loopback                     <= 1.5x urllib.request
"""
import html
import json
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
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


def open_similar(host):
    """The screen opened as the plugin opens it, with its no-cover picture in the root."""
    from Plugins.Extensions.IMDbKIV import filmextra
    folder = os.path.join(os.environ["KIV_ROOT"], PLUGIN.lstrip("/"), "skin", "images")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(os.path.dirname(filmextra.__file__), "skin", "images", "nocover.jpg"), folder)
    return host.open(filmextra.KIVimdbFilmextra, 550, "Fight Club")


def join_similar():
    for t in threading.enumerate():
        if t.name == "TMDB-similar":
            t.join()


def similar_titles(server, probe):
    """(ours, Python) seconds from the answer's body in memory to the rows: the screen's worker
    reading it and the main loop setting the rows, against json.loads and the rows in Python."""
    import hostsim
    from loopback import Reply
    from Plugins.Extensions.IMDbKIV import filmextra
    host = hostsim.start()
    body = similar_answer()
    server.route("/3/movie/550/similar", Reply.json(body))
    filmextra.TMDB_URL_BASE = server.url + "/3/"
    filmextra.apiTMDB = "key"

    def python_rows():
        data = json.loads(body)
        return [WHITE + e["title"] for e in data["results"][:20]]

    def screen_run(rows=None):
        screen = open_similar(host)
        host.advance(50)                       # the fetch starts 50 ms after layout
        join_similar()                         # the rows wait for the main loop
        start = time.perf_counter()
        host.run_pending()
        took = time.perf_counter() - start
        if rows is not None:
            rows.extend(screen.mList)
        screen.close()
        host.run_pending()
        start = time.perf_counter()
        probe.similar_titles(body, "title")    # the worker's part, as it reads the answer
        return took + time.perf_counter() - start

    def python_run():
        start = time.perf_counter()
        python_rows()
        return time.perf_counter() - start

    shown = []
    screen_run(shown)
    assert shown == python_rows(), (len(shown), len(python_rows()))
    return benchlib.compare_runs(screen_run, python_run)


def many_titles(size):
    entries, n = [], 0
    while True:
        entry = '{"title":"Title %d","id":%d}' % (len(entries), len(entries))
        if n + len(entry) + 1 > size - 40:
            break
        entries.append(entry)
        n += len(entry) + 1
    return ('{"page":1,"results":[%s]}' % ",".join(entries)).encode("utf-8")


def one_title(size):
    head, tail = '{"page":1,"results":[{"title":"', '"}]}'
    return (head + "\u010d" * ((size - len(head) - len(tail)) // 6) + tail).encode("utf-8")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def longest_step(answers, rounds=3):
    """The longest main-loop step (ms) of the screen from its fetch to its rows, over the
    answers, each served by a server in a process of its own (so that no serving thread shares
    the lock); for each answer the least of `rounds` runs, as every figure here."""
    import hostsim
    from Plugins.Extensions.IMDbKIV import filmextra
    host = hostsim.start()
    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="kiv-bench-similar-") as served:
        path = os.path.join(served, "3", "movie", "550")
        os.makedirs(path)
        port = free_port()
        server = subprocess.Popen([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
                                   "--directory", served], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while True:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=5).close()
                    break
                except OSError:
                    time.sleep(0.05)
            filmextra.TMDB_URL_BASE = "http://127.0.0.1:%d/3/" % port
            filmextra.apiTMDB = "key"
            for body, rows in answers:
                with open(os.path.join(path, "similar"), "wb") as f:
                    f.write(body)
                runs = []
                for _ in range(rounds):
                    screen = open_similar(host)
                    steps = []
                    start = time.perf_counter()
                    host.advance(50)               # the timer's step starts the worker
                    steps.append(time.perf_counter() - start)
                    while not screen["subTitle"].getText():
                        start = time.perf_counter()
                        host.advance(1)
                        steps.append(time.perf_counter() - start)
                        time.sleep(0.0005)         # the main loop idles between its steps
                    assert len(screen.mList) == rows, (len(screen.mList), rows)
                    runs.append(max(steps))
                    screen.close()
                    host.run_pending()
                    join_similar()
                worst = max(worst, min(runs))
        finally:
            server.terminate()
            server.wait()
    return worst * 1000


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
            ours, base = similar_titles(server, probe)
        benchlib.ratio("similar-titles rows from 10 000 results", ours, base, 2, "json.loads and rows in Python")
        size = 16 << 20
        step = longest_step([(many_titles(size), 20), (one_title(size), 1)])
    benchlib.figure("similar titles, longest main-loop step, 16 MiB", step, 10, "ms")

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
