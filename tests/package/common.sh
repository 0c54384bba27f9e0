# Shared by the tests that work on an installed copy of the project. CTest
# sets VELTRAX_CMAKE, VELTRAX_BUILD_DIR, VELTRAX_SOURCE_DIR, VELTRAX_LIBDIR and
# VELTRAX_VERSION, and CC and CXX to the build's compilers.
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Installs the build tree under the prefix $1, quietly unless it fails.
install_to() {
    "$VELTRAX_CMAKE" --install "$VELTRAX_BUILD_DIR" --prefix "$1" > "$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log"; return 1; }
}

# Fails unless the file $1 holds the line $2.
expect_line() {
    grep -Fxq -- "$2" "$1" || { echo "expected the line: $2"; echo "in $1:"; cat "$1"; return 1; }
}

fail() {
    echo "$*"
    exit 1
}
