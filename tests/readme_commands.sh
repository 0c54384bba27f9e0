#!/usr/bin/env bash
# Runs what the README tells a reader to type, as written, in a scratch home
# directory: every ```sh block in order as one script (except the build
# one-liners and the package install, which .ci/run runs: the Linux and the
# Windows builds, and the .deb's apt line in tools/ci/packages.sh), and the
# command of the ```console block,
# whose output must be what the block shows. The scratch directory stands for
# the source directory and the reader's data: ./build and ./examples are the
# project's, tile.las is the bundled sample, tiles/ holds three copies of it,
# and the ```c block is saved as fixheader.c. Slurm's sbatch is a stand-in
# that runs each task of the job array here, in turn.
source "$(dirname "$0")/package/common.sh"

readme=$VELTRAX_SOURCE_DIR/README.md
home=$scratch/home
mkdir -p "$home/tiles"
ln -s "$VELTRAX_BUILD_DIR" "$home/build"
ln -s "$VELTRAX_SOURCE_DIR/examples" "$home/examples"
for tile in tile.las tiles/a.las tiles/b.las tiles/c.las; do
    cp "$VELTRAX_SOURCE_DIR/data/sample.las" "$home/$tile"
done

mkdir -p "$home/bin"
cat > "$home/bin/sbatch" <<'STUB'
#!/bin/sh
# sbatch --array=<first>-<last>[%<limit>] <script>, with the script's output
# to its #SBATCH --output file (%A the job, here 1; %a the task).
set -eu
range=${1#--array=}
range=${range%\%*}
for task in $(seq "${range%-*}" "${range#*-}"); do
    log=$(sed -n 's/^#SBATCH --output=//p' "$2" | sed "s/%A/1/; s/%a/$task/")
    SLURM_ARRAY_TASK_ID=$task sh "$2" > "$log" 2>&1
done
echo "Submitted batch job 1"
STUB
chmod +x "$home/bin/sbatch"

# Writes the script to run, the C example and the console block's expected
# output into the scratch home.
awk -v home="$home" '
    /^```/ && fence != "" {
        if (fence == "sh" && block !~ /cmake -S \. -B build |cmake --preset windows|apt install/)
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
HOME=$home PATH="$home/bin:$PATH" bash -euo pipefail readme.sh > readme.log 2>&1 < /dev/null ||
    { cat readme.log; fail "a README command failed (its output is above)"; }

# Each recipe selects part of the tile, not all of it.
if grep -E '^% Retained +: +100\.00$' readme.log; then fail "a recipe kept every point"; fi

# The batch recipes give each tile the output of a single run; the job array
# ran one task per tile.
for task in 0 1 2; do
    grep -q '^Output Records :       729$' logs/ground-1-$task.log || fail "array task $task did not report"
done
for tile in a b c; do
    cmp tiles/$tile.las tile.las > /dev/null || fail "tiles/$tile.las changed"
    cmp ground/$tile.las ground.las || fail "ground/$tile.las differs from ground.las"
done

# What the terminal shows: a carriage return starts the line anew; the elapsed
# time varies.
shown() { sed -e 's/.*\r//' -e 's/ *$//' -e 's/^Completed in [0-9.]* seconds$/Completed in # seconds/' "$1"; }
diff -u <(shown console.expected) <(shown console.out) || fail "the console report differs from the README's"
