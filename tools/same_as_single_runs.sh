#!/bin/sh
# same_as_single_runs.sh TILES SINGLE OUT: every tile's output in OUT must be
# byte for byte the output of a single Tamsift run in SINGLE, and where that
# run kept no point (and so left no file) OUT must hold none either.
set -eu
tiles=$1 single=$2 out=$3
for tile in "$tiles"/*.las; do
  name=$(basename "$tile")
  if [ -e "$single/$name" ]; then
    cmp "$single/$name" "$out/$name"
  elif [ -e "$out/$name" ]; then
    echo "$out/$name exists, but a single run keeps no point of $tile"
    exit 1
  fi
done
