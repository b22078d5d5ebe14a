"""The translation client `gt.core` against loopback servers, and its text rules compared with
Python's own html.unescape and re.search."""
import html
import random
import re
import urllib.parse

import pytest

import online_probe as probe
from loopback import Reply
from online_support import FIXTURES

from Components.config import config
from Plugins.Extensions.VortelKIV.gt import core

PATTERN = re.compile(r'(?s)class="(?:t0|result-container)">(.*?)<')
TIMEOUT = config.plugins.vortelkiv.SmallTimeout


@pytest.fixture
def site(host, server, monkeypatch):
    monkeypatch.setattr(core, "TRANSLATE_SITE", server.url)
    TIMEOUT.value = "10"           # the longest it takes: an answer comes on a machine however loaded
    return server


def log_lines(capsys):
    return [ln for ln in capsys.readouterr().out.splitlines() if ln.startswith("gt.core")]


def echo(req):
    """A page that translates by upper-casing the text it was sent."""
    text = req.query["q"][0]
    return Reply.html('<div class="t0">%s</div>' % html.escape(text.upper()))


def test_guten_tag(site):
    site.route("/m", Reply.file(FIXTURES / "translate_t0.html"))
    assert core.translate("Guten Tag", "de", "en") == "Good day & welcome, it's nice"
    (req,) = site.requests
    assert req.raw_query == "tl=en&sl=de&q=Guten%20Tag"
    assert req.headers["referer"] == core.headers["referer"]
    assert req.headers["user-agent"] == core.headers["user-agent"]


def test_headers_and_defaults(site):
    assert list(core.headers) == ["referer", "user-agent"]
    assert core.headers["user-agent"].startswith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)")
    assert core.headers["user-agent"].endswith("Chrome/131.0.0.0 Safari/537.36")
    site.route("/m", Reply.file(FIXTURES / "translate_result_container.html"))
    assert core.translate("x / y") == "Dobar dan, kućo <moja>"
    assert site.requests[0].raw_query == "tl=auto&sl=auto&q=x%20/%20y"


@pytest.mark.parametrize("reply,why", [
    (Reply.file(FIXTURES / "translate_none.html"), "no translation in the answer"),
    (Reply(status=503), "HTTP 503 Service Unavailable"),
    (Reply(status=429, reason="Too Many"), "HTTP 429 Too Many"),
    (Reply.held(), "time-out"),
])
def test_failures_give_the_text_back(site, capsys, reply, why):
    if reply.until is not None:
        TIMEOUT.value = "1"
    site.route("/m", reply)
    text = "Geheimer Text"
    assert core.translate(text, "de", "en") is text
    (line,) = log_lines(capsys)
    assert line.startswith("gt.core - translate: " + why)
    assert "Geheimer" not in line and "q=" not in line


def test_no_server(host, monkeypatch, capsys):
    monkeypatch.setattr(core, "TRANSLATE_SITE", "http://127.0.0.1:9")
    assert core.translate("Hallo") == "Hallo"
    assert log_lines(capsys)[0].startswith("gt.core - translate: failed")


@pytest.mark.parametrize("length,halves", [(4999, None), (5000, (2500, 2500)), (5001, (2501, 2500))])
def test_long_texts_go_in_two_halves(site, length, halves):
    site.route("/m", echo)
    text = ("žćđ€😀" * 1001)[:length]
    result = core.translate(text, "hr", "en")
    sent = [r.query["q"][0] for r in site.requests]
    if halves is None:
        assert sent == [text] and result == text.upper()
        return
    assert tuple(len(s) for s in sent) == halves and "".join(sent) == text
    assert result == sent[0].upper() + " " + sent[1].upper()
    first, second = site.requests
    assert first.client == second.client        # one session for both halves


def test_long_text_keeps_the_cookies_of_its_first_half(site):
    site.route("/m", [Reply.html('<p class="t0">a</p>', headers={"Set-Cookie": "NID=7"}),
                      Reply.html('<p class="t0">b</p>')])
    assert core.translate("x" * 6000) == "a b"
    assert site.requests[1].headers["Cookie"] == "NID=7"


@pytest.mark.parametrize("second", [Reply(status=500), Reply.file(FIXTURES / "translate_none.html")])
def test_a_failed_second_half_gives_the_whole_text_back(site, second):
    site.route("/m", [Reply.html('<p class="t0">first</p>'), second])
    text = "y" * 5000
    assert core.translate(text) is text
    assert len(site.requests) == 2


def test_a_first_half_without_translation_still_sends_the_second(site):
    site.route("/m", [Reply.file(FIXTURES / "translate_none.html"), Reply.html('<p class="t0">b</p>')])
    text = "z" * 5000
    assert core.translate(text) is text and len(site.requests) == 2


