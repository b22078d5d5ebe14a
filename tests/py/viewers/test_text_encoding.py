"""The text viewer's character set, on real texts in the encodings the box's users meet, short
(a subtitle of a few lines) and long, and on mixed files: each shows with the right characters,
or, where the text itself is ambiguous (two encodings in one file), as libuchardet's answer for
the whole file shows it."""
import ctypes
import ctypes.util
import io
import os
import sys

import pytest

from Plugins.SystemPlugins.FileManagerKIV import main

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PATH = "/media/hdd/notes.txt"
KIB = 1024
MIB = 1024 * KIB

# A few lines of everyday speech in each language, and the encoding its files come in.
TEXTS = {
    "Croatian": ("cp1250", """Što ćeš raditi večeras? Čekaj me ispred kuće.
Đurđa je došla kući tek poslije ponoći, umorna i gladna.
Žuriš li negdje? Moramo razgovarati o onome što se dogodilo.
Ne znam zašto si mi lagao, ali više ti ne vjerujem.
Sutra ujutro idemo na more, ponesi šešir i kremu za sunčanje.
Čovjek koji je ušao u sobu nosio je crni kaput i šal.
Hoćeš li još kave? Ima je dovoljno za sve nas."""),
    "Czech": ("cp1250", """Příliš žluťoučký kůň úpěl ďábelské ódy.
Dobrý den, jak se máte? Děkuji, mám se dobře.
Kde je nejbližší nádraží? Musím stihnout vlak do Brna.
Včera večer jsme byli v divadle a představení bylo skvělé.
Řekni mi pravdu, nebo odejdu a už se nevrátím."""),
    "Polish": ("cp1250", """Zażółć gęślą jaźń, powiedział nauczyciel z uśmiechem.
Dzień dobry, czy mogę prosić o rachunek?
Nie wiem, dlaczego to zrobiłeś, ale muszę się dowiedzieć.
Świat jest pełen tajemnic, których nigdy nie poznamy.
Przepraszam, że się spóźniłem, był straszny korek."""),
    "Croatian in ISO-8859-2": ("iso-8859-2", """Što ćeš raditi večeras? Čekaj me ispred kuće.
Đurđa je došla kući tek poslije ponoći, umorna i gladna.
Ne znam zašto si mi lagao, ali više ti ne vjerujem.
Čovjek koji je ušao u sobu nosio je crni kaput i šal."""),
    "Russian": ("cp1251", """Добрый вечер! Как дела? Всё хорошо, спасибо.
Съешь же ещё этих мягких французских булок, да выпей чаю.
Я не знаю, почему ты мне солгал, но больше я тебе не верю.
Подожди минуту, я сейчас вернусь.
Пойдём уже, становится поздно и холодно."""),
    "Russian in KOI8-R": ("koi8-r", """Добрый вечер! Как дела? Всё хорошо, спасибо.
Съешь же ещё этих мягких французских булок, да выпей чаю.
Я не знаю, почему ты мне солгал, но больше я тебе не верю.
Подожди минуту, я сейчас вернусь.
Пойдём уже, становится поздно и холодно."""),
    "German": ("cp1252", """Grüße aus München! Wie geht es dir?
Ich weiß nicht, warum du mich angelogen hast, aber ich glaube dir nicht mehr.
Die Straße war übermäßig voll, deshalb kam ich zu spät.
„Warte kurz“, sagte sie – „ich bin gleich zurück.“
Das Frühstück kostet 12 € pro Person."""),
    "French": ("cp1252", """Où est la bibliothèque\u00a0? Ça coûte très cher, déjà.
Je ne sais pas pourquoi tu m’as menti, mais je ne te crois plus.
Le garçon a commandé une crème brûlée et un café noir.
«\u00a0Attends une minute\u00a0», dit-elle, «\u00a0je reviens tout de suite.\u00a0»"""),
    "Danish": ("cp1252", """Rødgrød med fløde er en dansk ret.
Jeg ved ikke, hvorfor du løj for mig, men jeg tror ikke længere på dig.
I morgen tidlig tager vi til stranden på Ærø.
Blåbærsyltetøj og æbleskiver hører julen til."""),
    "German in ISO-8859-1": ("latin-1", """Grüße aus München! Wie geht es dir?
Ich weiß nicht, warum du mich angelogen hast, aber ich glaube dir nicht mehr.
Die Straße war übermäßig voll, deshalb kam ich zu spät.
Das Frühstück war köstlich, die Brötchen waren frisch."""),
    "French in ISO-8859-15": ("iso-8859-15", """Où est la bibliothèque ? Ça coûte très cher, déjà.
Le garçon a commandé une crème brûlée et un café noir pour 5 €.
Cette œuvre est un chef-d'œuvre, dit le critique."""),
    "UTF-8": ("utf-8", """Što ćeš raditi? Добрый вечер! Grüße aus München.
Đurđa je došla kući – Всё хорошо – Ærø."""),
    "UTF-8 with a mark": ("utf-8-sig", """Što ćeš raditi?
Добрый вечер!"""),
    "UTF-16 LE with a mark": ("utf-16-le", """\ufeffŠto ćeš raditi?
Добрый вечер!"""),
    "UTF-16 BE with a mark": ("utf-16-be", """\ufeffŠto ćeš raditi?
Добрый вечер!"""),
    # without a mark: told by their zero bytes (no byte above 0x7f in the English one)
    "English in UTF-16 LE": ("utf-16-le", """Where are you going tonight?
Wait for me in front of the house.
I don't know why you lied to me, but I don't believe you any more."""),
    "French in UTF-16 LE": ("utf-16-le", """Où est la bibliothèque ? Ça coûte très cher, déjà.
Le garçon a commandé une crème brûlée et un café noir."""),
    "Russian in UTF-16 BE": ("utf-16-be", """Добрый вечер! Как дела? Всё хорошо, спасибо.
Я не знаю, почему ты мне солгал, но больше я тебе не верю."""),
    "Croatian in UTF-32 LE": ("utf-32-le", """Što ćeš raditi večeras? Čekaj me ispred kuće.
Đurđa je došla kući tek poslije ponoći."""),
    "German in UTF-32 BE": ("utf-32-be", """Grüße aus München! Wie geht es dir?
Die Straße war übermäßig voll, deshalb kam ich zu spät."""),
}


