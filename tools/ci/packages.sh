#!/usr/bin/env bash
# Builds the release packages with CPack and checks each as a user gets it,
# never in the build tree:
# - the three .deb packages (from build-deb/, configured for them, with the
#   README's commands): lintian finds no error and no warning; Tamsift runs
#   unpacked; in CI (as root) they are installed with apt-get, the
#   programs and the examples run against the installed library, and a purge
#   leaves none of the packages and no file of theirs;
# - the Windows zip (from build-windows/): its contents, the DLLs it needs
#   (the system's only), then bin/Tamsift.exe on the sample under Wine with
#   no DLL path, giving the Linux run's output file and console text;
# - the source archive: the README's test command, in the unpacked folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The README's commands for the packages; the .deb packages from a fresh
# build-deb/.
commands=(
  "cmake -S . -B build-deb -DCMAKE_INSTALL_PREFIX=/usr -DVELTRAX_DEBIAN_PACKAGES=ON -DVELTRAX_BUILD_TESTS=OFF"
  "cmake --build build-deb -j2"
  "(cd build-deb && cpack)"
  "(cd build-windows && cpack)"
  "(cd build && cpack --config CPackSourceConfig.cmake)"
)
rm -rf build-deb
for command in "${commands[@]}"; do
  grep -Fxq -- "$command" README.md || { echo "not a line of the README: $command"; exit 1; }
  bash -c "$command" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
done

# The console text with the elapsed time masked and line ends as on POSIX.
console() { tr -d '\r' < "$1" | sed 's/^Completed in [0-9.]* seconds$/Completed in #.### seconds/'; }

