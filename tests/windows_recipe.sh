#!/usr/bin/env bash
# The Windows recipe for a folder of tiles, examples/windows/tamsift-tiles.cmd,
# run by Wine's cmd as a user runs it: every output is that of a single
# Tamsift.exe run on its tile (none where the tile has no point in the
# range), with a report, and the exit code is 0.
# usage: windows_recipe.sh <source dir> <folder of the .exe files> <emulator...>
set -euo pipefail
source_dir=$1
bin=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

mkdir tiles single
cp "$source_dir/data/sample.las" tiles/
cp "$source_dir/tests/data/real/laspy_simple1_1.las" "$source_dir/tests/data/real/pdal_1.2-no-points.las" tiles/
for tile in tiles/*.las; do
  "$@" "$bin/Tamsift.exe" "$tile" "single/${tile#tiles/}" 9 2 2 > /dev/null || true
done
[ -e single/sample.las ] && [ ! -e single/pdal_1.2-no-points.las ] || { echo "the single runs went wrong"; exit 1; }

cp "$source_dir/examples/windows/tamsift-tiles.cmd" .
# WINEPATH puts the programs' folder, as Windows names it, on the PATH.
WINEPATH="Z:${bin//\//\\}" "$@" cmd /c tamsift-tiles.cmd tiles out 9 2 2 > recipe.log 2>&1 ||
  { cat recipe.log; echo "the recipe failed"; exit 1; }
"$source_dir/tools/same_as_single_runs.sh" tiles single out
[ -s out/report.csv ] || { echo "no report"; exit 1; }
