#!/usr/bin/python3
"""Benchmarks of the player's movie lookup, each against the same work done the plain way in the
same process:

    the title id found in a 2 MiB IMDb page          <= 2x Python's re.search over the same page
    a 1 MiB TMDb answer read as the lookup reads it  <= 1.5x parsing it with nlohmann-json alone
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile

import benchlib

BENCH = os.path.join(benchlib.BUILD, "tests", "cpp", "menus_bench")
TITLE_ID = re.compile(rb'"titleId":"(tt[0-9]+)"')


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



def main():
    sys.path[:0] = [benchlib.TESTMODS]
    import online_probe as probe
    benchlib.group("player lookup")
    page = page_of(2 << 20).encode()
    assert probe.first_title_id(page) == TITLE_ID.search(page).group(1).decode() == "tt0137523"
    ours, base = benchlib.compare(lambda: probe.first_title_id(page), lambda: TITLE_ID.search(page),
                                  rounds=9, repeat=10)
    benchlib.ratio("title id in a 2 MiB page", ours, base, 2, "re.search")
    with tempfile.TemporaryDirectory() as d:
        answer = os.path.join(d, "answer.json")
        with open(answer, "w") as f:
            f.write(answer_of(1 << 20))
        out = subprocess.run([BENCH, answer], capture_output=True, text=True, check=True).stdout.split("\n")
        times = {line.split()[0]: float(line.split()[2]) for line in out if line}
    benchlib.ratio("1 MiB TMDb answer read", times["answer"], times["parse"], 1.5, "nlohmann-json alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
