#!/usr/bin/env bash
# Builds the three release packages with CPack and checks each as a user
# gets it, unpacked into an empty folder, never in the build tree:
# - the .deb (from build/): its dependencies, then the program on the sample
#   and the C example compiled against the extracted tree; in CI also the
#   README's apt line and the installed program;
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

(cd build && cpack -G DEB > "$work/cpack.log" && cpack --config CPackSourceConfig.cmake >> "$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
(cd build-windows && cpack -G ZIP > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }

# The console text with the elapsed time masked and line ends as on POSIX.
console() { tr -d '\r' < "$1" | sed 's/^Completed in [0-9.]* seconds$/Completed in #.### seconds/'; }

echo "--- the .deb"
deb=build/tamsift_${version}_amd64.deb
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6; do
  grep -q "$library" <<< "$depends" || { echo "no dependency on $library"; exit 1; }
done
dpkg-deb -x "$deb" "$work/deb"
[ -x "$work/deb/usr/bin/Tamsift" ] || { echo "no /usr/bin/Tamsift"; exit 1; }
mkdir "$work/run-deb"
cp data/sample.las "$work/run-deb/"
(cd "$work/run-deb" && "$work/deb/usr/bin/Tamsift" sample.las ground.las 9 2 2 > console.txt)
ldd "$work/deb/usr/bin/Tamsift" | grep -q "$work/deb/usr/bin/../lib/libVeltrax_LiDAR.so.1" ||
  { echo "the program does not load the extracted library:"; ldd "$work/deb/usr/bin/Tamsift"; exit 1; }
cc -std=c11 -Wall -Wextra -Wpedantic -Werror examples/write_grid.c -o "$work/run-deb/write_grid" \
  -I"$work/deb/usr/include" -L"$work/deb/usr/lib" -lVeltrax_LiDAR -Wl,-rpath,"$work/deb/usr/lib"
(cd "$work/run-deb" && ./write_grid grid.las > grid.txt)
grep -Fxq "lowest: point 3 at 119.50 m, highest: point 8 at 121.80 m" "$work/run-deb/grid.txt" ||
  { echo "the C example reports:"; cat "$work/run-deb/grid.txt"; exit 1; }

# As a user installs it, where installing is allowed: a CI machine, as root.
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  install_line=$(grep -m1 -x 'sudo apt install \./tamsift_.*\.deb' README.md)
  (cd build && DEBIAN_FRONTEND=noninteractive ${install_line#sudo } -y -qq) > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; exit 1; }
  (cd "$work/run-deb" && /usr/bin/Tamsift sample.las installed.las 9 2 2 > /dev/null)
  cmp "$work/run-deb/installed.las" "$work/run-deb/ground.las"
  man -w Tamsift | grep -q '^/usr/share/man/man1/Tamsift\.1' || { echo "no man page installed"; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tamsift > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
fi

echo "--- the Windows zip"
unzip -q "build-windows/Tamsift-${version}-win64.zip" -d "$work/zip"
root=$work/zip/Tamsift-${version}-win64
for file in bin/Tamsift.exe bin/libVeltrax_LiDAR.dll lib/libVeltrax_LiDAR.dll.a include/Veltrax_LiDAR.h \
    lib/cmake/Veltrax_LiDAR/Veltrax_LiDARConfig.cmake README.md LICENSE CHANGELOG.md; do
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
