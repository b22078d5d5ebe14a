"""Test driver of the stand-in host: starts the host once per interpreter and hands out the
`Host` object through which tests open screens, press keys, move the clock and read records.

    host = hostsim.start()            # once per interpreter; the `host` fixture does it
    host.open(cls, *a, **kw)          # session.open + run_pending; returns the screen
    host.open_with_callback(cb, cls, *a, **kw)
    host.press("OK"), host.hold("FF"), host.press("UP", long=True), host.send("leavePlayer", context=None)
    host.type_text("abc")             # a keyboard's characters, to a screen in ascii mode
    host.advance(ms), host.run_pending(), host.run_until(pred, timeout=5.0, step_ms=0)
    host.join_threads(name=None)
    host.top(), host.stack(), host.dialogs(owner=None)
    host.answer(value, cls=None), host.script(cls, value)
    host.events(kind=None)            # "pixmap.load", or a family such as "screen"
    host.commands()                   # fake-tool calls: {"tool", "argv", "cwd", "source"}
    host.take_errors(), host.take_warnings()
    with host.expect_crash() as crashes: ...   # a test that means to show a crash
    host.root                         # KIV_ROOT: write(), read(), mkdir(), map(), mark(), changes()
    host.tools.script(tool, rules), host.console.script(pattern, status, output)
    host.translation("mark"), host.translated(), host.config_store[path] = text, host.config_policy(...)
    host.load_plugin(module), host.menu_entries(menu_id), host.pick(entry)   # plugin loading
    host.console_mode("run"), host.pipe_chunk(n), host.refuse_container_start(count)
    host.system_info, host.box_info   # SystemInfo's capabilities, BoxInfo's items
    host.volume                       # the volume control's calls
    host.av, host.branding            # the video switch's state ("aspect", "input", "output_aspect"), boxbranding answers
    host.av_family("common")          # the common family's AVSwitch and text widgets (default "oe-a", the receiver's)
    host.about, host.network, host.nims, host.stb, host.converters   # box identity answers
    hostsim.HostCrash                 # raised when product code lets an exception into the host
    host.reset()

The user's language is `config.osd.language`: as on the receiver, its value sets the C library's
locale categories (Components.Language); tests that show numbers take the `user_language` fixture.

The scripted service layer: host.service.script(path_or_ref, **fields), host.service.current(),
host.service.fire(event) (posted; host.run_pending() delivers it); the service's audio-track,
audio-channel and subtitle interfaces are in hostsim.tracks.

Helpers: set_desktop(w, h), text_size(text, font_size, width, wrap), map_path(box_path),
dead_actions(screen) (the actions of its maps that no key of the keymap reaches),
keys_taken_twice(screen) (the keys one press of which reaches a map on two of its edges),
write_stb_video(**entries) (the /proc/stb video driver files), pixmap_of(widget),
scroll_offset(widget), write_png/write_gif/write_bmp/write_jpeg(path, w, h).

Modules of their own (imported when needed): hostsim.plugins (the plugin menu over the infobar,
a plugin reopened after its restart), hostsim.snapshot (pictures of the screens and their layout
findings), hostsim.view (what a viewer sees, for the simulator's frame and the pictures),
hostsim.rendering (what the receiver draws of a text: colour codes, box paths).
"""
from hostsim import core
from hostsim.core import LoopStorm, HostCrash, map_path, Event, Problem, on_reset  # noqa: F401
from hostsim.metrics import text_size                                               # noqa: F401
from hostsim.pictures import write_png, write_gif, write_bmp, write_jpeg            # noqa: F401
from hostsim.fixtures import write_stb_video                                        # noqa: F401
from hostsim.keys import dead_actions, keys_taken_twice                             # noqa: F401
from hostsim.driver import (Host, start, host, set_desktop, translate, pixmap_of,  # noqa: F401
                            scroll_offset, text_of, LIVE_SERVICE)
