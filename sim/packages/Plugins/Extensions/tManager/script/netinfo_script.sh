#!/bin/sh
# Stand-in of the control panel's network-information script: prints what it was asked for.
echo "$1"
