"""Pictures of the screens (hostsim.snapshot): drawn from the skin's geometry, fonts and colours
with the real image library, hidden widgets left out; and one picture per landed module that
finds no widget cut by its window and no text wider than its widget."""
import os
import xml.etree.ElementTree as ET

import pytest
from PIL import Image

from Components.ActionMap import ActionMap
from Components.config import config
from Components.Label import Label
from Screens.Screen import Screen
from hostsim import snapshot, view
from Plugins.SystemPlugins.FileManagerKIV import main
from Plugins.SystemPlugins.FileManagerKIV.KIVMessage import KIVMessage

import screen_openers as openers
from file_manager import open_file_manager

FM = config.plugins.filemanagerkiv
SKINS = os.path.join(os.path.dirname(main.__file__), "skin")


def skin_widgets(file_name):
    root = ET.parse(os.path.join(SKINS, file_name)).getroot()
    screen = root if root.tag == "screen" else root.find("screen")
    rect = lambda e: tuple(int(v) for v in e.get("position").split(",")) + tuple(
        int(v) for v in e.get("size").split(","))
    return screen, {w.get("name"): (rect(w), w) for w in screen.findall("widget")}


def rgb(text):
    v = int(text[1:], 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


def close_to(pixel, colour, slack=3):
    return all(abs(a - b) <= slack for a, b in zip(pixel[:3], colour))


@pytest.fixture
def message(host):
    d = host.session.instantiateDialog(KIVMessage)
    yield d
    host.session.deleteDialog(d)


def test_a_picture_of_the_message_dialog_matches_its_skin(host, message):
    message.start(-1, "Install rclone", "Proceed with the install?", ikona="question", YesNo=True)
    host.run_pending()
    picture = snapshot.draw(host)
    skin, widgets = skin_widgets("kivmessage2_1080.xml")
    width = int(skin.get("size").split(",")[0])
    left = (picture.width - width) // 2                     # position "center,center"
    height = message.instance.size().height()
    top = (picture.height - height) // 2
    # the window: the skin's grey picture over the desktop, nothing beyond its edges
    grey = Image.open(os.path.join(SKINS, "images", "message", "grey.png")).convert("RGBA").getpixel((0, 0))
    shade = tuple(round(c * grey[3] / 255) for c in grey[:3])
    assert close_to(picture.getpixel((left + 2, top + 2)), shade)
    assert close_to(picture.getpixel((left + width - 3, top + height - 3)), shade)
    assert picture.getpixel((left - 2, top + 2)) == (0, 0, 0)
    assert picture.getpixel((left + width + 1, top + height // 2)) == (0, 0, 0)
    # the buttons at the skin's columns and sizes, the marker over the first in its own colour
    (mx, _, mw, mh), marker = widgets["marker"]
    (bx, _, bw, bh), button1 = widgets["button1"]
    y = message["marker"].instance.position().y()
    assert close_to(picture.getpixel((left + mx + 2, top + y + 2)), rgb(marker.get("backgroundColor")))
    assert close_to(picture.getpixel((left + mx + mw - 3, top + y + mh - 3)), rgb(marker.get("backgroundColor")))
    assert not close_to(picture.getpixel((left + mx + mw + 2, top + y + 2)), rgb(marker.get("backgroundColor")))
    assert close_to(picture.getpixel((left + bx + 2, top + y + 2)), rgb(button1.get("backgroundColor")))
    assert close_to(picture.getpixel((left + bx + bw - 3, top + y + bh - 3)), rgb(button1.get("backgroundColor")))
    # the question icon inside the skin's place for it
    (px, py, pw, ph), _ = widgets["pic"]
    icon = picture.crop((left + px, top + py, left + px + pw, top + py + ph))
    assert max(p[0] for p in icon.getdata()) == 255
    assert snapshot.findings(host) == []


def test_hidden_widgets_and_parked_buttons_are_left_out(host, message):
    message.start(-1, "Note", "Saved.", ikona="information", red=True)
    host.run_pending()
    picture = snapshot.draw(host)
    left = message.instance.position().x()
    top = message.instance.position().y()
    red = Image.open(os.path.join(SKINS, "images", "message", "red.png")).convert("RGBA").getpixel((0, 0))
    assert close_to(picture.getpixel((left + 2, top + 2)), tuple(round(c * red[3] / 255) for c in red[:3]))
    message["red"].hide()
    picture = snapshot.draw(host)
    assert not close_to(picture.getpixel((left + 2, top + 2)), tuple(round(c * red[3] / 255) for c in red[:3]))
    # the buttons of a plain message sit beyond the window's top left: no finding
    assert message["button0"].instance.position().x() < 0
    assert snapshot.findings(host) == []


class Faulty(Screen):
    skin = """<screen name="Faulty" position="100,100" size="600,300" title="Faulty">
        <widget name="inside" position="10,10" size="400,40" font="Regular;30" noWrap="1"/>
        <widget name="cut" position="500,200" size="200,40" font="Regular;30"/>
        <widget name="word" position="10,60" size="120,230" font="Regular;30"/>
        <widget name="tall" position="150,60" size="400,40" font="Regular;30" valign="center"/>
        <widget name="roomy" position="150,110" size="400,40" font="Regular;30" halign="center"/>
        <widget name="parked" position="-500,-500" size="100,40" font="Regular;30"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["inside"] = Label("a line far too long for this narrow label")
        self["cut"] = Label("cut at edge")
        self["word"] = Label("a Donaudampfschifffahrt word")
        self["tall"] = Label("two lines\nin the height of one")
        self["roomy"] = Label("fits")
        self["parked"] = Label("away")
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close})


def test_findings_name_a_cut_widget_and_text_wider_or_higher_than_its_widget(host):
    host.open(Faulty)
    found = snapshot.findings(host)
    assert [f.split(":")[0].split(" ")[0] for f in found] == ["Faulty.inside", "Faulty.cut", "Faulty.word",
                                                             "Faulty.tall"]
    assert "is cut by its window of 600x300" in found[1]
    assert "'Donaudampfschifffahrt'" in found[2]
    assert "'two lines in the height of one' needs" in found[3].replace("\\n", " ").replace("\n", " ")
    # a text too high for its widget is not centred out of it at the top: its first line shows
    tall = [i for i in view.items(host.top()) if i.name == "tall"][0]
    assert snapshot.line_boxes(tall)[0][1][1] == tall.y
    host.answer(None, Faulty)


def test_a_label_cut_only_in_its_empty_part_is_not_cut(host):
    """What a label draws counts, not its whole area: "roomy" reaches past the window's right
    edge once moved there, its centred word does not until the word itself goes beyond it."""
    from enigma import ePoint
    screen = host.open(Faulty)
    roomy = screen["roomy"].instance
    for x, cut in ((350, False), (450, True)):
        roomy.move(ePoint(x, 110))
        assert any(f.startswith("Faulty.roomy at") for f in snapshot.findings(host)) is cut, x
    host.answer(None, Faulty)


class Wandering(Screen):
    skin = """<screen name="Wandering" position="100,100" size="600,300">
        <widget name="text" position="10,10" size="400,40" font="Regular;30"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label("here")


def ink_rows(picture, box, background):
    """The rows of a box of the picture that hold a pixel other than the background."""
    x, y, w, h = box
    crop = picture.crop((x, y, x + w, y + h))
    return [r for r in range(h) if any(not close_to(crop.getpixel((c, r)), background, 24) for c in range(w))]


def test_a_message_box_shows_its_title_in_its_title_bar_above_its_text(host):
    from Screens.MessageBox import MessageBox
    box = host.open(MessageBox, "Is the stand-in host running?", MessageBox.TYPE_YESNO, title="Stand-in host")
    picture = snapshot.draw(host)
    x, y, w, h = box.instance.position().x(), box.instance.position().y(), box.instance.size().width(), \
        box.instance.size().height()
    window = picture.getpixel((x + w - 3, y + 3))
    text = box["text"].instance.position().y()
    assert ink_rows(picture, (x, y, w, text), window) == []           # nothing over the window's top
    bar = picture.getpixel((x + w - 3, y - 3))
    assert ink_rows(picture, (x, y - snapshot.TITLE_HEIGHT, w, snapshot.TITLE_HEIGHT), bar)
    assert box.getTitle() == "Stand-in host"
    host.answer(False, MessageBox)


class Report(Screen):
    skin = """<screen name="Report" position="100,100" size="900,500" title="Report">
        <widget name="text" position="20,20" size="860,300" font="Regular;26"/>
    </screen>"""

    def __init__(self, session):
        from Components.ScrollLabel import ScrollLabel
        Screen.__init__(self, session)
        self["text"] = ScrollLabel("".join("line %d of a long report\n" % i for i in range(60)))


def test_a_scroll_label_shows_whole_lines_only(host):
    """Both host families trim a scrolling label to whole lines: the widget gets shorter and the
    picture of its page ends with a whole line, on every page."""
    screen = host.open(Report)
    label = screen["text"]
    assert label.instance.size().height() < 300
    item = [i for i in view.items(screen) if i.name == "text"][0]
    for _ in range(3):
        picture = snapshot.draw(host)
        left, top = 100 + item.x, 100 + item.y
        rows = ink_rows(picture, (left, top, item.w, item.h), picture.getpixel((left + item.w - 2, top + 1)))
        boxes = [b for line, b in snapshot.line_boxes(item)]
        assert rows and boxes and all(t + bh <= item.y + item.h for _, t, _, bh in boxes)
        assert max(rows) < boxes[-1][1] + boxes[-1][3] - item.y      # the last ink is the last line's
        label.pageDown()
    host.answer(None, Report)


def test_a_window_that_leaves_the_screen_is_named(host):
    from enigma import ePoint
    s = host.open(Wandering)
    assert snapshot.findings(host) == []
    for x, y in ((-26, -140), (1500, 900), (0, 781)):
        s.instance.move(ePoint(x, y))
        assert snapshot.findings(host) == ["Wandering's window at %d,%d size 600x300 leaves the screen of 1920x1080"
                                           % (x, y)]
    s.instance.move(ePoint(1320, 780))               # touching the edges is on the screen
    assert snapshot.findings(host) == []
    host.answer(None, Wandering)


def test_a_picture_file_of_the_screens(host, tmp_path):
    host.open(Faulty)
    path = snapshot.save(host, str(tmp_path / "pictures" / "faulty.png"))
    with Image.open(path) as im:
        assert im.size == (1920, 1080) and im.format == "PNG"
        assert im.getpixel((50, 50)) == (0, 0, 0)                 # the desktop
        assert im.getpixel((105, 105)) != (0, 0, 0)               # the window
    host.answer(None, Faulty)


@pytest.fixture
def fm(host):
    root = os.environ["KIV_ROOT"]
    os.makedirs(os.path.join(root, "home/root/left/folder"), exist_ok=True)
    os.makedirs(os.path.join(root, "home/root/right"), exist_ok=True)
    FM.LeftPath.value = "/home/root/left/"
    FM.RightPath.value = "/home/root/right/"
    FM.truncatePath.value = True         # the test root's long real paths, shortened as on a box
    screen = open_file_manager(host)
    yield screen
    if any(s is screen for s in host.stack()):
        host.answer(None, main.KIVmain)


def selection_bar_in(picture, screen, pane):
    x, y, w, h = (lambda i: (i.position().x(), i.position().y(), i.size().width(), i.size().height()))(
        screen[pane].instance)
    _, widgets = skin_widgets("kivmain_1080.xml")
    bar = rgb(widgets[pane][1].get("backgroundColorSelected"))
    return close_to(picture.getpixel((x + 3, y + 3)), bar)


def test_the_active_pane_shows_its_selection_bar(host, fm):
    picture = snapshot.draw(host)
    assert selection_bar_in(picture, fm, "list_left") and not selection_bar_in(picture, fm, "list_right")
    host.press("RIGHT")
    picture = snapshot.draw(host)
    assert selection_bar_in(picture, fm, "list_right") and not selection_bar_in(picture, fm, "list_left")


# ---------------------------------------------------------------- one picture per landed module

@pytest.mark.parametrize("opener", [openers.time_input, openers.time_input_twin, openers.text_viewer,
                                    openers.image_viewer, openers.media_information,
                                    openers.system_information, openers.similar_titles])
def test_no_widget_is_cut_and_no_text_is_wider_than_its_widget(host, opener):
    screen = opener(host)
    host.advance(1000)
    picture = snapshot.draw(host)
    x, y = screen.instance.position().x(), screen.instance.position().y()
    w, h = screen.instance.size().width(), screen.instance.size().height()
    assert len(set(picture.crop((x, y, x + w, y + h)).getdata())) > 2    # something is drawn
    assert snapshot.findings(host) == []
    screen.close()
    host.run_pending()
    host.join_threads()


def test_no_finding_in_the_file_manager(host, fm):
    assert snapshot.findings(host) == []


def test_no_finding_on_any_page_of_the_system_information(host):
    screen = openers.system_information(host)
    for page in range(len(screen["list"].list)):
        assert snapshot.findings(host) == [], page
        host.press("DOWN")
    host.answer(None, type(screen))


# ---------------------------------------------------------------- the player's overlays

@pytest.fixture
def player(host):
    """The player module and the overlays made as the player makes them, released afterwards."""
    import Tools.KIVplayer.kivplayer as kp
    saved = kp.global_movie_path
    made = []

    def hosted(cls):
        d = host.session.instantiateDialog(cls)
        made.append(d)
        return d
    yield kp, hosted
    for d in made:
        if "_hs_closed" not in d.__dict__:
            if "actions" in d:
                d["actions"].execEnd()
            host.session.deleteDialog(d)
    kp.global_movie_path = saved


def overlay_question(kp, hosted, host):
    hosted(kp.KIVMessage).start(-1, "Question", "Do you really want to exit?", "question", False, True,
                                False, False, 0)


def overlay_notice(kp, hosted, host):
    hosted(kp.KIVMessage).start(-1, "Loading", "Please wait...loading remote stream", "animation",
                                False, False, False, True, 0)


def overlay_popup(kp, hosted, host):
    rows = [("Row %d" % i, "ID_ROW_%d" % i) for i in range(1, 11)]
    hosted(kp.KIVpopUpMenu).start(len(rows), rows, 60, 690, "center", "center", 0, 2)


def overlay_subtitle_offset(kp, hosted, host):
    hosted(kp.KIVSubsOffset).setStatus("Delayed by: 1400:neg")


def overlay_movie_information(kp, hosted, host):
    kp.global_movie_path = ""
    hosted(kp.KIVPlayerSpoilerInfos).start("", "A generated test picture with a tone, two minutes "
                                               "long, to look at the overlay.", "Overlay demo (2024)")


def overlay_seek_bar(kp, hosted, host):
    from enigma import eServiceReference
    film = "/media/hdd/movie/Film.mkv"
    host.service.script(film, length=7200 * 90000)
    host.session.nav.playService(eServiceReference(4097, 0, film))
    host.advance(600)
    bar = host.open(kp.KIVVODPlayerSeekbar, "/media/hdd/movie")
    host.press("RIGHT")
    return bar


@pytest.mark.parametrize("show", [overlay_question, overlay_notice, overlay_popup,
                                  overlay_subtitle_offset, overlay_movie_information,
                                  overlay_seek_bar])
def test_no_overlay_of_the_player_is_cut_or_too_narrow_for_its_text(host, player, show):
    kp, hosted = player
    screen = show(kp, hosted, host)
    host.advance(500)
    host.join_threads()
    host.run_pending()
    assert snapshot.findings(host) == []
    if screen is not None:
        screen.close()
        host.run_pending()
