"""The hosted-dialog protocol of KIVmain: switching of the maps, call order, keys while up."""
import pytest

import Plugins.SystemPlugins.FileManagerKIV.main as main
from file_manager import open_file_manager


@pytest.fixture
def screen(host):
    host.root.mkdir("/home/root/")
    return open_file_manager(host)


def trace(screen, map_name, dialog_attr):
    """Records, in order, the protocol's calls on the three maps and the dialog."""
    calls = []
    dialog = getattr(screen, dialog_attr)

    def spy(obj, label, method):
        original = getattr(obj, method)

        def wrapper(*args):
            calls.append((label, method) + args)
            return original(*args)
        setattr(obj, method, wrapper)

    for method in ("setEnabled", "execBegin", "execEnd"):
        spy(screen["actions"], "actions", method)
        spy(screen[map_name], map_name, method)
    for method in ("execBegin", "execEnd"):
        spy(dialog["actions"], "own", method)
    for method in ("start", "stop"):
        spy(dialog, "dialog", method)
    return calls


PAIRS = [
    # start method, its arguments, dialog map, dialog attribute, what start receives, stop method
    ("KIVdialogStart", ((-1, "Title", "Text"), {"ikona": "information"}), "dialogactions",
     "cacheDialog", (-1, "Title", "Text", "information", False, False), "KIVdialogStop"),
    ("KIVdialogPopUpMenuStart", ((), {}), "dialog_popup_menu", "cacheDialogPopUP",
     (1, [], 60, 0, 0, 0, 0), "KIVdialogPopUpMenuStop"),
    ("KIVdialogFileInfoStart", (("/x/a.mkv",), {"useWebInfo": True, "extension": "mkv"}),
     "dialog_file_info", "cacheDialogFileInfo", ("/x/a.mkv", True, "mkv"), "KIVdialogFileInfoStop"),
    ("KIVdialogArchiverViewerStart", (("/x/a.zip",), {"mode": "preview"}), "dialog_archive_viewer",
     "cacheDialogArchiverViewer", ("/x/a.zip", "preview"), "KIVdialogArchiverViewerStop"),
]


def states(screen, map_name):
    return (screen["actions"].enabled, screen["actions"].exec_active,
            screen[map_name].enabled, screen[map_name].exec_active)


SHOWN = (False, False, True, True)
HIDDEN = (True, True, False, False)


@pytest.mark.parametrize("start,args,map_name,dialog_attr,handed,stop", PAIRS)
def test_start_and_stop_call_order(screen, start, args, map_name, dialog_attr, handed, stop):
    calls = trace(screen, map_name, dialog_attr)
    getattr(screen, start)(*args[0], **args[1])
    assert calls == [("actions", "setEnabled", False), ("actions", "execEnd"),
                     (map_name, "setEnabled", True), (map_name, "execBegin"),
                     ("own", "execBegin"), ("dialog", "start") + handed]
    assert states(screen, map_name) == SHOWN
    del calls[:]
    getattr(screen, stop)()
    assert calls == [("actions", "setEnabled", True), ("actions", "execBegin"),
                     (map_name, "setEnabled", False), (map_name, "execEnd"),
                     ("own", "execEnd"), ("dialog", "stop")]
    assert states(screen, map_name) == HIDDEN


@pytest.mark.parametrize("start,args,map_name,dialog_attr,handed,stop", PAIRS)
def test_repeated_start_and_stray_stop_keep_one_state(screen, start, args, map_name, dialog_attr,
                                                       handed, stop):
    dialog = getattr(screen, dialog_attr)
    getattr(screen, start)(*args[0], **args[1])
    getattr(screen, start)(*args[0], **args[1])
    assert states(screen, map_name) == SHOWN
    getattr(screen, stop)()
    assert states(screen, map_name) == HIDDEN
    assert not dialog.Shown
    getattr(screen, stop)()
    assert states(screen, map_name) == HIDDEN
    assert dialog["actions"].exec_active is False


