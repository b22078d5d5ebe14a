"""The remote's keymap, per context, the registry of bound action maps and key dispatch.

Part of the engine: it knows no host module. An action map binds itself (`bind(m)`) with one
binding per context, as the host's `eActionMap.bindAction` does; the map object needs `prio`,
`contexts` and `action(context, action)`. A native list binds its own context the same way.

**Keymap.** `KEYMAP[context]` lists `(remote key, flags, action)` rows as the receiver's keymap
file does: a key produces, for every context that maps it, that context's action. Flags: "m" a
press (make), "r" the repeats of a held key, "l" a long press, "b" the release (break).
`host.press(key)` gives the make and then the break; `host.hold(key)` a held key: make, a
repeat, the long press, the break; `host.press(key, long=True)` a key held until it repeats once
(make, a repeat, break). `host.send(action)` offers one action alone, as some key would give it.
The rows are those of the receiver's image family (OE-A's data/keymap.xml) for every context
a map of ours uses, row for row on the remote's keys; the common family's (the public snapshot's)
differ in many of them and stand in a table of their own, which `use_family("common")`
(`host.use_keymap("common")`) makes the host's for one test (a test reads both files from the
host snapshots and compares). On the receiver's family a native list pages with LEFT/RIGHT,
CH+/CH- and PAGE+/PAGE- and goes to its ends with REW/FF and HOME/END; on the common family it
pages with LEFT/RIGHT and PAGE+/PAGE- and goes to its ends with HOME/END, each repeating. The
notes below are the receiver's family's. Notable: a
colour key gives "red" ... in ColorActions on its release and "redlong" ... on a long press,
while RED is "cancel" in SetupActions and MsgBoxActions on its press (so a map holding both
gets RED twice); EXIT is "cancel" in OkCancelActions on its release ("close" on a long press)
but "cancel" in SetupActions and MsgBoxActions and "back" in WizardActions on its press; OK is
"ok" on the press in OkCancelActions, WizardActions, SetupActions and MsgBoxActions, and "OK"
in OkCancelActions on its release. INFO and EPG give "info" and "epg" in EPGSelectActions on
their release, INFO "info" in SetupActions and WizardActions on its press; CH+ and CH- step
services there ("nextService") and give "pageUp"/"pageDown" in KeyboardInputActions, NEXT and
PREVIOUS step bouquets there. AUDIO and SUBTITLE reach the infobar's selections on their
release, STOP gives MediaPlayerActions' "stop" on its release. DirectionActions has no repeat
or release actions ("upRepeated", "upUp"): the plain directions repeat. InfobarSeekActions:
LEFT and RIGHT give seekBack and seekFwd on their release and the manual seeks on a long
press, FF and REW seek on the release and open the seek bar on a long press, PLAY toggles and
OK resumes. A context or action name no keymap has is never produced (no key gives "chplus").
A plugin's own keymap file (`keymapparser.readKeymap`) adds its rows under the file's name and
they stay for the process, as the host keeps them; `removeKeymap` takes them out.

**Dispatch** (the host's `eActionMap::keyPressed`): bindings are ordered by priority (lower
first) and, among equal priorities, by the order they were bound; the list of calls, one per
(binding, action of the key in that binding's context), is made before the first call. The
calls then run until one gives a non-zero integer: `ActionMap.action` turns a handler's None
into 1, any other non-integer counts as 0. So a handler that gives 0 or a text runs once for
each context of its map that maps the key. A binding hears a key's repeats, long press and
break only when it heard that key's make (a map bound by the make does not get its break), and
after the long press it does not hear the break. An exception that escapes is a crash
(core.crash).

**Native lists.** Every list widget binds ListboxActions at priority 0 when it is made (and again
when its own keys are allowed after a `allowNativeKeys(False)`); the list actions of that context
reach list widgets only, never an action map bound in it. A list takes the key whenever it is
visible, its selection shown or not: of two lists of one screen, the one bound first takes every
key no map took before, whichever of them the user works in.
"""
import itertools

from hostsim import core