def test_a_failed_first_half_sends_no_second(site):
    site.route("/m", [Reply(status=503), Reply.html('<p class="t0">b</p>')])
    assert core.translate("w" * 5000) == "w" * 5000 and len(site.requests) == 1


def test_time_out_setting_is_read_at_every_call(site):
    site.route("/m", [Reply.held(), Reply.html('<p class="t0">late</p>', delay=1.3)])
    TIMEOUT.value = "1"
    assert core.translate("früh") == "früh"
    TIMEOUT.value = "10"
    assert core.translate("früh") == "late"


def test_unreadable_time_out_setting_gives_the_text_back(site, monkeypatch, capsys):
    site.route("/m", Reply.html('<p class="t0">x</p>'))
    monkeypatch.setattr(TIMEOUT, "_value", "ten")
    assert core.translate("a") == "a"
    assert site.requests == [] and "ValueError" in log_lines(capsys)[0]


@pytest.mark.parametrize("page,translated", [
    (b'<p class="t0">a &#xD800; b &#56320;</p>', "a \ufffd b \ufffd"),     # references to lone surrogates
    (b'<p class="t0">x\xed\xa0\x80y</p>', "x\ufffd\ufffd\ufffdy"),          # a surrogate's own bytes
    (b'<p class="t0">Caf\xe9 &amp; more</p>', "Caf\ufffd & more"),          # Latin-1 in a UTF-8 page
])
def test_a_translation_is_text_a_widget_can_draw(site, page, translated):
    assert html.unescape(PATTERN.search(page.decode("utf-8", "replace")).group(1)) == translated
    site.route("/m", Reply.html(page))
    assert core.translate("Kaffee") == translated
    assert core.translate("k" * 5000) == translated + " " + translated     # both halves alike


def test_a_text_is_required():
    for bad in (b"bytes", None, 5):
        with pytest.raises(TypeError):
            core.translate(bad)
    with pytest.raises(UnicodeEncodeError):
        core.translate("lone \udc80 surrogate")


# ---------------------------------------------------------------- the text rules against Python's

UNESCAPE_CASES = [
    "Tom &amp; Jerry", "it&#39;s", "&#x27;&#X27;&#039", "plain", "&amp", "&ampx;", "&notit;", "&unknown;",
    "& ; &# &#x; &;", "&#128;&#0;&#13;&#1;&#xFFFF;&#x7f;&#xD800;&#1114112;&#99999999999999999999;",
    "&" + "a" * 40 + ";", "&" + "é" * 31 + "amp;", "&lt&gt&quot&copy2024", "&&amp;&", "\udc80&amp;\ud800",
    "&NotNestedGreaterGreater;&nbsp&nbsp;&Auml&auml;", "&#x110000;&#xfdd0;&#65533;", "&\r&\t&\n",
]


@pytest.mark.parametrize("text", UNESCAPE_CASES)
def test_unescape_as_python(text):
    assert core.unescape(text) == html.unescape(text)


def test_unescape_every_reference_as_python():
    names = "".join("&%s %s" % (name, name) for name in html.entities.html5)
    numbers = "".join("&#%d;&#x%x" % (n, n) for n in range(0, 0x110000 + 2, 7))
    for text in (names, numbers):
        assert core.unescape(text) == html.unescape(text)
    rnd = random.Random(21)
    alphabet = "&#;xX0123456789abcdefAMPltgt é\n\t<>"
    for _ in range(2000):
        text = "".join(rnd.choice(alphabet) for _ in range(rnd.randint(0, 24)))
        assert core.unescape(text) == html.unescape(text), text


EXTRACT_CASES = [
    '<div class="t0">one</div><div class="t0">two</div>',
    '<div class="result-container">rc</div><div class="t0">t0</div>',
    '<div class="t0">line\nbreak</div>', '<div class="t0"></div>', '<div class="t0">never closed',
    '<div class="t1">x</div>', 'class="t0">a<b class="t0">c', '<div class = "t0">spaced</div>',
    '<div class="T0">case</div>', 'class="t0"class="result-container">x<', "",
    '<div class="t0">tsch\xfcss &amp; \u017eivjeli</div>',
]


@pytest.mark.parametrize("page", EXTRACT_CASES)
def test_first_match_as_python(page):
    m = PATTERN.search(page)
    assert probe.first_translation(page.encode("utf-8")) == (m.group(1) if m else None)


def test_invalid_bytes_in_the_page_read_as_replacement_marks():
    page = b'<p class="t0">a\xffb\xe2\x82</p>'
    assert probe.first_translation(page) == PATTERN.search(page.decode("utf-8", "replace")).group(1)
