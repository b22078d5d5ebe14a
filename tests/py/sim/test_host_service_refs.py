"""Service references: both constructors and the text form the file actions rely on, and the
package's media player left out of an image."""
import pytest

from enigma import eServiceReference

from fresh import run_fresh


@pytest.mark.parametrize("text,kind,flags,path,name", [
    ("4097:0:0:0:0:0:0:0:0:0:/media/hdd/song.mp3", 4097, 0, "/media/hdd/song.mp3", ""),
    ("4097:0:0:0:0:0:0:0:0:0:/media/hdd/a b.mkv:A film", 4097, 0, "/media/hdd/a b.mkv", "A film"),
    ("5002:0:0:0:0:0:0:0:0:0:http%3a//127.0.0.1/x.ts", 5002, 0, "http://127.0.0.1/x.ts", ""),
    ("1:0:19:2B66:3F3:1:C00000:0:0:0:", 1, 0, "", ""),
])
def test_from_text(text, kind, flags, path, name):
    ref = eServiceReference(text)
    assert (ref.type, ref.flags, ref.getPath(), ref.getName()) == (kind, flags, path, name)
    assert ref.valid() and ref.toString() == text
    assert eServiceReference(ref.toString()) == ref


@pytest.mark.parametrize("kind,path,name,text", [
    (4097, "/media/hdd/Film.mkv", "", "4097:0:0:0:0:0:0:0:0:0:/media/hdd/Film.mkv"),
    (5002, "/media/hdd/Film.mkv", "Film.mkv", "5002:0:0:0:0:0:0:0:0:0:/media/hdd/Film.mkv:Film.mkv"),
    (4097, "http://127.0.0.1:8001/x", "", "4097:0:0:0:0:0:0:0:0:0:http%3a//127.0.0.1%3a8001/x"),
])
def test_from_type_flags_and_path(kind, path, name, text):
    ref = eServiceReference(kind, 0, path)
    if name:
        ref.setName(name)
    assert ref.toString() == text
    assert (ref.type, ref.getPath(), ref.getName()) == (kind, path, name)
    assert hash(ref) == hash(eServiceReference(text)) and ref == eServiceReference(text)


def test_a_text_that_is_no_reference_is_invalid():
    assert not eServiceReference("not a reference").valid()
    assert not eServiceReference().valid()
    with pytest.raises(TypeError):
        eServiceReference(4097, "/path")


LATIN1 = "/media/usb/caf\udce9.mkv"           # b"caf\xe9.mkv" as the interpreter names it
NEW = "Wrong number or type of arguments for overloaded function 'new_eServiceReference'"


@pytest.mark.parametrize("make,message", [
    (lambda: eServiceReference(4097, 0, LATIN1), NEW),
    (lambda: eServiceReference("4097:0:0:0:0:0:0:0:0:0:" + LATIN1), NEW),
    (lambda: eServiceReference(4097, 0, "/a.mkv").setName("caf\udce9.mkv"),
     "in method 'eServiceReference_setName', arguments ('str',) fit none of setName(const std::string &s)"),
    (lambda: eServiceReference(4097, 0, "/a.mkv").setName(None),
     "in method 'eServiceReference_setName', arguments ('NoneType',) fit none of setName(const std::string &s)"),
    (lambda: eServiceReference(4097, 0, "/a.mkv").setPath(LATIN1),
     "in method 'eServiceReference_setPath', arguments ('str',) fit none of setPath(const std::string &n)"),
])
def test_a_text_that_is_not_utf8_is_refused_as_the_host_refuses_it(make, message):
    with pytest.raises(TypeError) as refused:
        make()
    assert str(refused.value) == message


def test_any_valid_text_is_taken():
    ref = eServiceReference(4097, 0, "/media/usb/Čćž café.mkv")
    ref.setName("Čćž café \ufffd")
    assert ref.getName() == "Čćž café \ufffd" and ref.getPath() == "/media/usb/Čćž café.mkv"


def _media_player_left_out():
    import hostsim
    hostsim.start()
    with pytest.raises(ImportError):
        from Plugins.SystemPlugins.FileManagerKIV.mp import mp  # noqa: F401


def test_the_media_player_can_be_left_out_of_the_image():
    run_fresh(_media_player_left_out, {"KIV_SIM_ABSENT": "Plugins.SystemPlugins.FileManagerKIV.mp.mp"})