# (context, remote key, flags, action); digits, directions and colour keys are added below.
_ROWS = [
    # The receiver's family: EXIT cancels on its release here (and closes on a long press),
    # while SetupActions, WizardActions and MsgBoxActions take it on the press.
    ("OkCancelActions", "OK", "m", "ok"),
    ("OkCancelActions", "OK", "b", "OK"),
    ("OkCancelActions", "OK", "l", "OKLong"),
    ("OkCancelActions", "EXIT", "b", "cancel"),
    ("OkCancelActions", "EXIT", "l", "close"),

    ("MsgBoxActions", "GREEN", "m", "alwaysOK"),
    ("MsgBoxActions", "OK", "m", "ok"),
    ("MsgBoxActions", "RED", "m", "cancel"),
    ("MsgBoxActions", "EXIT", "m", "cancel"),

    ("SetupActions", "INFO", "m", "info"),
    ("SetupActions", "MENU", "m", "menu"),
    ("SetupActions", "OK", "m", "ok"),
    ("SetupActions", "EXIT", "m", "cancel"),
    ("SetupActions", "RED", "m", "cancel"),
    ("SetupActions", "GREEN", "m", "save"),
    ("SetupActions", "LEFT", "mr", "left"),
    ("SetupActions", "RIGHT", "mr", "right"),
    ("SetupActions", "MUTE", "mr", "deleteForward"),
    ("SetupActions", "NEXT", "mr", "deleteForward"),
    ("SetupActions", "PREVIOUS", "mr", "deleteBackward"),

    ("WizardActions", "OK", "m", "ok"),
    ("WizardActions", "EXIT", "m", "back"),
    ("WizardActions", "INFO", "m", "info"),
    ("WizardActions", "UP", "mr", "up"),
    ("WizardActions", "DOWN", "mr", "down"),
    ("WizardActions", "LEFT", "mr", "left"),
    ("WizardActions", "RIGHT", "mr", "right"),

    ("DirectionActions", "UP", "mr", "up"),
    ("DirectionActions", "DOWN", "mr", "down"),
    ("DirectionActions", "LEFT", "mr", "left"),
    ("DirectionActions", "RIGHT", "mr", "right"),
    ("DirectionActions", "PREVIOUS", "m", "shiftUp"),
    ("DirectionActions", "NEXT", "m", "shiftDown"),

    # on the release, so that a long press gives only the long action
    ("ColorActions", "RED", "b", "red"),
    ("ColorActions", "GREEN", "b", "green"),
    ("ColorActions", "YELLOW", "b", "yellow"),
    ("ColorActions", "BLUE", "b", "blue"),
    ("ColorActions", "RED", "l", "redlong"),
    ("ColorActions", "GREEN", "l", "greenlong"),
    ("ColorActions", "YELLOW", "l", "yellowlong"),
    ("ColorActions", "BLUE", "l", "bluelong"),

    ("ShortcutActions", "RED", "mr", "red"),
    ("ShortcutActions", "GREEN", "mr", "green"),
    ("ShortcutActions", "YELLOW", "mr", "yellow"),
    ("ShortcutActions", "BLUE", "mr", "blue"),

    ("MenuActions", "MENU", "mr", "menu"),

    ("HelpActions", "HELP", "b", "displayHelp"),
    ("HelpActions", "HELP", "l", "displayHelpLong"),

    # the receiver's family: INFO, EPG and TV on the release, the channel keys step services
    ("EPGSelectActions", "GREEN", "m", "timerAdd"),
    ("EPGSelectActions", "CH+", "m", "nextService"),
    ("EPGSelectActions", "CH-", "m", "prevService"),
    ("EPGSelectActions", "NEXT", "m", "nextBouquet"),
    ("EPGSelectActions", "PREVIOUS", "m", "prevBouquet"),
    ("EPGSelectActions", "MENU", "m", "menu"),
    ("EPGSelectActions", "TEXT", "m", "input_date_time"),
    ("EPGSelectActions", "INFO", "b", "info"),
    ("EPGSelectActions", "INFO", "l", "infolong"),
    ("EPGSelectActions", "EPG", "b", "epg"),
    ("EPGSelectActions", "EPG", "l", "epglong"),
    ("EPGSelectActions", "TV", "b", "tv"),
    ("EPGSelectActions", "TV", "l", "tvlong"),

    ("ChannelSelectBaseActions", "CH+", "m", "nextBouquet"),
    ("ChannelSelectBaseActions", "CH-", "m", "prevBouquet"),
    ("ChannelSelectBaseActions", "NEXT", "m", "nextMarker"),
    ("ChannelSelectBaseActions", "PREVIOUS", "m", "prevMarker"),
    ("ChannelSelectBaseActions", "RED", "m", "showAllServices"),
    ("ChannelSelectBaseActions", "GREEN", "m", "showSatellites"),
    ("ChannelSelectBaseActions", "YELLOW", "m", "showProviders"),
    ("ChannelSelectBaseActions", "BLUE", "m", "showFavourites"),
    ("ChannelSelectBaseActions", "TEXT", "m", "toggleTwoLines"),

    ("KeyboardInputActions", "LEFT", "mr", "left"),
    ("KeyboardInputActions", "RIGHT", "mr", "right"),
    ("KeyboardInputActions", "HOME", "mr", "home"),
    ("KeyboardInputActions", "END", "mr", "end"),
    ("KeyboardInputActions", "BACKSPACE", "mr", "deleteBackward"),
    ("KeyboardInputActions", "PAGE+", "mr", "pageUp"),
    ("KeyboardInputActions", "PAGE-", "mr", "pageDown"),
    ("KeyboardInputActions", "CH+", "mr", "pageUp"),
    ("KeyboardInputActions", "CH-", "mr", "pageDown"),

    ("InputActions", "LEFT", "mr", "left"),
    ("InputActions", "RIGHT", "mr", "right"),

    ("VirtualKeyboardActions", "TEXT", "m", "showVirtualKeyboard"),

    ("MoviePlayerActions", "TV", "m", "leavePlayer"),
    ("MoviePlayerActions", "STOP", "m", "leavePlayer"),
    ("MoviePlayerActions", "CH+", "m", "channelUp"),
    ("MoviePlayerActions", "CH-", "m", "channelDown"),
    ("MoviePlayerActions", "PREVIOUS", "b", "movePrev"),
    ("MoviePlayerActions", "NEXT", "b", "moveNext"),
    ("MoviePlayerActions", "AUDIO", "m", "AudioSelection"),
    ("MoviePlayerActions", "EXIT", "m", "leavePlayerOnExit"),

    ("InfobarMovieListActions", "PVR", "m", "movieList"),
    ("InfobarMovieListActions", "UP", "m", "up"),
    ("InfobarMovieListActions", "DOWN", "m", "down"),

    ("MovieSelectionActions", "MENU", "m", "contextMenu"),
    ("MovieSelectionActions", "INFO", "m", "showEventInfo"),
    ("MovieSelectionActions", "0", "b", "toggleMark"),
    ("MovieSelectionActions", "0", "l", "clearMarks"),

    # the remote's NEXT and PREVIOUS give no next/previous here (only a keyboard's keys do)
    ("MediaPlayerActions", "PLAYPAUSE", "m", "pause"),
    ("MediaPlayerActions", "PAUSE", "m", "pause"),
    ("MediaPlayerActions", "PLAY", "m", "play"),
    ("MediaPlayerActions", "STOP", "b", "stop"),
    ("MediaPlayerActions", "STOP", "l", "shift_stop"),
    ("MediaPlayerActions", "TV", "b", "stop"),
    ("MediaPlayerActions", "TV", "l", "shift_stop"),
    ("MediaPlayerActions", "MENU", "m", "menu"),
    ("MediaPlayerActions", "2", "m", "skipListbegin"),
    ("MediaPlayerActions", "8", "m", "skipListend"),
    ("MediaPlayerActions", "CH+", "m", "nextBouquet"),
    ("MediaPlayerActions", "CH-", "m", "prevBouquet"),
    ("MediaPlayerActions", "TEXT", "m", "subtitles"),

    ("InfobarMenuActions", "MENU", "mr", "mainMenu"),

    ("InfobarActions", "PVR", "b", "showMovies"),
    ("InfobarActions", "RADIO", "b", "showRadio"),
    ("InfobarActions", "RADIO", "l", "openBouquetList"),
    ("InfobarActions", "TV", "b", "showTv"),
    ("InfobarActions", "TV", "l", "openBouquetList"),
    ("InfobarActions", "TEXT", "b", "showText"),

    ("InfobarTeletextActions", "TEXT", "m", "startTeletext"),
    ("InfobarSubtitleSelectionActions", "SUBTITLE", "b", "subtitleSelection"),
    ("InfobarSubtitleSelectionActions", "SUBTITLE", "l", "toggleDefaultSubtitles"),
    ("InfobarAudioSelectionActions", "AUDIO", "b", "audioSelection"),
    ("InfobarAudioSelectionActions", "AUDIO", "l", "audioSelectionLong"),

    ("GlobalActions", "VOL+", "mr", "volumeUp"),
    ("GlobalActions", "VOL-", "mr", "volumeDown"),
    ("GlobalActions", "MUTE", "m", "volumeMute"),
    ("GlobalActions", "MUTE", "l", "volumeMuteLong"),
    ("GlobalActions", "POWER", "m", "power_down"),
    ("GlobalActions", "POWER", "l", "power_long"),
    ("GlobalActions", "POWER", "b", "power_up"),              # the power key's short press

    ("StandbyActions", "POWER", "m", "power"),

    ("TimerEditActions", "MENU", "m", "menu"),
    ("TimerEditActions", "INFO", "m", "log"),
    ("TimerEditActions", "CH+", "m", "moveTop"),
    ("TimerEditActions", "CH-", "m", "moveEnd"),

    # the virtual keyboard, and a keyboard's keys in ascii mode (enigma.eRCInput)
    ("VirtualKeyBoardActions", "OK", "mr", "select"),
    ("VirtualKeyBoardActions", "EXIT", "m", "cancel"),
    ("VirtualKeyBoardActions", "RED", "m", "cancel"),
    ("VirtualKeyBoardActions", "GREEN", "m", "save"),
    ("VirtualKeyBoardActions", "YELLOW", "m", "shift"),
    ("VirtualKeyBoardActions", "BLUE", "m", "capsLock"),
    ("VirtualKeyBoardActions", "UP", "mr", "up"),
    ("VirtualKeyBoardActions", "DOWN", "mr", "down"),
    ("VirtualKeyBoardActions", "LEFT", "mr", "left"),
    ("VirtualKeyBoardActions", "RIGHT", "mr", "right"),
    ("VirtualKeyBoardActions", "REW", "mr", "prev"),
    ("VirtualKeyBoardActions", "FF", "mr", "next"),
    ("VirtualKeyBoardActions", "TEXT", "m", "locale"),
    ("TextEditActions", "PREVIOUS", "mr", "backspace"),
    ("TextEditActions", "STOP", "mr", "backspace"),
    ("TextEditActions", "BACKSPACE", "mr", "backspace"),
    ("TextEditActions", "NEXT", "mr", "delete"),
    ("TextEditActions", "PLAYPAUSE", "mr", "delete"),
    ("TextEditActions", "PLAY", "mr", "delete"),
    ("TextEditActions", "PAUSE", "mr", "delete"),
    ("TextEditActions", "INFO", "m", "toggleOverwrite"),
    ("TextEditActions", "SUBTITLE", "m", "toggleOverwrite"),
    ("TextEditActions", "PVR", "m", "erase"),
    ("TextEditActions", "ASCII", "mr", "gotAsciiCode"),
    ("InputAsciiActions", "ASCII", "mr", "gotAsciiCode"),

    # the host's newer list screens: the arrows, the pages and the ends, with their repeats
    ("NavigationActions", "REW", "m", "top"),
    ("NavigationActions", "CH+", "mr", "pageUp"),
    ("NavigationActions", "UP", "mr", "up"),
    ("NavigationActions", "LEFT", "mr", "left"),
    ("NavigationActions", "RIGHT", "mr", "right"),
    ("NavigationActions", "DOWN", "mr", "down"),
    ("NavigationActions", "CH-", "mr", "pageDown"),
    ("NavigationActions", "FF", "m", "bottom"),
    ("NavigationActions", "HOME", "m", "top"),
    ("NavigationActions", "PAGE+", "mr", "pageUp"),
    ("NavigationActions", "PAGE-", "mr", "pageDown"),
    ("NavigationActions", "END", "m", "bottom"),

    # native lists (eListbox binds this context itself; item or page as the list lies)
    ("ListboxActions", "UP", "mr", "prevItemPage"),
    ("ListboxActions", "DOWN", "mr", "nextItemPage"),
    ("ListboxActions", "LEFT", "mr", "prevPageItem"),
    ("ListboxActions", "RIGHT", "mr", "nextPageItem"),
    ("ListboxActions", "CH+", "mr", "prevPage"),
    ("ListboxActions", "CH-", "mr", "nextPage"),
    ("ListboxActions", "PAGE+", "mr", "prevPage"),
    ("ListboxActions", "PAGE-", "mr", "nextPage"),
    ("ListboxActions", "REW", "m", "moveStart"),
    ("ListboxActions", "HOME", "m", "moveStart"),
    ("ListboxActions", "FF", "m", "moveEnd"),
    ("ListboxActions", "END", "m", "moveEnd"),
]
# InfobarSeekActions as the receiver's family has it (the public snapshot seeks with LEFT and
# RIGHT on their press, resumes with PLAY, gives OK "okButton" and PREVIOUS/NEXT the marks).
_ROWS += [("InfobarSeekActions", "PLAYPAUSE", "m", "playpauseService"),
          ("InfobarSeekActions", "PAUSE", "m", "pauseService"),
          ("InfobarSeekActions", "PLAY", "m", "playpauseService"),
          ("InfobarSeekActions", "REW", "b", "seekBack"), ("InfobarSeekActions", "FF", "b", "seekFwd"),
          ("InfobarSeekActions", "REW", "l", "SeekbarBack"), ("InfobarSeekActions", "FF", "l", "SeekbarFwd"),
          ("InfobarSeekActions", "LEFT", "b", "seekBack"), ("InfobarSeekActions", "RIGHT", "b", "seekFwd"),
          ("InfobarSeekActions", "LEFT", "l", "seekBackManual"),
          ("InfobarSeekActions", "RIGHT", "l", "seekFwdManual"),
          ("InfobarSeekActions", "OK", "m", "unPauseService")]
