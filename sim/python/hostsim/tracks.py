"""The scripted service's audio-track, audio-channel and subtitle interfaces, on the service
fields "tracks" ((language, description) pairs), "channel_value" and "subtitles" (the tuples the
subtitle interface lists). Each interface is there unless its field "audio", "channel" or
"subtitle" is False. Selecting a track or a channel records "service.track" / "service.channel"
and the service then plays it; switching subtitles on or off records "service.subtitle"."""
from hostsim import core


def add_interfaces(service_class):
    """Gives the scripted service class its three interfaces."""
    service_class.audioTracks = _audio_tracks
    service_class.audioChannel = _audio_channel
    service_class.subtitle = _subtitle


def _audio_tracks(service):
    return _AudioTracks(service) if service.fields["audio"] else None


def _audio_channel(service):
    return _AudioChannel(service) if service.fields["channel"] else None


def _subtitle(service):
    return _Subtitle(service) if service.fields["subtitle"] else None


def _state(service):
    """What the service plays now of its tracks and channels, kept on the service."""
    d = service.__dict__
    if "_hs_tracks" not in d:
        d["_hs_tracks"] = {"track": 0, "channel": service.fields["channel_value"], "subtitle": None}
    return d["_hs_tracks"]


class _TrackInfo:
    def __init__(self, language, description):
        self._language = language
        self._description = description

    def getLanguage(self):
        return self._language

    def getDescription(self):
        return self._description


class _AudioTracks:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def _tracks(self):
        return list(self._s.fields["tracks"] or ())

    def getNumberOfTracks(self):
        return len(self._tracks())

    def getCurrentTrack(self):
        return _state(self._s)["track"]

    def getTrackInfo(self, index):
        tracks = self._tracks()
        if not 0 <= index < len(tracks):
            return None
        language, description = tracks[index]
        return _TrackInfo(language, description)

    def selectTrack(self, index):
        core.check_thread("selectTrack")
        core.record("service.track", index=index)
        if 0 <= index < len(self._tracks()):
            _state(self._s)["track"] = index
        return 0


class _AudioChannel:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def getCurrentChannel(self):
        return _state(self._s)["channel"]

    def selectChannel(self, channel):
        core.check_thread("selectChannel")
        core.record("service.channel", index=channel)
        _state(self._s)["channel"] = channel


class _Subtitle:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def getSubtitleList(self):
        return list(self._s.fields["subtitles"] or ())

    def enableSubtitles(self, window, track):
        core.check_thread("enableSubtitles")
        core.record("service.subtitle", track=track)
        _state(self._s)["subtitle"] = track

    def disableSubtitles(self, window):
        core.check_thread("disableSubtitles")
        core.record("service.subtitle", track=None)
        _state(self._s)["subtitle"] = None

    def getCachedSubtitle(self):
        return _state(self._s)["subtitle"]
