#!/bin/sh
# Stand-in of the control panel's softcam restart script: the real one restarts the running softcam.
exit 0
