"""Stand-in of the host core module `enigma`: timers, geometry values, the desktop, the
message pump, widget instances made by the skin engine, native lists, pictures, service
references and the video output switch. The submodules are ours; the host's names are all
importable from `enigma`."""
import builtins
import os

from hostsim import core

from enigma._signals import Signal                                          # noqa: F401
from enigma._geometry import (eSize, ePoint, eRect, gFont, gRGB,            # noqa: F401
                              RT_HALIGN_LEFT, RT_HALIGN_RIGHT, RT_HALIGN_CENTER,
                              RT_HALIGN_BLOCK, RT_VALIGN_TOP, RT_VALIGN_CENTER,
                              RT_VALIGN_BOTTOM, RT_WRAP)
from enigma._desktop import DESKTOP_SIZE, getDesktop                        # noqa: F401
from enigma._timer import eTimer, ePythonMessagePump                        # noqa: F401
from enigma._widgets import eWidget, eWindow, eLabel, ePixmap, eSlider      # noqa: F401
from enigma._lists import (eListbox, eListboxPythonStringContent,           # noqa: F401
                           eListboxPythonConfigContent, eListboxPythonMultiContent, _Content)
from enigma._pictures import loadPNG, loadJPG, loadSVG, ePicLoad            # noqa: F401
from enigma._service import eServiceReference                               # noqa: F401
from enigma._console import eConsoleAppContainer                            # noqa: F401
from enigma._player import iPlayableService, iServiceInformation, addFont   # noqa: F401
from enigma._gstreamer import getGStreamerVersionString                     # noqa: F401
from enigma._avswitch import eAVSwitch                                       # noqa: F401
from enigma._keyboard import eRCInput, getPrevAsciiCode                     # noqa: F401

builtins._ = core.translate

if os.environ.get("KIV_SIM_NO_MSGPUMP"):
    del ePythonMessagePump
