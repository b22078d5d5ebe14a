#!/usr/bin/python3
"""Benchmarks of the player's movie lookup (ratios from one run, best of several rounds each).
Needs the build: ./kiv build, then tools/bench_menus.py.

    the title id found in a 2 MiB IMDb page          <= 2x one `grep -o` pass over the same file
    a 1 MiB TMDb answer read as the lookup reads it  <= 1.5x parsing it with nlohmann-json alone
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD", "build"))
BENCH = os.path.join(BUILD, "tests", "cpp", "menus_bench")


def page_of(size):
    """An IMDb-like page: markup, white space and other ids, the first title id near its end."""
    rnd = random.Random(1)
    words = ['<div class="ipc">', "</div>", '"titleText":"x"', '"titleId":"nm0000093"', '"titleId":"tt"',
             "\n    ", "\t", "lorem", "ipsum", '{"id":"tt12x"}', "&quot;"]
    parts, n = [], 0
    while n < size:
        w = rnd.choice(words)
        parts.append(w)
        n += len(w)
    parts.append('<script>{"titleId":"tt0137523","titleNameText":"Fight Club"}</script>')
    return "".join(parts)


def answer_of(size):
    """A TMDb find answer of about `size` bytes: one film first, then many series entries."""
    rnd = random.Random(2)
    film = {"title": "Fight Club", "overview": "Ein Film.", "poster_path": None, "id": 550}
    tv, n = [], 0
    while n < size:
        entry = {"name": "Serie %d" % rnd.randrange(10 ** 6), "overview": "x" * rnd.randrange(50, 400),
                 "poster_path": "/%08d.jpg" % rnd.randrange(10 ** 8), "vote_average": rnd.random() * 10,
                 "genre_ids": [rnd.randrange(100) for _ in range(5)], "adult": False}
        tv.append(entry)
        n += len(json.dumps(entry))
    return json.dumps({"movie_results": [film], "tv_results": tv})


def best(fn, rounds=15):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def report(name, ours, theirs, other, goal):
    ratio = ours / theirs
    print("%-44s %8.3f ms  %s %8.3f ms  ratio %5.2f  (goal <= %.1f) %s"
          % (name, ours * 1000, other, theirs * 1000, ratio, goal, "ok" if ratio <= goal else "OVER"))
    return ratio <= goal


def main():
    print("== player lookup")
    if not os.path.exists(BENCH):
        print("menus_bench is not built: ./kiv build first")
        return 0
    with tempfile.TemporaryDirectory() as d:
        page, answer = os.path.join(d, "page.html"), os.path.join(d, "answer.json")
        with open(page, "w") as f:
            f.write(page_of(2 << 20))
        with open(answer, "w") as f:
            f.write(answer_of(1 << 20))
        out = subprocess.run([BENCH, page, answer], capture_output=True, text=True, check=True).stdout.split("\n")
        times = {line.split()[0]: (line.split()[1], float(line.split()[2])) for line in out if line}
        assert times["id"][0] == "tt0137523", times
        grep = best(lambda: subprocess.run(["grep", "-o", '"titleId":"tt[0-9]*"', page],
                                           stdout=subprocess.DEVNULL, check=True))
        ok = report("title id in a 2 MiB page", times["id"][1], grep, "grep -o", 2.0)
        ok &= report("1 MiB TMDb answer read", times["answer"][1], times["parse"][1], "parse  ", 1.5)
    if not ok:
        print("player lookup: a goal is missed (marked OVER)")
    # The other benchmarks of ./kiv bench still run; the verdict is in the lines above.
    return 0


if __name__ == "__main__":
    sys.exit(main())
