import os
import sys

# the file manager's fixtures and steps, shared with the file-action tests
ACTIONS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "actions")
if ACTIONS not in sys.path:
    sys.path.insert(0, ACTIONS)

from actions_support import fm, messages  # noqa: E402,F401  (fixtures)
