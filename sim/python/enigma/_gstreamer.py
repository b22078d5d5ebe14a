"""The media framework's version, as the host's core reports it (scripted through host.about)."""


def getGStreamerVersionString():
    from Components import About
    return About._gstreamer_version()
