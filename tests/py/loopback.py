"""HTTP servers on 127.0.0.1 for tests of web clients: port 0, serving from a thread, bounded
in time, stopped at the end, every request recorded. Nothing here reaches beyond 127.0.0.1.

    with Loopback() as server:                      # or the `server` fixture of a test folder
        server.route("/3/movie/550/similar", Reply.file(FIXTURES / "similar_movie.json"))
        server.route("/dl/sub.zip", [Reply(status=503)] * 4 + [Reply(body=archive)])
        client_under_test(server.url + "/dl/sub.zip")
        server.requests                             # [Request(method, path, query, ...)]

A route answers with one Reply, with a list of them (taken in order, the last one repeats) or
with a function of the Request. An unknown path gets 404. The bad cases of a web client:

    Reply(status=404, reason="Gone fishing")        # status line with its own reason phrase
    Reply(delay=2.0)                                # nothing for 2 s, then the answer
    Reply(body=b"late", until=gate)                 # nothing until the test sets the Event `gate`
    Reply.held()                                    # nothing at all: the client's time-out ends it
    Reply(body=b"x" * 50, drip=0.2)                 # the body one byte per 0.2 s
    Reply(body=bytes(11 << 20), announce=False)     # no Content-Length: the size shows late
    Reply.redirect("file:///etc/passwd")
    Reply(body=b"<html>not json</html>")

Waits end at once when the server stops, so a test never hangs on its own server.
"""
import email.message
import http.server
import os
import socketserver
import threading
import time
import urllib.parse


class Reply:
    def __init__(self, status=200, body=b"", reason=None, headers=None, delay=0.0, drip=0.0,
                 content_type="application/octet-stream", announce=True, until=None):
        self.status = status
        self.until = until
        self.body = body.encode("utf-8") if isinstance(body, str) else bytes(body)
        self.reason = reason
        self.headers = dict(headers or {})
        self.delay = delay
        self.drip = drip
        self.content_type = content_type
        self.announce = announce

    @classmethod
    def file(cls, path, content_type=None, **kw):
        with open(path, "rb") as f:
            body = f.read()
        if content_type is None:
            ext = os.path.splitext(str(path))[1]
            content_type = {".json": "application/json; charset=utf-8",
                            ".html": "text/html; charset=utf-8",
                            ".zip": "application/zip"}.get(ext, "application/octet-stream")
        return cls(body=body, content_type=content_type, **kw)

    @classmethod
    def held(cls, **kw):
        """No answer while the test runs, however loaded the machine: a time-out of the client
        under test is then certain."""
        return cls(until=threading.Event(), **kw)

    @classmethod
    def json(cls, text, **kw):
        return cls(body=text, content_type="application/json; charset=utf-8", **kw)

    @classmethod
    def html(cls, text, **kw):
        return cls(body=text, content_type="text/html; charset=utf-8", **kw)

    @classmethod
    def redirect(cls, location, status=302):
        return cls(status=status, headers={"Location": location})


class Request:
    """One request as the server saw it."""

    def __init__(self, method, target, headers, client):
        parts = urllib.parse.urlsplit(target)
        self.method = method
        self.target = target                 # path and query as sent
        self.path = parts.path
        self.raw_query = parts.query
        self.query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        self.headers = headers                # case-insensitive look-up
        self.client = client                  # (host, port): one port per connection
        self.time = time.monotonic()

    def __repr__(self):
        return "<%s %s>" % (self.method, self.target)


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"            # keeps connections, as a real server does

    def log_message(self, *args):
        pass

    def do_GET(self):
        owner = self.server.owner
        headers = email.message.Message()
        for k, v in self.headers.items():
            headers[k] = v
        req = Request(self.command, self.path, headers, self.client_address)
        owner._record(req)
        reply = owner._reply_for(req)
        try:
            self._answer(owner, reply)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True     # the client gave up: nothing more to say

    def _answer(self, owner, reply):
        if reply.delay and owner._stopping.wait(reply.delay):
            self.close_connection = True
            return
        while reply.until is not None and not reply.until.is_set():
            if owner._stopping.wait(0.01):
                self.close_connection = True
                return
        self.send_response_only(reply.status, reply.reason)
        self.send_header("Date", self.date_time_string())
        self.send_header("Content-Type", reply.content_type)
        if reply.announce:
            self.send_header("Content-Length", str(len(reply.body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        for k, v in reply.headers.items():
            self.send_header(k, v)
        self.end_headers()
        if not reply.drip:
            self.wfile.write(reply.body)
            return
        for i in range(len(reply.body)):
            self.wfile.write(reply.body[i:i + 1])
            self.wfile.flush()
            if owner._stopping.wait(reply.drip):
                self.close_connection = True
                return


class Loopback:
    """An HTTP server on 127.0.0.1; `time_limit` bounds every connection (seconds)."""

    def __init__(self, routes=None, time_limit=30.0):
        self.routes = dict(routes or {})
        self.requests = []
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        # A connection that stays silent longer than the limit is dropped.
        handler = type("_BoundedHandler", (_Handler,), {"timeout": time_limit})
        self._httpd = _Server(("127.0.0.1", 0), handler)
        self._httpd.owner = self
        self._thread = None

    @property
    def port(self):
        return self._httpd.server_address[1]

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.port

    def route(self, path, reply):
        with self._lock:
            self.routes[path] = list(reply) if isinstance(reply, (list, tuple)) else reply

    def requests_to(self, path):
        with self._lock:
            return [r for r in self.requests if r.path == path]

    def start(self):
        self._thread = threading.Thread(target=self._httpd.serve_forever, kwargs={"poll_interval": 0.05},
                                        name="loopback-%d" % self.port, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stopping.set()
        self._httpd.shutdown()
        self._httpd.server_close()
        if self._thread is not None:
            self._thread.join(5)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _record(self, req):
        with self._lock:
            self.requests.append(req)

    def _reply_for(self, req):
        with self._lock:
            reply = self.routes.get(req.path)
            if isinstance(reply, list):
                reply = reply.pop(0) if len(reply) > 1 else reply[0]
        if reply is None:
            return Reply(status=404, body=b"no such path")
        if callable(reply) and not isinstance(reply, Reply):
            reply = reply(req)
        return reply