_ROWS += [("InfobarSeekActions", d, "m", "seekdef:" + d) for d in "134679"]
for _ctx in ("NumberActions", "SetupActions", "InputActions"):
    _ROWS += [(_ctx, d, "m", d) for d in "0123456789"]

# The common family (the public snapshot, host.bundle), for the same contexts, row for row:
# {context: [(remote key, flags, action)]}. Notable: every key acts on its press; EXIT cancels
# on it in OkCancelActions; DirectionActions gives the plain directions on the press only, then
# "upRepeated" ... on the repeats and "upUp" ... on the release; CH+ and CH- step bouquets in
# EPGSelectActions ("nextBouquet"), where FF and REW step days; INFO gives "info" there on the
# press, and no key gives "infolong"; a native list takes HOME/END and PAGE+/PAGE- with the
# arrows, but not CH+/CH- or FF/REW.
_COMMON = {
    "OkCancelActions": [("OK", "m", "ok"), ("EXIT", "m", "cancel")],
    "MsgBoxActions": [("GREEN", "m", "alwaysOK"), ("OK", "m", "ok"), ("RED", "m", "cancel"),
                      ("EXIT", "m", "cancel")],
    "SetupActions": [("OK", "m", "ok"), ("EXIT", "m", "cancel"), ("LEFT", "mr", "left"),
                     ("RIGHT", "mr", "right"), ("UP", "mr", "up"), ("DOWN", "mr", "down"),
                     ("RED", "m", "cancel"), ("GREEN", "m", "save"), ("MUTE", "mr", "deleteForward"),
                     ("NEXT", "mr", "deleteForward"), ("PREVIOUS", "mr", "deleteBackward"), ("1", "m", "1"),
                     ("2", "m", "2"), ("3", "m", "3"), ("4", "m", "4"), ("5", "m", "5"), ("6", "m", "6"),
                     ("7", "m", "7"), ("8", "m", "8"), ("9", "m", "9"), ("0", "m", "0"),
                     ("PVR", "m", "file")],
    "WizardActions": [("OK", "m", "ok"), ("EXIT", "m", "back"), ("UP", "mr", "up"), ("DOWN", "mr", "down"),
                      ("LEFT", "mr", "left"), ("RIGHT", "mr", "right")],
    "DirectionActions": [("UP", "m", "up"), ("DOWN", "m", "down"), ("LEFT", "m", "left"),
                         ("RIGHT", "m", "right"), ("UP", "r", "upRepeated"), ("DOWN", "r", "downRepeated"),
                         ("LEFT", "r", "leftRepeated"), ("RIGHT", "r", "rightRepeated"),
                         ("LEFT", "b", "leftUp"), ("RIGHT", "b", "rightUp"), ("UP", "b", "upUp"),
                         ("DOWN", "b", "downUp"), ("PREVIOUS", "m", "moveUp"), ("NEXT", "m", "moveDown")],
    "ColorActions": [("RED", "m", "red"), ("GREEN", "m", "green"), ("YELLOW", "m", "yellow"),
                     ("BLUE", "m", "blue")],
    "ShortcutActions": [("RED", "mr", "red"), ("YELLOW", "mr", "yellow"), ("GREEN", "mr", "green"),
                        ("BLUE", "mr", "blue")],
    "MenuActions": [("MENU", "mr", "menu")],
    "HelpActions": [("HELP", "b", "displayHelp")],
    "EPGSelectActions": [("GREEN", "m", "timerAdd"), ("YELLOW", "mr", "yellow"), ("BLUE", "mr", "blue"),
                         ("RED", "m", "red"), ("INFO", "m", "info"), ("EPG", "m", "info"),
                         ("MENU", "m", "menu"), ("CH+", "m", "nextBouquet"), ("CH-", "m", "prevBouquet"),
                         ("NEXT", "m", "nextService"), ("PREVIOUS", "m", "prevService"),
                         ("TV", "m", "preview"), ("REW", "m", "prevDay"), ("FF", "m", "nextDay")],
    "ChannelSelectBaseActions": [("RED", "m", "showAllServices"), ("GREEN", "m", "showSatellites"),
                                 ("YELLOW", "m", "showProviders"), ("BLUE", "m", "showFavourites"),
                                 ("CH+", "m", "nextBouquet"), ("CH-", "m", "prevBouquet"),
                                 ("PREVIOUS", "m", "prevMarker"), ("NEXT", "m", "nextMarker"),
                                 ("LEFT", "m", "keyLeft"), ("RIGHT", "m", "keyRight"),
                                 ("TEXT", "m", "toggleTwoLines")],
    "KeyboardInputActions": [("LEFT", "mr", "left"), ("RIGHT", "mr", "right"), ("HOME", "mr", "home"),
                             ("END", "mr", "end"), ("BACKSPACE", "mr", "deleteBackward"),
                             ("PAGE+", "mr", "pageUp"), ("PAGE-", "mr", "pageDown"),
                             ("CH+", "mr", "pageUp"), ("CH-", "mr", "pageDown")],
    "InputActions": [("LEFT", "mr", "left"), ("RIGHT", "mr", "right"), ("1", "m", "1"), ("2", "m", "2"),
                     ("3", "m", "3"), ("4", "m", "4"), ("5", "m", "5"), ("6", "m", "6"), ("7", "m", "7"),
                     ("8", "m", "8"), ("9", "m", "9"), ("0", "m", "0")],
    "VirtualKeyboardActions": [("TEXT", "m", "showVirtualKeyboard")],
    "MoviePlayerActions": [("TV", "b", "leavePlayer"), ("STOP", "m", "leavePlayer"),
                           ("EXIT", "m", "leavePlayerOnExit"), ("CH+", "m", "channelUp"),
                           ("CH-", "m", "channelDown"), ("PREVIOUS", "b", "movePrev"),
                           ("NEXT", "b", "moveNext"), ("AUDIO", "m", "AudioSelection")],
    "InfobarMovieListActions": [("UP", "m", "up"), ("DOWN", "m", "down"), ("PVR", "b", "movieList")],
    "MovieSelectionActions": [("MENU", "m", "contextMenu"), ("INFO", "m", "showEventInfo")],
    "MediaPlayerActions": [("PREVIOUS", "m", "previous"), ("NEXT", "m", "next"),
                           ("PLAYPAUSE", "m", "pause"), ("PAUSE", "m", "pause"), ("PLAY", "m", "play"),
                           ("STOP", "b", "stop"), ("STOP", "l", "shift_stop"), ("TV", "b", "stop"),
                           ("TV", "l", "shift_stop"), ("MENU", "m", "menu"), ("2", "m", "skipListbegin"),
                           ("8", "m", "skipListend"), ("CH+", "m", "nextBouquet"),
                           ("CH-", "m", "prevBouquet"), ("TEXT", "m", "subtitles")],
    "InfobarMenuActions": [("MENU", "mr", "mainMenu")],
    "InfobarActions": [("RADIO", "b", "showRadio"), ("TV", "b", "showTv"), ("TEXT", "m", "showText"),
                       ("PVR", "b", "showMovies")],
    "InfobarTeletextActions": [("TEXT", "m", "startTeletext")],
    "InfobarSubtitleSelectionActions": [("SUBTITLE", "b", "subtitleSelection"),
                                        ("SUBTITLE", "l", "subtitleShowHide")],
    "InfobarAudioSelectionActions": [("AUDIO", "m", "audioSelection"), ("YELLOW", "b", "audioSelection")],
    "GlobalActions": [("VOL+", "mr", "volumeUp"), ("VOL-", "mr", "volumeDown"), ("MUTE", "m", "volumeMute"),
                      ("MUTE", "l", "volumeMuteLong"), ("POWER", "l", "power_long"),
                      ("POWER", "m", "power_down"), ("POWER", "b", "power_up")],
    "StandbyActions": [("POWER", "m", "power")],
    "TimerEditActions": [("INFO", "m", "log")],
    "VirtualKeyBoardActions": [("RED", "m", "cancel"), ("GREEN", "m", "save"), ("YELLOW", "m", "shift"),
                               ("BLUE", "m", "capsLock"), ("EXIT", "m", "cancel"), ("OK", "mr", "select"),
                               ("TEXT", "m", "locale"), ("UP", "mr", "up"), ("REW", "m", "first"),
                               ("CH-", "mr", "prev"), ("LEFT", "mr", "left"), ("RIGHT", "mr", "right"),
                               ("CH+", "mr", "next"), ("FF", "m", "last"), ("DOWN", "mr", "down")],
    "TextEditActions": [("STOP", "mr", "backspace"), ("PREVIOUS", "mr", "backspace"),
                        ("PLAYPAUSE", "mr", "delete"), ("PLAY", "mr", "delete"), ("PAUSE", "mr", "delete"),
                        ("NEXT", "mr", "delete"), ("PVR", "m", "erase"), ("INFO", "m", "toggleOverwrite"),
                        ("BACKSPACE", "mr", "backspace"), ("ASCII", "mr", "gotAsciiCode")],
    "InputAsciiActions": [("ASCII", "mr", "gotAsciiCode")],
    "NavigationActions": [("REW", "m", "top"), ("CH+", "mr", "pageUp"), ("UP", "mr", "up"),
                          ("REW", "m", "first"), ("LEFT", "mr", "left"), ("RIGHT", "mr", "right"),
                          ("FF", "m", "last"), ("DOWN", "mr", "down"), ("CH-", "mr", "pageDown"),
                          ("FF", "m", "bottom"), ("HOME", "m", "top"), ("PAGE+", "mr", "pageUp"),
                          ("PAGE-", "mr", "pageDown"), ("END", "m", "bottom")],
    "ListboxActions": [("UP", "mr", "moveUp"), ("DOWN", "mr", "moveDown"), ("HOME", "mr", "moveTop"),
                       ("END", "mr", "moveEnd"), ("PAGE+", "mr", "pageUp"), ("PAGE-", "mr", "pageDown"),
                       ("LEFT", "mr", "pageUp"), ("RIGHT", "mr", "pageDown")],
    "InfobarSeekActions": [("PLAYPAUSE", "m", "playpauseService"), ("PAUSE", "m", "pauseService"),
                           ("PLAY", "m", "unPauseService"), ("REW", "b", "seekBack"),
                           ("FF", "b", "seekFwd"), ("REW", "l", "seekBackManual"),
                           ("FF", "l", "seekFwdManual"), ("PREVIOUS", "m", "jumpPreviousMark"),
                           ("NEXT", "m", "jumpNextMark"), ("LEFT", "m", "seekBack"),
                           ("RIGHT", "m", "seekFwd"), ("OK", "m", "okButton"), ("1", "m", "seekdef:1"),
                           ("3", "m", "seekdef:3"), ("4", "m", "seekdef:4"), ("6", "m", "seekdef:6"),
                           ("7", "m", "seekdef:7"), ("9", "m", "seekdef:9")],
    "NumberActions": [("0", "m", "0"), ("1", "m", "1"), ("2", "m", "2"), ("3", "m", "3"), ("4", "m", "4"),
                      ("5", "m", "5"), ("6", "m", "6"), ("7", "m", "7"), ("8", "m", "8"), ("9", "m", "9")],
}
_COMMON_ROWS = [(ctx, key, flags, action) for ctx, rows in _COMMON.items() for key, flags, action in rows]

