"""Files of the receiver that tests and scenarios lay out under KIV_ROOT."""
import os

from hostsim.core import map_path

# The video driver's entries of a korvan box playing a 1080 film at 50 Hz.
STB_VIDEO = {
    "/proc/stb/vmpeg/0/xres": "780\n",
    "/proc/stb/vmpeg/0/yres": "438\n",
    "/proc/stb/vmpeg/0/framerate": "50000\n",
    "/proc/stb/video/videomode": "1080i50\n",
    "/proc/stb/video/videomode_choices":
        "pal ntsc 480i 576i 480p 576p 720p50 720p 1080i50 1080i 1080p23 1080p24 1080p25 1080p29 "
        "1080p30 1080p50 1080p 2160p24 2160p25 2160p30 2160p50 2160p\n",
    "/proc/stb/video/videomode_preferred": "720p50 1080i50 1080p24 1080p50 2160p50\n",
    "/proc/stb/video/videomode_edid": "720p50 1080i50 1080p50\n",
}


def write_stb_video(**changes):
    """Writes the video driver's entries under KIV_ROOT. Keyword names are the entries' last
    parts ("xres", "videomode_preferred", ...); a value of None leaves that entry out."""
    files = dict(STB_VIDEO)
    for name, text in changes.items():
        matches = [p for p in files if p.rsplit("/", 1)[1] == name]
        if len(matches) != 1:
            raise KeyError("no video driver entry named %r" % name)
        files[matches[0]] = text
    for box_path, text in files.items():
        path = map_path(box_path)
        if text is None:
            if os.path.lexists(path):
                os.remove(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    return {p: t for p, t in files.items() if t is not None}
