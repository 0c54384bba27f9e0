#!/usr/bin/env bash
# Runs what the README tells a reader to type, as written, in a scratch home
# directory: every ```sh block in order as one script, and the command of the
# ```console block, whose output must be what the block shows. .ci/run runs
# the blocks left out here: the builds (Linux, Windows and the packages'),
# the packages' apt-get lines (tools/ci/packages.sh) and the Slurm job
# (tools/ci/slurm.sh, on a real cluster). The scratch directory stands for
# the source directory and the reader's data: ./build and ./examples are the
# project's, tile.las is the bundled sample, tiles/ holds three copies of it
# and one named in capitals, and the ```c block is saved as fixheader.c.
source "$(dirname "$0")/package/common.sh"

readme=$VELTRAX_SOURCE_DIR/README.md
home=$scratch/home
mkdir -p "$home/tiles"
ln -s "$VELTRAX_BUILD_DIR" "$home/build"
ln -s "$VELTRAX_SOURCE_DIR/examples" "$home/examples"
for tile in tile.las tiles/a.las tiles/b.las tiles/c.las tiles/D.LAS; do
    cp "$VELTRAX_SOURCE_DIR/data/sample.las" "$home/$tile"
done

# Writes the script to run, the C example and the console block's expected
# output into the scratch home.
awk -v home="$home" '
    /^```/ && fence != "" {
        if (fence == "sh" && block !~ /cmake -S \. -B build|cmake --preset windows|cpack|apt-get|sbatch/)
            printf "%s", block > (home "/readme.sh")
        fence = ""
        next
    }
    fence == "console" && /^\$ / && command == "" {
        command = substr($0, 3)
        print command " > console.out" > (home "/readme.sh")
        next
    }
    fence == "console" { print > (home "/console.expected"); next }
    fence == "c" { print > (home "/fixheader.c"); next }
    fence != "" { block = block $0 "\n"; next }
    /^```(sh|console|c)$/ { fence = substr($0, 4); block = "" }
' "$readme"
[ -s "$home/readme.sh" ] && [ -s "$home/console.expected" ] && [ -s "$home/fixheader.c" ] ||
    fail "the README lost a block that this test runs"

cd "$home"
HOME=$home bash -euo pipefail readme.sh > readme.log 2>&1 < /dev/null ||
    { cat readme.log; fail "a README command failed (its output is above)"; }

# Each recipe selects part of the tile, not all of it.
if grep -E '^% Retained +: +100\.00$' readme.log; then fail "a recipe kept every point"; fi

# The batch recipes give each tile the output of a single run.
for tile in a b c; do
    cmp tiles/$tile.las tile.las > /dev/null || fail "tiles/$tile.las changed"
    cmp ground/$tile.las ground.las || fail "ground/$tile.las differs from ground.las"
done
# The tile named in capitals has a lower-case name that leads to it.
cmp lower/D.las tile.las || fail "lower/D.las does not lead to tiles/D.LAS"

# What the terminal shows: a carriage return starts the line anew; the elapsed
# time varies.
shown() { sed -e 's/.*\r//' -e 's/ *$//' -e 's/^Completed in [0-9.]* seconds$/Completed in # seconds/' "$1"; }
diff -u <(shown console.expected) <(shown console.out) || fail "the console report differs from the README's"