REMOTE_KEYS = ["OK", "EXIT", "UP", "DOWN", "LEFT", "RIGHT", "RED", "GREEN", "YELLOW", "BLUE",
               "MENU", "INFO", "EPG", "HOME", "TEXT", "HELP", "CH+", "CH-", "PAGE+", "PAGE-",
               "NEXT", "PREVIOUS", "PLAYPAUSE", "PLAY", "PAUSE", "STOP", "FF", "REW", "AUDIO",
               "SUBTITLE", "VOL+", "VOL-", "MUTE", "PVR", "TV", "RADIO", "POWER"] + list("0123456789")
# a keyboard's: its Backspace and End, and any key with a character while in ascii mode
REMOTE_KEYS += ["BACKSPACE", "END", "ASCII"]

# The key names of the keymap files (keyids.KEYIDS) for the remote's keys above.
KEY_IDS = {"KEY_" + k: k for k in ["OK", "EXIT", "UP", "DOWN", "LEFT", "RIGHT", "RED", "GREEN", "YELLOW",
                                   "BLUE", "MENU", "INFO", "EPG", "HOME", "TEXT", "HELP", "NEXT", "PREVIOUS",
                                   "PLAYPAUSE", "PLAY", "PAUSE", "STOP", "AUDIO", "SUBTITLE", "MUTE", "PVR",
                                   "TV", "RADIO", "POWER"] + list("0123456789")}