echo "--- the .deb packages"
packages=(tamsift libveltrax-lidar1 libveltrax-lidar-dev)
debs=(build-deb/*.deb)
made=$(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done | sort)
[ "$made" = "$(printf '%s\n' "${packages[@]}" | sort)" ] || { echo "packages made:"; echo "$made"; exit 1; }
# Overridden tags are not shown; each override says why it is there.
lintian --fail-on error,warning "${debs[@]}" || { echo "lintian reports errors or warnings"; exit 1; }
echo "lintian: no error, no warning"
depends=$(dpkg-deb -f build-deb/tamsift_*.deb Depends)
echo "tamsift Depends: $depends"
for library in "libveltrax-lidar1 (= ${version}-1)" libc6 libstdc++6; do
  grep -qF "$library" <<< "$depends" || { echo "no dependency on $library"; exit 1; }
done
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$work/deb"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
mkdir "$work/run-deb"
cp data/sample.las "$work/run-deb/"
(cd "$work/run-deb" &&
  LD_LIBRARY_PATH="$work/deb/usr/lib/$multiarch" "$work/deb/usr/bin/Tamsift" sample.las ground.las 9 2 2 > console.txt)

# As a user installs them, where installing is allowed: a CI machine, as root.
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  install_line=$(grep -m1 -x 'sudo apt-get install \./\*\.deb' README.md)
  (cd "$work" && cp "$source_dir"/build-deb/*.deb . && ${install_line#sudo } -y -qq) > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; exit 1; }
  mkdir "$work/installed"
  cp data/sample.las "$work/installed/"
  (cd "$work/installed" && /usr/bin/Tamsift sample.las ground.las 9 2 2 > /dev/null)
  cmp "$work/installed/ground.las" "$work/run-deb/ground.las"
  man -w Tamsift | grep -q '^/usr/share/man/man1/Tamsift\.1\.gz$' || { echo "no man page installed"; exit 1; }
  mkdir "$work/installed/tiles"
  cp data/sample.las "$work/installed/tiles/"
  (cd "$work/installed" && /usr/bin/Tamsift-batch -o batch 9 2 2 tiles > /dev/null)
  cmp "$work/installed/batch/sample.las" "$work/run-deb/ground.las"
  man -w Tamsift-batch | grep -q '^/usr/share/man/man1/Tamsift-batch\.1\.gz$' || { echo "no batch man page installed"; exit 1; }
  # The examples against the installed toolkit, found where a system's
  # packages are: CMake's package and pkg-config's search paths.
  cmake -S examples -B "$work/examples" > "$work/examples.log" 2>&1 &&
    cmake --build "$work/examples" >> "$work/examples.log" 2>&1 || { cat "$work/examples.log"; exit 1; }
  cc -std=c11 -Wall -Wextra -Wpedantic -Werror examples/write_grid.c -o "$work/write_grid" \
    $(pkg-config --cflags --libs Veltrax_LiDAR)
  for program in "$work/write_grid" "$work/examples/write_grid"; do
    (cd "$work/installed" && "$program" grid.las > grid.txt)
    grep -Fxq "lowest: point 3 at 119.50 m, highest: point 8 at 121.80 m" "$work/installed/grid.txt" ||
      { echo "$program reports:"; cat "$work/installed/grid.txt"; exit 1; }
  done
  (cd "$work/installed" && "$work/examples/sort_by_height" sample.las sorted.las > /dev/null)

  remove_line=$(grep -m1 -x 'sudo apt-get purge .*' README.md)
  ${remove_line#sudo } -y -qq > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
  for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f '${db:Status-Abbrev}' "$package" 2> /dev/null || true)
    [ -z "$status" ] || [ "$status" = "un " ] || { echo "$package is still known to dpkg: $status"; exit 1; }
  done
  left=$(cd "$work/deb" && find . ! -type d | sed 's|^\.||' | while read -r file; do
    if [ -e "$file" ] || [ -L "$file" ]; then echo "$file"; fi
  done)
  [ -z "$left" ] || { echo "left after the purge:"; echo "$left"; exit 1; }
  echo "installed with apt-get, run, purged: nothing of theirs is left"
fi

echo "--- the Windows zip"
unzip -q "build-windows/Tamsift-${version}-win64.zip" -d "$work/zip"
root=$work/zip/Tamsift-${version}-win64
for file in bin/Tamsift.exe bin/libVeltrax_LiDAR.dll lib/libVeltrax_LiDAR.dll.a include/Veltrax_LiDAR.h \
    lib/cmake/Veltrax_LiDAR/Veltrax_LiDARConfig.cmake README.md LICENSE CHANGELOG.md Tamsift.html \
    bin/tamsift-tiles.cmd; do
  [ -f "$root/$file" ] || { echo "not in the zip: $file"; exit 1; }
done
# Self-contained: the C++ runtime and the threads library are linked in.
objdump=x86_64-w64-mingw32-objdump
others=$("$objdump" -p "$root/bin/Tamsift.exe" "$root/bin/libVeltrax_LiDAR.dll" | sed -n 's/^\tDLL Name: //p' |
  sort -u | grep -Evix 'libVeltrax_LiDAR.dll|KERNEL32.dll|msvcrt.dll|SHELL32.dll' || true)
[ -z "$others" ] || { echo "needs DLLs the zip does not hold: $others"; exit 1; }
mkdir "$work/run-zip"
cp data/sample.las "$work/run-zip/"
(cd "$work/run-zip" && env -u WINEPATH WINEPREFIX="$source_dir/build-windows/wine" WINEDEBUG=-all \
  wine "$root/bin/Tamsift.exe" sample.las ground.las 9 2 2 > console.txt)
cmp "$work/run-zip/ground.las" "$work/run-deb/ground.las"
diff <(console "$work/run-deb/console.txt") <(console "$work/run-zip/console.txt")
grep -q $'\r$' "$work/run-zip/console.txt" || { echo "no CRLF line ends from Tamsift.exe"; exit 1; }

echo "--- the source archive"
mkdir "$work/src"
tar -xzf "build/Tamsift-${version}-source.tar.gz" -C "$work/src"
cd "$work/src/Tamsift-${version}-source"
test_command=$(grep -m1 -x 'cmake -S \. -B build && .*&& ctest .*' README.md)
echo "$test_command"
bash -c "$test_command" > "$work/source-test.log" 2>&1 || { cat "$work/source-test.log"; exit 1; }
tail -3 "$work/source-test.log"
