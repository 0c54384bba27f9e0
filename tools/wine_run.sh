#!/bin/sh
# Runs a Windows program under Wine: wine_run.sh <prefix> <program> [args].
# The cross build's emulator for CTest. Wine's own diagnostics are silenced,
# and the prefix is the build's own; the first run creates it.
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all
exec wine "$@"
