"""The player package's names (stand-in)."""
import os

_PLUGIN_PATH = os.path.dirname(os.path.abspath(__file__))
_PLUGIN_NAME = "KIVplayer"
_GODINA = "2025"
