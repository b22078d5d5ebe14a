"""The subtitle provider `service` of SubsSupport: the search through the plugin's server
object and the download of the chosen archive, against loopback servers."""
import io
import os
import zipfile

import pytest

from hostsim.core import WAIT_BOUND
from loopback import Reply
from online_support import FIXTURES

from Plugins.Extensions.SubsSupport.seekers import utilities
from Plugins.Extensions.SubsSupport.seekers.podnapisi import service, util

P = ">>> KIV:: podnapisi/service.so <<<"
FAILED = (False, "", "")


# An attempt that is to time out waits this long for an answer held back; the others wait long
# enough for any answer on a machine however loaded.
SOON = 0.5


@pytest.fixture(autouse=True)
def quick(monkeypatch):
    # The same rules with other waits: both are read at every attempt.
    monkeypatch.setattr(service, "REQUEST_TIMEOUT", WAIT_BOUND)
    monkeypatch.setattr(service, "RETRY_PAUSE", 0.01)


def then_waiting(seconds, reply):
    """Answers with `reply`; the attempts after this one wait `seconds` for their answer."""
    def answer(request):
        service.REQUEST_TIMEOUT = seconds
        return reply
    return answer


def archive(name="Movie.2019.srt", text="1\n00:00:01,000 --> 00:00:02,000\nHallo\n"):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(name, text)
    return buf.getvalue()


def entry(link, language="Croatian", **more):
    e = {"link": link, "filename": "Movie.2019", "language_flag": "hr", **more}
    if language is not None:
        e["language_name"] = language
    return e


def lines(capsys):
    return [ln for ln in capsys.readouterr().out.splitlines() if ln.startswith(">>> KIV::")]


def test_seeker_name_from_the_module_file():
    assert service.seeker_name == ">>> KIV:: %s/%s <<<" % (
        os.path.basename(os.path.dirname(service.__file__)), os.path.basename(service.__file__))
    assert service.seeker_name == P
    assert (service.MAX_ATTEMPTS, service.MAX_ATTEMPTS_TIMEOUT) == (5, 2)


def test_search_passes_year_last_and_returns_the_list_unchanged(host):
    util.results = found = [entry("http://h/1"), entry("http://h/2", "English")]
    result = service.search_subtitles("/media/hdd/Movie.2019.mkv", "Movie", "", "2019", "", "",
                                      False, False, "Croatian", "English", "German", False)
    assert result == (found, "", "") and result[0] is found
    assert [(e.lang, e.lang_from, e.lang_to) for e in host.events("outside.utilities")] == [
        ("Croatian", 0, 2), ("English", 0, 2), ("German", 0, 2)]
    call = host.events("outside.util.search_subtitles")[0]
    assert (call.title, call.tvshow, call.season, call.episode, call.lang1, call.lang2, call.lang3,
            call.year) == ("Movie", "", "", "", "hr", "en", "de", "2019")


@pytest.mark.parametrize("broken", ["server", "languages"])
def test_search_errors_reach_the_plugin(host, broken):
    if broken == "server":
        util.fail = RuntimeError("server down")
    else:
        utilities.fail = KeyError("xx")
    with pytest.raises((RuntimeError, KeyError)):
        service.search_subtitles("", "Movie", "", "", "", "", False, False, "Croatian", "", "", False)


def download(link_or_entry, target, pos=0):
    e = link_or_entry if isinstance(link_or_entry, dict) else entry(link_or_entry)
    return service.download_subtitles([e], pos, str(target), "/tmp/subs", "", "session")


def test_success_writes_the_raw_archive_with_the_plugin_headers(server, tmp_path, capsys):
    data = archive()
    server.route("/dl", Reply(body=data, content_type="application/zip"))
    target = tmp_path / "sub.zip"
    assert download(entry(server.url + "/dl?id=77", "Serbian"), target) == (True, "Serbian", "")
    assert target.read_bytes() == data
    assert zipfile.ZipFile(target).namelist() == ["Movie.2019.srt"]
    assert os.listdir(tmp_path) == ["sub.zip"]          # no temporary file left
    assert lines(capsys) == [P + " - Info: Subtitle file successfully downloaded."]
    assert server.requests[0].headers["User-Agent"] == util.headers["User-Agent"]


@pytest.mark.parametrize("link", ["", None, "ftp://127.0.0.1/sub.zip", "www.podnapisi.net/sub.zip", 42])
def test_invalid_or_missing_link_sends_nothing(server, tmp_path, capsys, link):
    e = entry(link)
    if link is None:
        del e["link"]
    assert download(e, tmp_path / "sub.zip") == FAILED
    assert lines(capsys) == [P + " - Error: Invalid or missing download URL."]
    assert server.requests == [] and not (tmp_path / "sub.zip").exists()


def test_missing_language_name_fails_the_first_attempt_before_any_request(server, tmp_path, capsys):
    assert download(entry(server.url + "/dl", language=None), tmp_path / "sub.zip") == FAILED
    assert lines(capsys) == [P + " - Error: Unexpected exception occurred - 'language_name' for %s/dl" % server.url]
    assert server.requests == []


def test_busy_server_five_times(server, tmp_path, capsys):
    server.route("/dl", Reply(status=503))
    assert download(server.url + "/dl", tmp_path / "sub.zip") == FAILED
    assert lines(capsys) == [P + " - Info: attempt %d/5: server error 503" % n for n in range(1, 6)]
    assert len(server.requests) == 5 and not (tmp_path / "sub.zip").exists()