KEY_IDS.update({"KEY_CHANNELUP": "CH+", "KEY_CHANNELDOWN": "CH-", "KEY_PAGEUP": "PAGE+",
                "KEY_PAGEDOWN": "PAGE-", "KEY_FASTFORWARD": "FF", "KEY_REWIND": "REW",
                "KEY_VOLUMEUP": "VOL+", "KEY_VOLUMEDOWN": "VOL-",
                "KEY_BACKSPACE": "BACKSPACE", "KEY_END": "END", "KEY_ASCII": "ASCII"})

# The two families' keymap files; the receiver's unless a test asks for the other.
FAMILIES = {"receiver": _ROWS, "common": _COMMON_ROWS}
FAMILY = ["receiver"]

# The host's own keymap file, then the files plugins read: {file: [(context, key, flags, action)]}
HOST_KEYMAP = "keymap.xml"
_FILES = {HOST_KEYMAP: list(_ROWS)}

# context -> [(key, flags, action)], over every file read
KEYMAP = {}


def _rebuild():
    KEYMAP.clear()
    for rows in _FILES.values():
        for ctx, key, flags, action in rows:
            KEYMAP.setdefault(ctx, []).append((key, flags, action))


_rebuild()


def use_family(name):
    """The host's keymap of one image family, "receiver" (OE-A's) or "common" (the public
    snapshot's): the files plugins read stay."""
    _FILES[HOST_KEYMAP] = list(FAMILIES[name])
    FAMILY[0] = name
    _rebuild()


