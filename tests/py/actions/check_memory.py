"""Run in a fresh interpreter by test_archives: the GUI checks each archive of the left pane
before its console, and prints how far the process's memory grew while it did (its peak, from a
peak reset just before) and how much of it stayed once the check was given up."""
import os


def _status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) << 10
    raise AssertionError("no %s in /proc/self/status" % key)


def each_check_keeps_a_bounded_part_of_its_archive():
    import hostsim
    host = hostsim.start()
    from actions_support import FM, LEFT, RIGHT, choose, select
    from file_manager import open_file_manager
    os.makedirs(host.root.map("/etc/enigma2"), exist_ok=True)
    os.makedirs(host.root.map(RIGHT), exist_ok=True)
    FM.LeftPath.value = LEFT
    FM.RightPath.value = RIGHT
    fm = open_file_manager(host)
    for name in sorted(os.listdir(host.root.map(LEFT))):
        select(fm, name)
        host.press("OK")
        before = _status("VmRSS")
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        choose(host, fm, "kompresija_extract_to_target_folder")
        # given up before the console: what the check kept goes once it ends
        host.press("EXIT")
        host.join_threads("listArchive")
        peak = _status("VmHWM")
        host.run_pending()
        host.join_threads("discardUnpacked")
        print("CHECKED %s %d %d" % (name, peak - before, _status("VmRSS") - before))
    host.take_warnings()
    host.take_errors()
