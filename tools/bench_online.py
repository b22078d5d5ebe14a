#!/usr/bin/python3
"""Benchmarks of the online clients against what Python does in their place (ratios from one
run, best of several rounds each). Needs the build: ./kiv build, then tools/bench_online.py.

    extraction of the translation from a 2 MiB page   <= 2x re.search
    unescape of 1 MiB                                  <= 2x html.unescape
    rows from an answer of 10,000 similar titles       <= 2x json.loads + rows in Python
    a 5 MiB download from loopback                     <= 1.5x urllib.request
"""
import html
import json
import os
import random
import re
import sys
import time
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "py"))
from buildtree import IMAGE_PY, TESTMODS  # noqa: E402  (KIV_BUILD names the build folder)
sys.path[:0] = [IMAGE_PY, TESTMODS]
import warnings  # noqa: E402
warnings.simplefilter("ignore", RuntimeWarning)   # built for the receiver's 3.13

import online_probe as probe  # noqa: E402
from loopback import Loopback, Reply  # noqa: E402
from Plugins.Extensions.VortelKIV.gt import core  # noqa: E402

PATTERN = re.compile(r'(?s)class="(?:t0|result-container)">(.*?)<')
WHITE = "\\c00??????"


def best(fn, rounds=7):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def report(name, ours, theirs, goal):
    ratio = ours / theirs
    print("%-48s %8.2f ms  python %8.2f ms  ratio %5.2f  (goal <= %.1f) %s"
          % (name, ours * 1000, theirs * 1000, ratio, goal, "ok" if ratio <= goal else "OVER"))
    return ratio <= goal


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


def main():
    print("== online clients")
    ok = True
    page = page_of(2 << 20)
    page_bytes = page.encode("utf-8")
    assert probe.first_translation(page_bytes) == PATTERN.search(page).group(1)
    ok &= report("translation from a 2 MiB page", best(lambda: probe.first_translation(page_bytes)),
                 best(lambda: PATTERN.search(page)), 2.0)

    rnd = random.Random(2)
    pieces = ["plain text ", "&amp;", "&lt;b&gt;", "&#39;", "&#x17E;", "&nbsp;", "&copy", "&notit;", "čćž ", "&unknown;"]
    text = "".join(rnd.choice(pieces) for _ in range(120000))[: 1 << 20]
    assert core.unescape(text) == html.unescape(text)
    ok &= report("unescape of 1 MiB", best(lambda: core.unescape(text)), best(lambda: html.unescape(text)), 2.0)

    with open(os.path.join(REPO, "tests", "py", "online", "fixtures", "similar_movie.json")) as f:
        sample = json.load(f)["results"]
    results = []
    for i in range(10000):
        entry = dict(sample[i % len(sample)])
        entry["id"] = i
        entry["title"] = "%s %d" % (entry["title"], i)
        results.append(entry)
    body = json.dumps({"page": 1, "results": results, "total_pages": 1, "total_results": 10000}).encode("utf-8")

    def python_rows():
        data = json.loads(body)
        return [WHITE + e["title"] for e in data["results"]]
    assert probe.similar_rows(body, "movie")[2] == python_rows()
    ok &= report("rows from 10,000 similar titles", best(lambda: probe.similar_rows(body, "movie")),
                 best(python_rows), 2.0)

    blob = os.urandom(5 << 20)
    with Loopback() as server:
        server.route("/blob", Reply(body=blob))
        url = server.url + "/blob"
        assert probe.get(url, max_body=6 << 20)["body"] == blob
        ours = best(lambda: probe.fetch_length(url, 6 << 20), rounds=5)
        theirs = best(lambda: urllib.request.urlopen(url).read(), rounds=5)
    ok &= report("5 MiB download from loopback", ours, theirs, 1.5)
    if not ok:
        print("online clients: a goal is missed (marked OVER)")
    # The other benchmarks of ./kiv bench still run; the verdict is in the lines above.
    return 0


if __name__ == "__main__":
    sys.exit(main())
