"""The HTTP client (src/core/http) against loopback servers: what it sends, what it reports,
and the bounds it keeps."""
import os
import subprocess
import sys
import threading
import time

import pytest

import online_probe as probe
from hostsim.core import WAIT_BOUND
from loopback import Reply


def test_answer_with_status_reason_body_and_the_headers_sent(server):
    server.route("/a", Reply(status=404, reason="Gone fishing", body=b"\x00\xffraw"))
    r = probe.get(server.url + "/a?x=1", headers=[("User-Agent", "KIV test"), ("X-Empty", "")])
    assert (r["failure"], r["status"], r["reason"], r["body"]) == (None, 404, "Gone fishing", b"\x00\xffraw")
    req = server.requests_to("/a")[0]
    assert req.headers["User-Agent"] == "KIV test" and req.headers["X-Empty"] == ""
    assert req.raw_query == "x=1"


def test_redirects_are_followed_up_to_ten_and_only_to_http(server):
    for i in range(11):
        server.route("/r%d" % i, Reply.redirect("/r%d" % (i + 1)))
    server.route("/r11", Reply(body=b"end"))
    r = probe.get(server.url + "/r1")            # ten redirects
    assert (r["failure"], r["status"], r["body"]) == (None, 200, b"end")
    r = probe.get(server.url + "/r0")            # eleven
    assert r["failure"] == "failed" and r["status"] == 0
    for target in ("file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"):
        server.route("/leave", Reply.redirect(target))
        r = probe.get(server.url + "/leave")
        assert r["failure"] == "failed" and r["body"] == b"", target
    assert probe.get("file:///etc/hostname")["failure"] == "failed"


@pytest.mark.parametrize("reply", [
    Reply(delay=3.0, body=b"late"),
    Reply(body=b"x" * 40, drip=0.1),             # each byte in time, the whole too slow
])
def test_total_time_out(server, reply):
    server.route("/slow", reply)
    # The whole answer would take three seconds or more: only the bound can end it as a time-out.
    assert probe.get(server.url + "/slow", connect_ms=1000, total_ms=800)["failure"] == "time-out"


@pytest.mark.parametrize("announce", [True, False])
def test_body_cap(server, announce):
    server.route("/big", Reply(body=bytes(100_001), announce=announce))
    server.route("/fits", Reply(body=bytes(100_000), announce=announce))
    assert probe.get(server.url + "/big", max_body=100_000)["failure"] == "too large"
    assert len(probe.get(server.url + "/fits", max_body=100_000)["body"]) == 100_000


@pytest.mark.parametrize("server", ["127.0.0.1", "localhost"])
def test_failure_text_holds_no_query_no_credentials_and_no_server(server, closed_port):
    port = closed_port
    r = probe.get("http://user:s3cret@%s:%d/path?api_key=abc123" % (server, port))
    assert r["failure"] == "failed" and r["error"]
    assert "s3cret" not in r["error"] and "abc123" not in r["error"] and "user" not in r["error"]
    assert server not in r["error"] and str(port) not in r["error"], r["error"]


def test_a_libcurl_that_cannot_be_opened_is_named_with_the_reason(tmp_path):
    # An empty file first on the library path: the loader finds it and refuses it.
    (tmp_path / "libcurl.so.4").write_bytes(b"")
    env = dict(os.environ, LD_LIBRARY_PATH=str(tmp_path), PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    out = subprocess.run([sys.executable, "-c", "import online_probe; print(online_probe.get('http://127.0.0.1:9/')['error'])"],
                         env=env, capture_output=True, text=True, check=True).stdout
    assert out.startswith("the HTTP client could not start: ") and "libcurl.so.4" in out, out


def test_a_header_with_a_line_break_is_refused(server):
    r = probe.get(server.url + "/x", headers=[("X-A", "b\r\nX-Injected: 1")])
    assert r["failure"] == "failed" and server.requests == []


def test_session_keeps_the_connection_and_cookies(server):
    server.route("/first", Reply(body=b"1", headers={"Set-Cookie": "sid=42; Path=/"}))
    server.route("/second", Reply(body=b"2"))
    session = probe.Session()
    assert session.get(server.url + "/first")["body"] == b"1"
    assert session.get(server.url + "/second")["body"] == b"2"
    first, second = server.requests
    assert first.client == second.client
    assert second.headers["Cookie"] == "sid=42"
    # a one-off request starts afresh
    probe.get(server.url + "/second")
    assert server.requests[2].headers["Cookie"] is None


def test_other_threads_run_while_a_request_waits(server):
    arrived, counted = threading.Event(), threading.Event()

    def answer(request):
        # the answer comes once another thread has counted on while the request waited
        arrived.set()
        return Reply(body=b"ok" if counted.wait(WAIT_BOUND) else b"nobody counted")
    server.route("/wait", answer)

    def count():
        if arrived.wait(WAIT_BOUND):
            for _ in range(20):
                time.sleep(0.01)
            counted.set()
    t = threading.Thread(target=count)
    t.start()
    try:
        assert probe.get(server.url + "/wait")["body"] == b"ok"
    finally:
        arrived.set()
        t.join()