def read_keymap(name, rows):
    """Adds a keymap file's rows, (context, remote key, flags, action), under its name."""
    _FILES.setdefault(name, []).extend(rows)
    _rebuild()


def remove_keymap(name):
    if name != HOST_KEYMAP and _FILES.pop(name, None) is not None:
        _rebuild()


def remote_key(key):
    k = str(key).upper().replace("\u2212", "-")
    if k not in REMOTE_KEYS:
        raise KeyError(f"unknown remote key {key!r}; known: {', '.join(REMOTE_KEYS)}")
    return k


def actions_in(context, key, flag="m"):
    """The actions a key event produces in one context, in keymap order."""
    return [a for k, flags, a in KEYMAP.get(context, ()) if k == key and flag in flags]


def key_actions(key, flag="m"):
    """{context: [actions]} for a key event over every context of the keymap."""
    k = remote_key(key)
    out = {}
    for ctx in KEYMAP:
        found = actions_in(ctx, k, flag)
        if found:
            out[ctx] = found
    return out


def query(context, action):
    """True when some key produces `action` in `context` (the host's queryKeyBinding)."""
    return any(a == action for _, _, a in KEYMAP.get(context, ()))


def undefined_actions(contexts, actions):
    """The actions no key produces in any of `contexts` (the host's ActionMap reports them)."""
    return [a for a in actions if not any(query(c, a) for c in contexts)]


