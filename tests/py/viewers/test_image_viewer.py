"""The image viewer: the two roads of a picture to the screen, the folder's pictures with Left and
Right, the position text, and failures shown in the notice."""
import os

import pytest
from PIL import Image

from Components.config import config
from hostsim import pixmap_of
from Plugins.SystemPlugins.FileManagerKIV import main

from fifos import watched_fifo
from viewers_support import notice

FM = config.plugins.filemanagerkiv
FOLDER = "/media/hdd/Photos"


def draw(path, size=(40, 30), fmt=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    Image.new("RGB", size, (200, 100, 50)).save(path, fmt)
    return path


@pytest.fixture
def folder(host):
    return host.root.mkdir(FOLDER)


def listing(folder):
    """The folder's pictures as the viewer sees them: in the order of the listing."""
    return [os.path.join(folder, n) for n in os.listdir(folder)
            if n.lower().endswith((".jpg", ".png", "jpeg", "bmp", "gif"))]


def labels(screen):
    return screen["name"].getText(), screen["count"].getText()


def geometry(screen):
    inst = screen["mBackdrop"].instance
    return (inst.size().width(), inst.size().height()), (inst.position().x(), inst.position().y())


def shown(screen):
    return os.path.basename(pixmap_of(screen["mBackdrop"]) or "")


def seven(folder):
    for i, fmt in enumerate(["PNG", "JPEG", "PNG", "JPEG", "PNG", "JPEG", "PNG"]):
        draw(os.path.join(folder, "p%d.%s" % (i, "png" if fmt == "PNG" else "jpg")), fmt=fmt)
    draw(os.path.join(folder, "notes.tif"), fmt="TIFF")
    with open(os.path.join(folder, "readme.txt"), "w") as f:
        f.write("not a picture\n")
    return listing(folder)


# ---------------------------------------------------------------- the folder

def test_the_opened_picture_counts_from_its_own_place(host, folder):
    pictures = seven(folder)
    assert len(pictures) == 7
    opened = pictures[3]
    screen = host.open(main.KIVPreviewImageFile, opened)
    assert screen.list == pictures and screen.index == 3
    assert labels(screen) == (os.path.basename(opened), "4 of 7")
    assert pixmap_of(screen["pic_left"]).endswith("/skin/images/left_arrow.png")
    assert pixmap_of(screen["pic_right"]).endswith("/skin/images/right_arrow.png")
    host.press("RIGHT")
    assert labels(screen) == (os.path.basename(pictures[4]), "5 of 7")
    assert shown(screen) == os.path.basename(pictures[4])
    host.press("LEFT")
    host.press("LEFT")
    assert labels(screen) == (os.path.basename(pictures[2]), "3 of 7")


def test_left_and_right_wrap_at_both_ends(host, folder):
    pictures = seven(folder)
    screen = host.open(main.KIVPreviewImageFile, pictures[0])
    host.press("LEFT")
    assert labels(screen) == (os.path.basename(pictures[-1]), "7 of 7")
    host.press("RIGHT")
    assert labels(screen) == (os.path.basename(pictures[0]), "1 of 7")


def test_a_single_picture_sets_no_arrows_and_stays(host, folder):
    only = draw(os.path.join(folder, "only.png"))
    screen = host.open(main.KIVPreviewImageFile, only)
    assert pixmap_of(screen["pic_left"]) is None and pixmap_of(screen["pic_right"]) is None
    for key in ("LEFT", "RIGHT"):
        host.press(key)
        assert labels(screen) == ("only.png", "1 of 1")


@pytest.mark.parametrize("names,pictures", [
    (["PHOTO.JPG", "x.Jpeg", "photobmp", "pregif", "a.png", "a.tif", "a.txt", "jpg"],
     {"PHOTO.JPG", "x.Jpeg", "photobmp", "pregif", "a.png"}),
    (["a.tif"], set()),
])
def test_the_picture_filter(host, folder, names, pictures):
    for n in names:
        with open(os.path.join(folder, n), "wb") as f:
            f.write(b"")
    screen = host.open(main.KIVPreviewImageFile, os.path.join(folder, "nothing-opened"))
    found = screen.getAllimages(folder)
    assert found == screen.getAllimages(folder + "/")
    assert {os.path.basename(p) for p in found} == pictures
    assert all(p == os.path.join(folder, os.path.basename(p)) for p in found)
    assert screen.getAllimages(folder + "/missing") == []


def test_a_folder_holding_only_an_unfiltered_picture_counts_1_of_0(host, folder):
    tif = draw(os.path.join(folder, "scan.tif"), (300, 200), "TIFF")
    screen = host.open(main.KIVPreviewImageFile, tif)
    assert labels(screen) == ("scan.tif", "1 of 0")
    # the library reads it, the host's loader has none for it: the blank picture at its place
    assert geometry(screen) == ((300, 200), (810, 440)) and shown(screen) == "blank.png"
    for key in ("LEFT", "RIGHT"):
        host.press(key)
        assert labels(screen) == ("scan.tif", "1 of 0") and screen.index == 0


def test_a_file_that_has_gone_shows_nothing(host, folder):
    screen = host.open(main.KIVPreviewImageFile, os.path.join(folder, "gone.jpg"))
    assert labels(screen) == ("", "") and screen.list == [] and shown(screen) == ""
    host.press("RIGHT")
    host.press("LEFT")
    assert labels(screen) == ("", "") and screen.index == 0


# ---------------------------------------------------------------- roads

@pytest.mark.parametrize("name,size,fmt,at", [
    ("a.jpg", (800, 600), "JPEG", (560, 240)),
    ("b.png", (801, 601), "PNG", (559, 239)),         # halves dropped
    ("c.png", (1920, 500), "PNG", (0, 0)),
    ("d.jpg", (1000, 1080), "JPEG", (460, 0)),
])
def test_the_direct_road_shows_the_picture_at_its_size(host, folder, name, size, fmt, at):
    FM.stretchImages.value = False
    path = draw(os.path.join(folder, name), size, fmt)
    screen = host.open(main.KIVPreviewImageFile, path)
    assert geometry(screen) == (size, at)
    assert shown(screen) == name
    loads = [e for e in host.events("pixmap.load") if e.get("path") == path]
    assert loads and all(e.get("cached") is False for e in loads)
    assert not host.events("picload.decode")


@pytest.mark.parametrize("name,fmt", [("a.GIF", "GIF"), ("b.bmp", "BMP")])
def test_gif_and_bmp_go_through_the_decoder(host, folder, name, fmt):
    FM.stretchImages.value = False
    host.av["output_aspect"] = (16, 9)
    path = draw(os.path.join(folder, name), (64, 48), fmt)
    screen = host.open(main.KIVPreviewImageFile, path)
    scale = main.getScale()
    assert [e.get("values") for e in host.events("picload.para")] == \
        [(1920, 1080, scale[0], scale[1], True, 1, "#00000000")]
    assert [e.get("path") for e in host.events("picload.decode")] == [path]
    assert shown(screen) == name and screen["mBackdrop"].visible


def camera_jpeg(path, size):
    """A camera's JPEG that holds a second picture (the library reads it as "MPO")."""
    Image.new("RGB", size, (200, 100, 50)).save(path, "MPO", save_all=True,
                                                append_images=[Image.new("RGB", size)])
    return path


# The host's LoadPixmap takes only names ending exactly in ".png" or ".jpg": the viewer loads a
# picture by the kind of its content instead.
@pytest.mark.parametrize("name,make", [
    ("DSC_0001.JPG", lambda p, size: draw(p, size, "JPEG")),
    ("holiday.jpeg", lambda p, size: draw(p, size, "JPEG")),
    ("Scan.PNG", lambda p, size: draw(p, size, "PNG")),
    ("really-a-png.jpg", lambda p, size: draw(p, size, "PNG")),
    ("DSC_0002.JPG", camera_jpeg),
])
def test_a_picture_is_shown_by_its_kind_whatever_its_name(host, folder, name, make):
    FM.stretchImages.value = False
    path = make(os.path.join(folder, name), (100, 50))
    screen = host.open(main.KIVPreviewImageFile, path)
    assert geometry(screen) == ((100, 50), (910, 515)) and shown(screen) == name
    assert [(e.get("cached"), e.get("ok")) for e in host.events("pixmap.load") if e.get("path") == path] == \
        [(False, True)]
    assert not host.events("picload.decode")


def test_a_gif_or_bmp_by_its_content_goes_to_the_decoder_at_its_size(host, folder):
    FM.stretchImages.value = False
    path = draw(os.path.join(folder, "photobmp"), (64, 48), "BMP")   # no ending: the direct road
    screen = host.open(main.KIVPreviewImageFile, path)
    assert [e.get("values")[:2] for e in host.events("picload.para")] == [(64, 48)]
    assert geometry(screen) == ((64, 48), (928, 516)) and shown(screen) == "photobmp"


def test_a_picture_no_host_loader_reads_shows_the_blank_picture_at_its_place(host, folder):
    path = draw(os.path.join(folder, "scan.jpg"), (200, 100), "TIFF")  # the library reads it
    screen = host.open(main.KIVPreviewImageFile, path)
    assert geometry(screen) == ((200, 100), (860, 490)) and shown(screen) == "blank.png"
    assert not host.events("picload.decode")


def test_with_stretching_every_picture_is_decoded_for_the_current_size(host, folder):
    FM.stretchImages.value = True
    path = draw(os.path.join(folder, "a.jpg"), (800, 600), "JPEG")
    screen = host.open(main.KIVPreviewImageFile, path)
    assert [e.get("values")[:2] for e in host.events("picload.para")] == [(1920, 1080)]
    assert geometry(screen) == ((1920, 1080), (0, 0)) and shown(screen) == "a.jpg"


RED, BLUE = (230, 20, 20), (20, 20, 230)



def framed(path, size, fmt):
    """A blue picture in a red frame: its edges show whether it is seen whole."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    im = Image.new("RGB", size, RED)
    edge = max(4, min(size) // 20)
    im.paste(BLUE, (edge, edge, size[0] - edge, size[1] - edge))
    im.save(path, fmt)
    return path


def seen(host, x, y, w, h):
    """Whether the screen shows the framed picture whole in (x, y, w, h) and nothing of it
    beyond: red at its four corners, blue in its middle, black around it (the labels' bar at the
    bottom darkens what lies under it)."""
    from hostsim import snapshot
    picture = snapshot.draw(host).convert("RGB")

    def kind(p):
        r, g, b = picture.getpixel(p)
        return "red" if r > 2 * max(g, b) + 20 else "blue" if b > 2 * max(r, g) + 20 else \
            "black" if max(r, g, b) < 30 else "other"
    corners = [(x + 2, y + 2), (x + w - 3, y + 2), (x + 2, y + h - 3), (x + w - 3, y + h - 3)]
    around = [(px, py) for px, py in [(x - 3, y + h // 2), (x + w + 2, y + h // 2), (x + w // 2, y - 3),
                                      (x + w // 2, y + h + 2)] if 0 <= px < 1920 and 0 <= py < 1010]
    return ([kind(p) for p in corners] == ["red"] * 4 and kind((x + w // 2, y + h // 2)) == "blue"
            and all(kind(p) == "black" for p in around))


# A picture larger than the screen is scaled to it, its shape kept; one that fits keeps its size.
@pytest.mark.parametrize("name,size,fmt,placed", [
    ("DSC_0001.JPG", (4000, 3000), "JPEG", (240, 0, 1440, 1080)),
    ("wide.png", (3840, 1000), "PNG", (0, 290, 1920, 500)),
    ("tall.jpg", (1000, 1200), "JPEG", (510, 0, 900, 1080)),
    ("pano.gif", (4000, 1000), "GIF", (0, 300, 1920, 480)),
    ("small.jpg", (640, 480), "JPEG", (640, 300, 640, 480)),
])
def test_a_picture_is_seen_whole(host, folder, name, size, fmt, placed):
    FM.stretchImages.value = False
    screen = host.open(main.KIVPreviewImageFile, framed(os.path.join(folder, name), size, fmt))
    assert shown(screen) == name and seen(host, *placed)


def test_after_a_small_picture_a_large_one_is_decoded_for_the_whole_screen(host, folder):
    FM.stretchImages.value = False
    small = framed(os.path.join(folder, "1.jpg"), (800, 600), "JPEG")
    large = framed(os.path.join(folder, "2.gif"), (3000, 2000), "GIF")
    screen = host.open(main.KIVPreviewImageFile, small)
    assert sorted(screen.list) == [small, large]
    assert geometry(screen) == ((800, 600), (560, 240))
    host.press("RIGHT")                      # of two pictures, the other one
    assert [e.get("values")[:2] for e in host.events("picload.para")] == [(1920, 1080)]
    assert geometry(screen) == ((1920, 1080), (0, 0)) and shown(screen) == "2.gif"
    assert seen(host, 150, 0, 1620, 1080)
    host.press("RIGHT")                      # back to the small one, at its own size again
    assert geometry(screen) == ((800, 600), (560, 240)) and seen(host, 560, 240, 800, 600)


def test_the_stretch_setting_unreadable_means_off(host, folder, monkeypatch):
    monkeypatch.setattr(main, "config", object())
    path = draw(os.path.join(folder, "a.png"), (100, 100), "PNG")
    screen = host.open(main.KIVPreviewImageFile, path)
    assert screen._STRETCH_IMAGE is False and not host.events("picload.decode")


# ---------------------------------------------------------------- failures and leaving

def broken(folder, name):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(b"")                         # a picture's name holding no picture
    return path


@pytest.mark.parametrize("key", ["RIGHT", "LEFT"])
def test_a_picture_that_cannot_be_shown_gives_the_notice(host, folder, key):
    good = draw(os.path.join(folder, "good.png"), (100, 100), "PNG")
    bad = broken(folder, "bad.jpg")
    screen = host.open(main.KIVPreviewImageFile, good)
    before = geometry(screen)
    host.press(key)
    dlg_shown, title, text, question = notice(screen.cacheDialog)
    assert dlg_shown and title == "Error" and "cannot identify image file" in text and not question
    assert labels(screen) == ("bad.jpg", "%d of 2" % (screen.list.index(bad) + 1))
    assert geometry(screen) == before and shown(screen) == "good.png"
    host.press("OK")                         # the notice goes, the viewer stays
    assert not screen.cacheDialog.Shown and host.top() is screen
    host.press("EXIT")
    assert screen not in host.stack()
    assert not host.dialogs()                # the dialog went with the viewer


def test_a_first_picture_that_cannot_be_shown_gives_the_notice_and_the_labels(host, folder):
    bad = broken(folder, "bad.png")
    draw(os.path.join(folder, "good.png"))
    screen = host.open(main.KIVPreviewImageFile, bad)
    assert screen.cacheDialog.Shown and screen.cacheDialog["imgname"].getText() == "Error"
    assert labels(screen)[0] == "bad.png" and len(screen.list) == 2
    host.press("EXIT")                       # Back hides the notice first
    assert host.top() is screen
    host.press("RIGHT")
    assert shown(screen) == "good.png"


def test_ok_and_back_close_and_drop_the_decoder(host, folder):
    path = draw(os.path.join(folder, "a.png"))
    for key in ("OK", "EXIT"):
        screen = host.open(main.KIVPreviewImageFile, path)
        host.press(key)
        assert screen not in host.stack() and not host.dialogs()


def test_a_failing_close_hook_stays_inside_the_viewer(host, folder, monkeypatch, capsys):
    path = draw(os.path.join(folder, "a.png"))
    screen = host.open(main.KIVPreviewImageFile, path)

    def refuse(dialog):
        raise RuntimeError("the host refused the delete")
    monkeypatch.setattr(host.session, "deleteDialog", refuse)
    host.press("EXIT")
    assert screen not in host.stack()
    assert "KIVPreviewImageFile.onClose: RuntimeError: the host refused the delete" in capsys.readouterr().out


# ---------------------------------------------------------------- not a picture file

# A FIFO named like a picture, or put in a listed photo's place before the step onto it, is
# refused without being opened (the image library, the host's loaders and its decoder would each
# wait in its open on the main loop), in words, the name as the viewer shows names.
@pytest.mark.parametrize("name", ["x.jpg", "x.gif", "x-\udce9.png"])     # direct, decoder, not UTF-8
@pytest.mark.parametrize("stepped", [False, True], ids=["opened", "stepped-to"])
def test_a_fifo_is_refused_and_never_opened(host, folder, name, stepped):
    FM.stretchImages.value = False
    photo = draw(os.path.join(folder, "a.png"))
    path = os.path.join(folder, name)
    if stepped:
        draw(path, fmt="PNG")
        screen = host.open(main.KIVPreviewImageFile, photo)
        os.remove(path)
    with watched_fifo(path) as fifo:
        if stepped:
            host.press("RIGHT")
        else:
            screen = host.open(main.KIVPreviewImageFile, path)
        dlg_shown, title, text, question = notice(screen.cacheDialog)
        assert dlg_shown and title == "Error" and not question
        shown_as = os.fsencode(name).decode("utf-8", "replace")
        assert text == "%s is not a regular file (a FIFO): it was not opened." % shown_as
        assert labels(screen) == (shown_as,
                                  "%d of 2" % (screen.list.index(path) + 1))
        host.press("OK")
        host.press("RIGHT")                   # on to the photo, which shows
        assert shown(screen) == "a.png" and not screen.cacheDialog.Shown
        host.press("EXIT")
        assert screen not in host.stack() and not fifo.opened()


# ---------------------------------------------------------------- names that are not UTF-8

# A FAT stick's photos keep their Latin-1 names: the host's loaders and decoder take a name only
# as UTF-8, and are given another one for the same file.
@pytest.mark.parametrize("stretch,name,size,fmt,placed", [
    (False, b"ljeto-caf\xe9.jpg", (640, 480), "JPEG", (640, 300, 640, 480)),        # the direct road
    (False, b"DSC-\xe9t\xe9.JPG", (4000, 3000), "JPEG", (240, 0, 1440, 1080)),      # larger than the screen
    (False, b"zima-\xe9.gif", (800, 600), "GIF", (240, 0, 1440, 1080)),            # the decoder by its ending
    (True, b"more-\xff.png", (800, 600), "PNG", (240, 0, 1440, 1080)),             # every picture decoded
])
def test_a_photo_named_in_latin1_is_shown(host, folder, stretch, name, size, fmt, placed):
    FM.stretchImages.value = stretch
    path = os.fsdecode(os.fsencode(folder) + b"/" + name)
    screen = host.open(main.KIVPreviewImageFile, framed(path, size, fmt))
    host.run_pending()
    assert not screen.cacheDialog.Shown and seen(host, *placed)
    assert labels(screen) == (name.decode("utf-8", "replace"), "1 of 1")
