#!/usr/bin/env bash
# Builds the two example programs against a copy of the project installed in
# a temporary prefix, discovered the way the family's other tools do: through
# find_package ($1 = find_package) or pkg-config ($1 = pkg-config); then runs
# them and checks what they report.
source "$(dirname "$0")/common.sh"

route=$1
prefix=$scratch/prefix
install_to "$prefix"
examples=$VELTRAX_SOURCE_DIR/examples
warnings="-Wall -Wextra -Wpedantic -Werror"
bin=$scratch/bin
mkdir -p "$bin"

case $route in
find_package)
    "$VELTRAX_CMAKE" -S "$examples" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
        -DCMAKE_C_FLAGS="$warnings" -DCMAKE_CXX_FLAGS="$warnings" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$bin" \
        > "$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
    # The package must come from the prefix, not from some other installation.
    found=$(sed -n 's/^Veltrax_LiDAR_DIR:PATH=//p' "$scratch/build/CMakeCache.txt")
    [ "$found" = "$prefix/$VELTRAX_LIBDIR/cmake/Veltrax_LiDAR" ] || fail "package found in $found"
    "$VELTRAX_CMAKE" --build "$scratch/build"
    ;;
pkg-config)
    export PKG_CONFIG_PATH=$prefix/$VELTRAX_LIBDIR/pkgconfig
    [ "$(pkg-config --modversion Veltrax_LiDAR)" = "$VELTRAX_VERSION" ] || fail "wrong version in the .pc file"
    flags=$(pkg-config --cflags --libs Veltrax_LiDAR)
    rpath=-Wl,-rpath,$(pkg-config --variable=libdir Veltrax_LiDAR)
    # $warnings and $flags are lists of words, split on purpose.
    "$CC" -std=c11 $warnings "$examples/write_grid.c" -o "$bin/write_grid" $flags "$rpath"
    "$CXX" -std=c++20 $warnings "$examples/sort_by_height.cpp" -o "$bin/sort_by_height" $flags "$rpath"
    ;;
*)
    fail "unknown route $route"
    ;;
esac

cd "$scratch"
cp "$VELTRAX_SOURCE_DIR/data/sample.las" tile.las

"$bin/write_grid" grid.las > grid.out
expect_line grid.out "grid.las: 12 points, X 500000.00 to 500030.00, Y 4100000.00 to 4100020.00, Z 119.50 to 121.80"
expect_line grid.out "lowest: point 3 at 119.50 m, highest: point 8 at 121.80 m"

"$bin/sort_by_height" grid.las sorted_grid.las > sorted_grid.out
expect_line sorted_grid.out "sorted_grid.las: 12 points from 119.50 m to 121.80 m"

"$bin/sort_by_height" tile.las sorted_tile.las > sorted_tile.out
expect_line sorted_tile.out "sorted_tile.las: 2000 points from 92.09 m to 218.49 m"