def dead_actions(screen):
    """{map name: [actions]} of the screen's action maps whose actions no key can reach."""
    out = {}
    for name, value in dict.items(screen):
        contexts, acts = getattr(value, "contexts", None), getattr(value, "actions", None)
        if isinstance(contexts, list) and isinstance(acts, dict):
            dead = undefined_actions(contexts, acts)
            if dead:
                out[name] = dead
    return out


def keys_taken_twice(screen):
    """{map name: {key: [(edge, context, action)]}} of the screen's action maps that one press of
    a key reaches on two of its edges (its make and its release or long press): unless the first
    handler switches the map off, the one press acts twice. Repeats are left out, and so is a
    release beside a long press: a long press has no release after it."""
    out = {}
    for name, value in dict.items(screen):
        contexts, acts = getattr(value, "contexts", None), getattr(value, "actions", None)
        if not (isinstance(contexts, list) and isinstance(acts, dict)):
            continue
        for key in REMOTE_KEYS:
            taken = [(edge, ctx, a) for edge in "mbl" for ctx in contexts for a in actions_in(ctx, key, edge)
                     if a in acts]
            edges = {edge for edge, _, _ in taken}
            if "m" in edges and len(edges) > 1:
                out.setdefault(name, {})[key] = taken
    return out


# ---------------------------------------------------------------- bindings

