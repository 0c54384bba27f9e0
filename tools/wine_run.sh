#!/bin/sh
# Runs a Windows program under Wine: wine_run.sh <prefix> <program> [args].
# The cross build's emulator for CTest and for test discovery. Wine's own
# diagnostics are silenced, and the prefix is the build's own.
#
# The first run makes the prefix and waits until Wine's start-up services
# have settled, under a lock, before any program runs in it: programs
# started beside a prefix still being made now and then fail to start.
# Mono and Gecko are left out; nothing here needs them.
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/.made" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1 &&
        wineserver -w && touch "$WINEPREFIX/.made"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
