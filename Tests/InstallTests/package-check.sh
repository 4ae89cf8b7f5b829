#!/usr/bin/env bash
# Makes the Debian package of a build (CPack, as `make package` does) and checks what it holds:
# the programs, the libraries, the headers, the desktop entry and the icon, the manual pages and
# the package's documents, and dependencies computed from the binaries.
#   package-check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/daxel-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/corvan-daxel_*_amd64.deb)
echo "made $(basename "$deb")"
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents.txt"
for path in ./usr/bin/corvan-daxel ./usr/bin/daxel-mcp ./usr/bin/tts-demo ./usr/bin/streaming-asr-demo \
            ./usr/bin/dictation-demo ./usr/bin/textnorm-demo ./usr/include/textnorm.h \
            ./usr/include/TegloAudio/Diarizer/DiarizationDER.hpp ./usr/lib/pkgconfig/textnorm.pc \
            ./usr/lib/cmake/TegloAudio/TegloAudioConfig.cmake ./usr/lib/TegloAudio/libTegloAudio.a \
            ./usr/lib/corvan-daxel/libteglo-torchscript.so \
            ./usr/share/applications/corvan-daxel.desktop ./usr/share/icons/hicolor/256x256/apps/corvan-daxel.png \
            ./usr/share/icons/hicolor/scalable/apps/corvan-daxel.svg \
            ./usr/share/corvan-daxel/CorvanelleDaxel_DaxelAI.bundle/Prompts/ \
            ./usr/share/doc/corvan-daxel/copyright ./usr/share/doc/corvan-daxel/changelog.gz \
            ./usr/share/man/man1/corvan-daxel.1.gz ./usr/share/man/man1/daxel-mcp.1.gz; do
  grep -qxF "$path" "$work/contents.txt" || { echo "the package lacks $path"; exit 1; }
done
grep -qE '^\./usr/lib/libtextnorm\.so\.[0-9]+\.[0-9]+\.[0-9]+$' "$work/contents.txt" || { echo "the package lacks libtextnorm.so"; exit 1; }
# Under /usr the desktop entry names the program plainly, as Debian's entries do, and textnorm.pc
# writes no run path; the Japanese dictionary is Debian's, read in place, not a copy.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
grep -qx "Exec=corvan-daxel %u" "$work/root/usr/share/applications/corvan-daxel.desktop" ||
  { grep "^Exec=" "$work/root/usr/share/applications/corvan-daxel.desktop"; exit 1; }
if grep -q -- "-rpath" "$work/root/usr/lib/pkgconfig/textnorm.pc"; then cat "$work/root/usr/lib/pkgconfig/textnorm.pc"; exit 1; fi
if grep -qE '/japanese/[^/]+\.(dic|bin)$' "$work/contents.txt"; then echo "the package holds a copy of the Japanese dictionary"; exit 1; fi
readelf -d "$work/root/usr/lib/corvan-daxel/libteglo-torchscript.so" | grep -q "SONAME.*\[libteglo-torchscript\.so\.0\]"
if grep -qi "soname" "$work/cpack.log"; then echo "cpack warned:"; grep -i "soname" "$work/cpack.log"; exit 1; fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libsqlite3 libicu libqt6; do
  grep -q "$library" <<<"$depends" || { echo "the dependencies lack $library"; exit 1; }
done
# Every package of the run-time list that install-deps installs.
while IFS= read -r line; do
  line="${line%%#*}"
  line="${line//[[:space:]]/}"
  [ -n "$line" ] || continue
  grep -qE "(^|, )$line(,|$| )" <<<"$depends" || { echo "the dependencies lack $line"; exit 1; }
done <"$source/scripts/runtime-packages"
echo "package size: $(du -h "$deb" | cut -f1)"
echo "package check passed"