def test_time_out_then_success(server, tmp_path, capsys):
    data = archive()
    service.REQUEST_TIMEOUT = SOON
    server.route("/dl", [then_waiting(WAIT_BOUND, Reply.held()), Reply(body=data)])
    assert download(entry(server.url + "/dl"), tmp_path / "sub.zip") == (True, "Croatian", "")
    assert lines(capsys) == [P + " - Timeout (attempt 1/2)", P + " - Info: Subtitle file successfully downloaded."]
    assert (tmp_path / "sub.zip").read_bytes() == data


def test_error_page_then_time_out_ends_the_download(server, tmp_path, capsys):
    server.route("/dl", [then_waiting(SOON, Reply.file(FIXTURES / "podnapisi_error.html")), Reply.held(),
                         Reply(body=archive())])
    assert download(server.url + "/dl", tmp_path / "sub.zip") == FAILED
    assert lines(capsys) == [P + " - Info: attempt 1/5: error page", P + " - Timeout (attempt 2/2)"]
    assert len(server.requests) == 2


def test_error_page_with_status_200_is_not_saved(server, tmp_path, capsys):
    server.route("/dl", [Reply.file(FIXTURES / "podnapisi_error.html")] * 2 + [Reply(body=archive())])
    assert download(server.url + "/dl", tmp_path / "sub.zip")[0] is True
    assert lines(capsys)[:2] == [P + " - Info: attempt %d/5: error page" % n for n in (1, 2)]


def test_other_status_logs_its_reason_once(server, tmp_path, capsys):
    server.route("/dl", Reply(status=404, reason="Subtitle Not Found"))
    assert download(server.url + "/dl", tmp_path / "sub.zip") == FAILED
    assert lines(capsys) == [P + " - Status: 404 - Subtitle Not Found"]
    assert len(server.requests) == 1


@pytest.mark.parametrize("field", ["language", "reason", "link"])
def test_what_the_plugin_shows_and_the_log_can_take(server, tmp_path, capsys, field):
    """Web text with a lone surrogate or bytes that are no UTF-8, in each field that reaches the
    plugin's list or the log: replaced, never an error for the plugin."""
    target = tmp_path / "sub.zip"
    if field == "language":
        server.route("/dl", Reply(body=archive()))
        assert download(entry(server.url + "/dl", "Hrvatski\udc8d"), target) == (True, "Hrvatski\ufffd", "")
        assert lines(capsys) == [P + " - Info: Subtitle file successfully downloaded."]
    elif field == "reason":
        server.route("/dl", Reply(status=404, reason="Nicht gefunden \xe9"))    # sent as Latin-1
        assert download(server.url + "/dl", target) == FAILED
        assert lines(capsys) == [P + " - Status: 404 - Nicht gefunden \ufffd"]
    else:
        sent = "/dl%ef%bf%bd"                                          # U+FFFD, percent-encoded
        server.route(sent, Reply(body=archive()))
        assert download(entry(server.url + "/dl\ud800", "Hrvatski"), target) == (True, "Hrvatski", "")
        assert [r.path for r in server.requests] == [sent]


@pytest.mark.parametrize("route,expected", [
    # larger than the 10 MiB cap, announced and not announced
    (Reply(body=bytes((10 << 20) + 1)), "archive larger than 10485760 bytes"),
    (Reply(body=bytes((10 << 20) + 1), announce=False), "archive larger than 10485760 bytes"),
    # a redirect to a local file would copy it into the archive
    (Reply.redirect("file:///etc/passwd"), "Protocol"),
])
def test_refused_answers_end_as_unexpected_errors(server, tmp_path, capsys, route, expected):
    server.route("/dl", route)
    target = tmp_path / "sub.zip"
    assert download(server.url + "/dl", target) == FAILED
    (line,) = lines(capsys)
    assert line.startswith(P + " - Error: Unexpected exception occurred - ") and expected in line
    assert line.endswith(" for %s/dl" % server.url)
    assert len(server.requests) == 1 and not target.exists()


def test_unwritable_target_leaves_nothing(server, tmp_path, capsys):
    server.route("/dl", Reply(body=archive()))
    target = tmp_path / "missing-folder" / "sub.zip"
    assert download(server.url + "/dl", target) == FAILED
    (line,) = lines(capsys)
    assert line.startswith(P + " - Error: Unexpected exception occurred - [Errno 2] No such file or directory")
    assert not (tmp_path / "missing-folder").exists()


def test_failed_download_keeps_an_older_archive(server, tmp_path):
    target = tmp_path / "sub.zip"
    target.write_bytes(b"older")
    server.route("/dl", Reply(status=410))
    download(server.url + "/dl", target)
    assert target.read_bytes() == b"older"


def test_no_server_and_secrets_in_the_log_line(tmp_path, capsys, closed_port):
    port = closed_port
    link = "http://user:pa55@127.0.0.1:%d/dl?id=77&token=s3cret" % port
    assert download(link, tmp_path / "sub.zip") == FAILED
    (line,) = lines(capsys)
    assert line.startswith(P + " - Error: Unexpected exception occurred - ")
    assert line.endswith(" for http://127.0.0.1:%d/dl?id=***&token=***" % port)
    assert "pa55" not in line and "s3cret" not in line


def test_errors_before_the_attempts_reach_the_plugin(tmp_path):
    with pytest.raises(IndexError):
        service.download_subtitles([], 0, str(tmp_path / "x.zip"), "", "", "")
    with pytest.raises(AttributeError):
        service.download_subtitles(["not a mapping"], 0, str(tmp_path / "x.zip"), "", "", "")
