"""Run in a fresh interpreter by test_sleeping_share: the GUI extracts from a share, which the
test then stops, and ends."""
import os
from file_manager import open_file_manager

# The tool whose extraction waits while the hold file exists (its listing does not), then is the
# real one.
HELD = '#!/bin/sh\n[ "$1" = -xvf ] || [ "$1" = -o ] || exec %s "$@"\nwhile [ -e "$KIV_TEST_HOLD" ]; do sleep 0.01; done\nexec %s "$@"\n'


def the_gui_exits_while_an_extraction_from_a_share_that_stopped_answering_runs():
    import hostsim
    host = hostsim.start()
    from actions_support import FM, RIGHT, choose, select
    from Plugins.SystemPlugins.FileManagerKIV import main
    os.makedirs(host.root.map("/etc/enigma2"), exist_ok=True)
    os.makedirs(host.root.map(RIGHT))
    FM.RightPath.value = RIGHT
    fm = open_file_manager(host)
    fm["list_left"].changeDir(host.root.map("/media/nas/"))
    host.console_mode("run")
    select(fm, os.environ["KIV_TEST_ARCHIVE"])
    host.press("OK")
    choose(host, fm, "kompresija_extract_to_target_folder")
    host.join_threads("listArchive")
    assert host.events("console.open")
    # its tool runs, held: the share stops answering now
    from waits import until
    open(os.environ["KIV_TEST_READY"], "w").close()
    until(lambda: os.path.exists(os.environ["KIV_TEST_STOPPED"]), "the share stopped")
    host.take_warnings()


# The program that the check before the console waits for (the feed's reader of a gzip tar, the
# decompression of a bzip2 tar, the listing of a zip), held while the hold file exists; it says so
# by the ready file. Any other run of it is the real one.
HELD_CHECK = ('#!/bin/sh\ncase "$*" in %s) ;; *) exec %s "$@" ;; esac\n'
              ': > "$KIV_TEST_READY"\nwhile [ -e "$KIV_TEST_HOLD" ]; do sleep 0.01; done\nexec %s "$@"\n')


def the_gui_exits_while_it_checks_an_archive_on_a_share_that_stopped_answering():
    import hostsim
    host = hostsim.start()
    from actions_support import FM, RIGHT, choose, select
    from Plugins.SystemPlugins.FileManagerKIV import main
    os.makedirs(host.root.map("/etc/enigma2"), exist_ok=True)
    os.makedirs(host.root.map(RIGHT))
    FM.RightPath.value = RIGHT
    fm = host.open(main.KIVmain)
    fm["list_left"].changeDir(host.root.map("/media/nas/"))
    host.console_mode("run")
    select(fm, os.environ["KIV_TEST_ARCHIVE"])
    host.press("OK")
    choose(host, fm, "kompresija_extract_to_target_folder")
    # the check waits for its held program: the share stops answering now, and the GUI ends
    from waits import until
    until(lambda: os.path.exists(os.environ["KIV_TEST_STOPPED"]), "the share stopped")
    assert not host.events("console.open")
    host.take_warnings()
