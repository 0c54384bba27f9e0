#!/usr/bin/env bash
# A man page renders with no warning from man or groff, and names the
# version being built.
set -euo pipefail

warnings=$(MANWIDTH=80 man --warnings=w -l "$1" 2>&1 > /dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }

# It shows the version being built (CTest sets VELTRAX_VERSION).
grep -q "^\.TH [A-Z-]* 1 [^ ]* \"Tamsift $VELTRAX_VERSION\"" "$1" ||
    { echo "the .TH line does not name Tamsift $VELTRAX_VERSION"; exit 1; }
grep -q "^This page describes [^ ]* $VELTRAX_VERSION[,.]" "$1" ||
    { echo "the VERSION section does not name $VELTRAX_VERSION"; exit 1; }
# A page that names the toolkit's version names its number too.
if grep -q "built on the Veltrax LiDAR toolkit" "$1"; then
    IFS=. read -r major minor patch <<< "$VELTRAX_VERSION"
    grep -Fxq "This page describes Tamsift $VELTRAX_VERSION, built on the Veltrax LiDAR toolkit $VELTRAX_VERSION" "$1" &&
        grep -Fxq "$((major * 10000 + minor * 100 + patch)) in" "$1" ||
        { echo "the VERSION section does not name the toolkit's $VELTRAX_VERSION"; exit 1; }
fi