def subtitle(language, cues):
    """A SubRip subtitle of `cues` cues of two lines, as text (with its mark, where the encoding
    writes one by hand); and its encoding."""
    encoding, text = TEXTS[language]
    mark = "\ufeff" if text.startswith("\ufeff") else ""
    lines = text[len(mark):].split("\n")
    parts = []
    for i in range(cues):
        s = 3 * i
        parts.append("%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n%s\n%s\n\n" % (
            i + 1, s // 3600, s // 60 % 60, s % 60, s // 3600, s // 60 % 60, s % 60 + 2,
            lines[i % len(lines)], lines[(5 * i + 3) % len(lines)]))
    return mark + "".join(parts), encoding


def encoded(language, cues):
    """(bytes, text) of a subtitle."""
    text, encoding = subtitle(language, cues)
    return text.encode(encoding), text


def sized(language, size):
    """(bytes, text) of a long subtitle of a little more than `size` bytes (a MiB so goes to the
    worker), made cheaply from one of 500 cues."""
    text, encoding = subtitle(language, 500)
    mark = text[:1] if text.startswith("\ufeff") else ""
    body = text[len(mark):]
    text = mark + body * (size // len(body.encode(encoding)) + 1)
    return text.encode(encoding), text


def log(size, start=0):
    """ASCII log lines, about `size` bytes."""
    lines, total, i = [], 0, start
    while total < size:
        line = "2025-01-01 12:%02d:%02d line %d of the log, all fine\n" % (i // 60 % 60, i % 60, i)
        lines.append(line)
        total += len(line)
        i += 1
    return "".join(lines)


def sandbox_texts():
    sys.path.insert(0, os.path.join(REPO, "sim"))
    try:
        from scenarios.filemanager import TEXTS as SANDBOX
    finally:
        sys.path.remove(os.path.join(REPO, "sim"))
    return {os.path.basename(name): (lambda e=encoding, t=text: (t.encode(e), t))
            for name, (encoding, text) in SANDBOX.items()}


# Czech sentences whose letters ISO-8859-2 has at the same bytes as Windows-1250, and ones with
# letters it has elsewhere (š, ž, ť, Š): a sample that meets only the first kind reads
# ISO-8859-2, and every sentence of the second kind shows wrong
CZECH_ALIKE = ["Dobrý den, jak se máte? Děkuji, mám se dobře.",
               "Včera večer jsme byli v divadle a představení bylo skvělé.",
               "Chyba při čtení souboru, zkuste to znovu později."]
CZECH_OWN = ["Příliš žluťoučký kůň úpěl ďábelské ódy.",
             "Kde je nejbližší nádraží? Musím stihnout vlak do Brna.",
             "Řekni mi pravdu, nebo odejdu a už se nevrátím.",
             "Přehrávač nenašel titulky pro tento film.",
             "Nahrávání bylo přerušeno uživatelem.",
             "Šifrování kanálu není podporováno.",
             "Připojení k serveru selhalo, čekám na další pokus."]


def czech_log(own_every=3):
    """1 MiB of log lines of 60 bytes in Windows-1250, a Czech sentence every 800 lines: one in
    `own_every` with letters of its own, the others alike in ISO-8859-2."""
    lines, total, i, n = [], 0, 0, 0
    while total < MIB:
        if i % 800 == 799:
            pool = CZECH_OWN if n % own_every == 0 else CZECH_ALIKE
            line = pool[n % len(pool)] + "\n"
            n += 1
        else:
            head = "2025-01-01 12:%02d:%02d.%03d INFO  [player] " % (i // 60 % 60, i % 60, i % 1000)
            tail = " event %07d\n" % i
            line = head + "buffer refilled, stream healthy, "[:60 - len(head) - len(tail)] + tail
        lines.append(line)
        total += len(line.encode("cp1250"))
        i += 1
    text = "".join(lines)
    return text.encode("cp1250"), text


def cues(lines):
    """A SubRip subtitle of cues of two lines each."""
    return "".join("%d\n00:00:%02d,000 --> 00:00:%02d,500\n%s\n%s\n\n" % (i + 1, 3 * i, 3 * i + 2, first, second)
                   for i, (first, second) in enumerate(zip(lines[::2], lines[1::2])))


# Windows-1250 that the detector names ISO-8859-2, where its \u0161, \u017e, \u0165, \u015b and
# \u017a (0x9a, 0x9e, 0x9d, 0x9c, 0x9f) are C1 controls and \u0105 is \u0161; the same words
# decide it: the cases hold those words, and other ones read right anyway
CZECH, POLISH = TEXTS["Czech"][1].split("\n"), TEXTS["Polish"][1].split("\n")
NAMED_LATIN2 = {
    "three Czech cues": lambda: cues([CZECH[0], CZECH[1], CZECH[3], CZECH[4], CZECH_ALIKE[0], CZECH_OWN[0]]),
    "a Polish cue": lambda: cues([POLISH[1], "\u0179le si\u0119 czuj\u0119, chyba zostan\u0119 dzi\u015b w domu."]),
    "three Polish cues": lambda: cues([
        "\u015awi\u0119ta sp\u0119dzimy u babci, przyjed\u017a koniecznie.", POLISH[1],
        "Nie mog\u0119 znale\u017a\u0107 kluczy, pomo\u017cesz mi szuka\u0107?",
        "Nie mog\u0119 znale\u017a\u0107 kluczy, pomo\u017cesz mi szuka\u0107?",
        "Nie mog\u0119 znale\u017a\u0107 kluczy, pomo\u017cesz mi szuka\u0107?",
        "\u015awi\u0119ta sp\u0119dzimy u babci, przyjed\u017a koniecznie."]),
    "200 lines of three Czech sentences": lambda: "".join([CZECH[0], CZECH[1], CZECH[3]][k % 3] + "\n" for k in range(200)),
    "1 MiB log with a Czech line every 800, one in seven of its own": lambda: czech_log(own_every=7)[1],
}


def cut_off_download(size, language="Croatian", line_end="\r\n"):
    """A page of `size` bytes in lines of 1 MiB, cut off in the middle of one, with the zeros of
    the space the download had reserved behind it."""
    encoding, text = TEXTS[language]
    line = " ".join(text.split("\n"))
    line = (line + " ") * (MIB // len(line.encode(encoding)))
    text = ((line + line_end) * (size // len(line.encode(encoding)) + 1))
    data = text.encode(encoding)[:size - 4096]
    text = data.decode(encoding, errors="ignore") + "\0" * 4096   # a character cut in two goes
    return text.encode(encoding), text


def mixed_cases():
    def head_then(language):
        def make():
            head = log(MIB)
            body, text = encoded(language, 3000)
            return head.encode() + body, head + text
        return make

    def koi8_then_cp1251():
        head, _ = subtitle("Russian", 100)
        body, _ = subtitle("Russian", 12000)
        return head.encode("koi8-r") + body.encode("cp1251"), None   # ambiguous at its head

    def log_then_utf16():
        return log(MIB).encode() + subtitle("UTF-16 LE with a mark", 200)[0].encode("utf-16-le"), None

    def with_nul_runs(text, encoding):
        cut = text.index("\n", len(text) // 2) + 1
        text = text[:cut] + "\0" * MIB + text[cut:] + "\0" * 100
        return text.encode(encoding), text

    def lone_returns(language):
        def make():
            text = sized(language, 2 * MIB)[1].replace("\n", "\r")
            return text.encode(TEXTS[language][0]), text
        return make

    def long_lines_where_counted():
        # the rows' room is judged by the line ends of four stretches (start, thirds, end):
        # long lines there, short ones between, so the text holds many more rows than judged
        long = ("x" * 2000 + "\n") * 40
        short = "y\n" * 200000
        text = long + short + long + short + long + short + long
        return text.encode(), text

    def cp1250_mostly_then_cp1252():
        return sized("Croatian", 3 * MIB)[0] + sized("German", MIB)[0], None

    return {
        "ASCII log, then Windows-1250": head_then("Croatian"),
        "ASCII log, then UTF-8": head_then("UTF-8"),
        "100 rows of KOI8-R, then 12 000 rows of Windows-1251": koi8_then_cp1251,
        "ASCII log, then UTF-16 with its mark": log_then_utf16,
        "Windows-1250 with NUL runs": lambda: with_nul_runs(sized("Croatian", 2 * MIB)[1], "cp1250"),
        "ASCII log with NUL runs": lambda: with_nul_runs(log(MIB), "ascii"),
        "3 MiB of Windows-1250, then 1 MiB of Windows-1252": cp1250_mostly_then_cp1252,
        "2 MiB of UTF-8 in lines ended by a lone CR": lone_returns("UTF-8"),
        "2 MiB of Windows-1250 in lines ended by a lone CR": lone_returns("Croatian"),
        "an ASCII log of long lines where its rows are judged, short ones between": long_lines_where_counted,
        "1 MiB log with a Czech line every 800": czech_log,
        "a cut-off Windows-1250 download of 5 MiB in lines of 1 MiB": lambda: cut_off_download(5 * MIB),
        "a cut-off UTF-8 download of 3 MiB in lines of 1 MiB": lambda: cut_off_download(3 * MIB, "UTF-8", "\r"),
    }


CASES = {}
CASES.update(("the sandbox's %s" % name, make) for name, make in sandbox_texts().items())
CASES.update(("%s, a subtitle" % language, lambda l=language: encoded(l, 4)) for language in TEXTS)
CASES.update(("%s, 1 MiB" % language, lambda l=language: sized(l, MIB)) for language in TEXTS)
CASES.update(("%s, 20 MiB" % language, lambda l=language: sized(l, 20 * MIB))
             for language in ("Croatian", "Russian", "UTF-8"))
CASES.update(mixed_cases())
CASES.update(("%s, named ISO-8859-2" % name, lambda m=make: (m().encode("cp1250"), m())) for name, make in NAMED_LATIN2.items())


def _uchardet():
    lib = ctypes.CDLL(ctypes.util.find_library("uchardet") or "libuchardet.so.0")
    lib.uchardet_new.restype = ctypes.c_void_p
    lib.uchardet_handle_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.uchardet_data_end.argtypes = [ctypes.c_void_p]
    lib.uchardet_get_charset.argtypes = [ctypes.c_void_p]
    lib.uchardet_get_charset.restype = ctypes.c_char_p
    lib.uchardet_delete.argtypes = [ctypes.c_void_p]
    return lib


UCHARDET = _uchardet()
MARKS = [(b"\xef\xbb\xbf", "utf-8-sig"), (b"\xff\xfe\0\0", "utf-32"), (b"\0\0\xfe\xff", "utf-32"),
         (b"\xff\xfe", "utf-16"), (b"\xfe\xff", "utf-16")]


def whole_file_codec(data):
    """The codec of the whole file: its mark at the start, else libuchardet's name for all of it
    at once, as the interpreter names it; None when it names none."""
    for mark, codec in MARKS:
        if data.startswith(mark):
            return codec
    detector = UCHARDET.uchardet_new()
    try:
        UCHARDET.uchardet_handle_data(detector, data, len(data))
        UCHARDET.uchardet_data_end(detector)
        name = UCHARDET.uchardet_get_charset(detector).decode()
    finally:
        UCHARDET.uchardet_delete(detector)
    return {"MAC-CENTRALEUROPE": "mac-latin2"}.get(name, name.lower()) or None


def readlines(text):
    return io.StringIO(text, newline=None).readlines()


def view(host, data):
    screen = host.open(main.KIVPreviewTextFile, host.root.write(PATH, data))
    host.join_threads("openFile")           # a large file's rows come from a worker
    return screen


@pytest.mark.parametrize("case", list(CASES))
def test_every_text_shows_with_the_right_characters(host, case):
    data, truth = CASES[case]()
    screen = view(host, data)
    assert not screen.cacheDialog.Shown
    if truth is not None:
        assert screen.list == readlines(truth.lstrip("\ufeff"))
    else:                                    # two encodings: as the whole file's answer shows it
        codec = whole_file_codec(data)
        assert screen._encoding == codec and screen.list == readlines(data.decode(codec))
    assert screen.getTitle() == "notes.txt"
    screen.close()
    host.run_pending()


def test_the_cases_named_by_users_read_right(host):
    # short Windows-1250 and -1251 texts, once taken for Windows-1252 and MacCyrillic
    for name, codec in (("cp1250.srt", "windows-1250"), ("cp1251.txt", "windows-1251")):
        data, truth = sandbox_texts()[name]()
        screen = view(host, data)
        assert (screen._encoding, screen.list) == (codec, readlines(truth))
        screen.close()
        host.run_pending()
    # Windows-1250 that the detector names ISO-8859-2
    for name, make in NAMED_LATIN2.items():
        truth = make()
        data = truth.encode("cp1250")
        assert whole_file_codec(data) == "iso-8859-2" and any(0x80 <= b <= 0x9f for b in data), name
        screen = view(host, data)
        assert (screen._encoding, screen.list) == ("windows-1250", readlines(truth)), name
        screen.close()
        host.run_pending()
    # a KOI8-R head does not decide for the Windows-1251 rest; an ASCII head before a mark in
    # the middle stays ASCII (no CJK)
    data, _ = CASES["100 rows of KOI8-R, then 12 000 rows of Windows-1251"]()
    screen = view(host, data)
    assert screen._encoding == "windows-1251" and screen.list[-2] == readlines(data.decode("cp1251"))[-2]
    screen.close()
    host.run_pending()
    data, _ = CASES["ASCII log, then UTF-16 with its mark"]()
    screen = view(host, data)
    assert screen.list[:3] == readlines(log(MIB))[:3]
    screen.close()
    host.run_pending()


@pytest.mark.parametrize("lacking", ["in every eighth", "in the last eighth alone"])
def test_a_sample_that_misjudges_leaves_the_answer_to_the_whole_file(host, lacking):
    # each eighth of the file starts with Windows-1251 where the sample looks, and goes on in
    # KOI8-R with a byte Windows-1251 lacks: the sample's answer cannot decode the file; where
    # that byte comes last, the rows of many lines were made in the sample's answer by then
    start, _ = encoded("Russian", 600)
    start = start[:start.rindex(b"\n", 0, 32 * KIB) + 1]
    rest = (subtitle("Russian", 2000)[0] + "\u2264\n").encode("koi8-r")
    eighth = start + (rest * 3)[:1000 * KIB]
    if lacking == "in every eighth":
        data = eighth * 8
    else:
        alike = start + (subtitle("Russian", 2000)[0].encode("koi8-r") * 3)[:1000 * KIB]
        data = alike * 7 + eighth
    screen = view(host, data)
    assert screen._encoding == "koi8-r" == whole_file_codec(data)
    assert screen.list == readlines(data.decode("koi8-r"))
    screen.close()
    host.run_pending()


@pytest.mark.parametrize("codec,width,encoding", [("cp1250", 1, "windows-1250"), ("utf-16-le", 2, "utf-16")])
def test_line_ends_across_the_pieces_a_text_is_decoded_in(host, codec, width, encoding):
    # UTF-16 is decoded a piece at a time, Windows-1250 a line at a time: at every 4 KiB
    # boundary (where any piece ends) a "\r\n" or a lone "\r" stands astride it, or a line runs
    # on across it
    text, _ = subtitle("Croatian", 6000)
    units, after_return_newline, chars = [], False, 4096 // width
    for k in range(160):
        head = "\ufeff" if k == 0 and width == 2 else "\n" if after_return_newline else "x"
        tail = "y" if k % 3 == 0 else "\r"
        units.append(head + text[k * 3000:k * 3000 + chars - 2] + tail)
        after_return_newline = k % 3 == 1
    data = "".join(units).encode(codec)
    assert len(data) == 160 * 4096
    screen = view(host, data)
    assert screen._encoding == encoding
    assert screen.list == readlines(data.decode(encoding))