@pytest.mark.parametrize("start,args,map_name,dialog_attr,handed,stop", PAIRS)
def test_exit_hides_the_dialog_and_gives_the_keys_back(host, screen, start, args, map_name,
                                                       dialog_attr, handed, stop):
    getattr(screen, start)(*args[0], **args[1])
    assert getattr(screen, dialog_attr).Shown
    host.press("EXIT")
    assert not getattr(screen, dialog_attr).Shown
    assert states(screen, map_name) == HIDDEN
    assert host.top() is screen


@pytest.mark.parametrize("start,args,map_name,dialog_attr", [p[:4] for p in PAIRS[2:]])
def test_ok_closes_the_file_info_and_archive_viewers(host, screen, start, args, map_name, dialog_attr):
    getattr(screen, start)(*args[0], **args[1])
    host.press("OK")
    assert not getattr(screen, dialog_attr).Shown
    assert states(screen, map_name) == HIDDEN


def test_question_keys_reach_the_dialog_then_the_answer_handler(host, screen, monkeypatch):
    answers = []
    monkeypatch.setattr(screen, "KIVdialogResponse",
                        lambda: answers.append(screen.cacheDialog.response()))
    screen["dialogactions"].actions["ok"] = screen.KIVdialogResponse
    screen.KIVdialogStart(-1, "Install rclone", "Proceed?", ikona="question", YesNo=True)
    host.press("RIGHT")          # the dialog's own map moves the marker
    assert screen.AKTIVNALISTA == "left"
    host.press("OK")
    assert answers == ["No"]


def test_popup_list_defaults_are_one_list(screen, host, monkeypatch):
    handed = []
    start = screen.cacheDialogPopUP.start
    monkeypatch.setattr(screen.cacheDialogPopUP, "start",
                        lambda *args: handed.append(args[1]) or start(*args))
    screen.KIVdialogPopUpMenuStart()
    screen.KIVdialogPopUpMenuStop()
    screen.KIVdialogPopUpMenuStart()
    screen.KIVdialogPopUpMenuStop()
    assert handed[0] is handed[1]
    screen.KIVdialogPopUpMenuStart(rows=2, text_in_rows=[("A", "a"), ("B", "b")], height=70,
                                   width="auto", pos_left="center", pos_top="center",
                                   width_offset=250)
    starts = host.events("outside.popup.start")
    assert [(e.rows, e.text_in_rows, e.width, e.width_offset) for e in starts] == [
        (1, [], 0, 0), (1, [], 0, 0), (2, [("A", "a"), ("B", "b")], "auto", 250)]


@pytest.mark.parametrize("key", ["OK", "EXIT"])
def test_a_message_that_hides_itself_keeps_the_maps_until_a_key(host, screen, key):
    screen.KIVdialogStart(3000, "Done", "Copied", ikona="information")
    host.advance(3000)
    assert not screen.cacheDialog.Shown
    # no flag of the screen's own notices the timed hide
    assert states(screen, "dialogactions") == SHOWN
    host.press(key)
    assert states(screen, "dialogactions") == HIDDEN
    assert host.top() is screen


@pytest.mark.parametrize("start,args,map_name,dialog_attr,handed,stop", PAIRS)
def test_a_worker_call_is_made_by_the_main_loop(host, screen, start, args, map_name, dialog_attr, handed, stop):
    # The folder-size worker shows and hides the message dialog from its own thread.
    import threading
    positional, keywords = args
    before = states(screen, map_name)
    worker = threading.Thread(target=lambda: getattr(screen, start)(*positional, **keywords), name="size")
    worker.start()
    worker.join()
    assert states(screen, map_name) == before            # nothing touched off the main loop
    host.run_until(lambda: states(screen, map_name) == SHOWN)
    worker = threading.Thread(target=getattr(screen, stop), name="size")
    worker.start()
    worker.join()
    host.run_until(lambda: states(screen, map_name) == HIDDEN)