class _Binding:
    __slots__ = ("prio", "seq", "context", "target", "made", "long")

    def __init__(self, prio, seq, context, target):
        self.prio, self.seq, self.context, self.target = prio, seq, context, target
        self.made = None            # the key whose make this binding heard
        self.long = False           # that key's long press came


BINDINGS = []
_SEQ = itertools.count()


def bind(target, contexts=None, prio=None):
    """Binds `target` (an action map, or a native list) in each of its contexts."""
    for ctx in (target.contexts if contexts is None else contexts):
        BINDINGS.append(_Binding(target.prio if prio is None else prio, next(_SEQ), ctx, target))


def unbind(target):
    BINDINGS[:] = [b for b in BINDINGS if b.target is not target]


def is_bound(target):
    return any(b.target is target for b in BINDINGS)


def clear():
    del BINDINGS[:]


@core.on_reset
def _reset():
    clear()
    if FAMILY[0] != "receiver":
        use_family("receiver")


# What a native list does with its own context's actions (lib/gui/elistbox.h, both families'
# names): the host gives them to the list widgets alone, never to an action map bound in that
# context, and a list hears nothing else.
NATIVE = {"ListboxActions": frozenset({
    "moveUp", "moveDown", "moveTop", "moveEnd", "pageUp", "pageDown", "justCheck", "moveStartTop",
    "moveStart", "prevItemPage", "prevPageItem", "prevItem", "nextItemPage", "nextPageItem", "nextItem",
    "prevPage", "nextPage"})}


def reaches(target, context, action):
    """Whether a binding's target hears an action of its context."""
    return (action in NATIVE.get(context, ())) == bool(getattr(target, "native", False))


def handled(result):
    """The host's reading of a result: a non-zero integer (booleans included) stops the key."""
    return isinstance(result, int) and result != 0


def _ordered():
    return sorted(BINDINGS, key=lambda b: (b.prio, b.seq))


def dispatch_key(key, flag="m"):
    """Dispatches a key event; returns (target that took the key or None, [(context, action)]
    calls made). A repeat, long press or break reaches only the bindings that heard this key's
    make, and a make resets what every binding heard, whether or not it maps the key."""
    k = remote_key(key)
    calls = []
    for b in _ordered():
        if flag == "m":
            b.made, b.long = k, False
        elif b.made != k:
            continue
        if flag == "l":
            b.long = True
        elif flag == "b" and b.long:
            continue
        for action in actions_in(b.context, k, flag):
            if reaches(b.target, b.context, action):
                calls.append((b.target, b.context, action))
    return _run(calls, f"key {k}")


def dispatch_action(action, context=None):
    """Offers one action as a key would give it: in `context` only (refused with ValueError when
    no key of the keymap gives it there), or once to each bound target that has it in a context
    where some key gives it. An action no key produces in a map's contexts never reaches that
    map, as on a receiver."""
    if context is not None and not query(context, action):
        raise ValueError(f"no key of the keymap gives {action!r} in {context!r}")
    calls = []
    seen = set()
    for b in _ordered():
        if (context is not None and b.context != context) or not reaches(b.target, b.context, action):
            continue
        if context is None:
            if id(b.target) in seen or not query(b.context, action) or not _has(b.target, action):
                continue
            seen.add(id(b.target))
        calls.append((b.target, b.context, action))
    return _run(calls, f"action {action}")


def _has(target, action):
    acts = getattr(target, "actions", None)
    if acts is None:
        return True
    try:
        return action in acts
    except Exception:
        return False


def _run(calls, what):
    made = []
    for target, ctx, action in calls:
        made.append((ctx, action))
        try:
            res = target.action(ctx, action)
        except core.HostCrash:
            raise
        except Exception:
            core.crash(f"{what}: {ctx}/{action} of {type(target).__name__}")
            return target, made
        if handled(res):
            return target, made
    return None, made
