import os
import sys

# the file manager's and the control panel's fixtures and steps, shared with their own tests
HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
for folder in ("actions", "panel"):
    if os.path.join(HERE, folder) not in sys.path:
        sys.path.insert(0, os.path.join(HERE, folder))

from actions_support import fm  # noqa: E402,F401  (a fixture)
