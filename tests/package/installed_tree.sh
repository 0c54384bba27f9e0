#!/usr/bin/env bash
# Installs the project to a temporary prefix, checks what lands there, then
# moves the whole tree elsewhere and runs the installed Tamsift from it.
source "$(dirname "$0")/common.sh"

install_to "$scratch/first"
cd "$scratch/first"
lib=$VELTRAX_LIBDIR
# The configuration-specific targets file is named after the build type.
find . \( -type f -o -type l \) | sed 's|^\./||; s|Targets-[a-z]*\.cmake$|Targets-<config>.cmake|' | sort > "$scratch/installed"
sort > "$scratch/expected" <<LIST
bin/Tamsift
bin/Tamsift-batch
include/Veltrax_LiDAR.h
$lib/libVeltrax_LiDAR.so
$lib/libVeltrax_LiDAR.so.1
$lib/libVeltrax_LiDAR.so.$VELTRAX_VERSION
$lib/cmake/Veltrax_LiDAR/Veltrax_LiDARConfig.cmake
$lib/cmake/Veltrax_LiDAR/Veltrax_LiDARConfigVersion.cmake
$lib/cmake/Veltrax_LiDAR/Veltrax_LiDARTargets.cmake
$lib/cmake/Veltrax_LiDAR/Veltrax_LiDARTargets-<config>.cmake
$lib/pkgconfig/Veltrax_LiDAR.pc
share/doc/tamsift/CHANGELOG.md
share/doc/tamsift/LICENSE
share/doc/tamsift/README.md
share/doc/tamsift/examples/tamsift-tiles.sbatch
share/man/man1/Tamsift-batch.1.gz
share/man/man1/Tamsift.1.gz
LIST
diff -u "$scratch/expected" "$scratch/installed" || fail "the installed files differ from the list above"
readelf -d "$lib/libVeltrax_LiDAR.so.$VELTRAX_VERSION" | grep -Fq 'Library soname: [libVeltrax_LiDAR.so.1]' ||
    fail "the library's SONAME is not libVeltrax_LiDAR.so.1"

mv "$scratch/first" "$scratch/moved"
cd "$scratch"
cp "$VELTRAX_SOURCE_DIR/data/sample.las" tile.las
# The library must be the moved tree's own, found through the program's
# relative run path.
resolved=$(env -u LD_LIBRARY_PATH ldd moved/bin/Tamsift | sed -n 's/^\tlibVeltrax_LiDAR\.so\.1 => \(.*\) (0x.*$/\1/p')
[ "$(realpath "$resolved")" = "$(realpath "moved/$lib/libVeltrax_LiDAR.so.$VELTRAX_VERSION")" ] ||
    fail "the moved Tamsift loads the library from '$resolved'"
env -u LD_LIBRARY_PATH moved/bin/Tamsift tile.las ground.las 9 2 2 > run.out || { cat run.out; fail "the moved Tamsift failed"; }
expect_line run.out "Output Records :       729"
# The batch driver runs the Tamsift beside it, wherever the tree now lies.
mkdir tiles && cp tile.las tiles/
env -u LD_LIBRARY_PATH PATH=/nonexistent moved/bin/Tamsift-batch -o batch 9 2 2 tiles > batch.out ||
    { cat batch.out; fail "the moved Tamsift-batch failed"; }
expect_line batch.out "  kept         : 1"
cmp -s batch/tile.las ground.las || fail "the moved Tamsift-batch wrote another output than Tamsift"
