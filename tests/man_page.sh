#!/usr/bin/env bash
# The man page renders with no warning from man or groff.
set -euo pipefail

warnings=$(MANWIDTH=80 man --warnings=w -l "$1" 2>&1 > /dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
