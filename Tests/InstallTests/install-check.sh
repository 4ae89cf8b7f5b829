#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a newcomer would, with the source and
# build trees out of sight (a mount namespace lays empty folders over them):
#   daxel-mcp --version and tools/list over standard input; corvan-daxel --version, which names the
#   resource folders it found; textnorm-demo on a sentence; a C program built from textnorm.pc alone;
#   a CMake project built against find_package(TegloAudio CONFIG); desktop-file-validate on the entry.
#   install-check.sh BUILD_DIR SOURCE_DIR SANITIZE(ON|OFF) CC CXX
set -euo pipefail
trap 'echo "install-check: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

if [ "${1:-}" = "--inside" ]; then
  # Runs in the namespace: $work holds the prefix and the copied consumer sources.
  work=$2 sanitize=$3 cc=$4 cxx=$5
  prefix=$work/prefix
  export CORVANELLE_DAXEL_DATA_DIR=$work/data XDG_CACHE_HOME=$work/cache
  flags=()
  [ "$sanitize" = ON ] && flags=(-fsanitize=address,undefined)
  export ASAN_OPTIONS=detect_leaks=0

  "$prefix/bin/daxel-mcp" --version | tee "$work/mcp-version.txt"
  grep -q "(MCP " "$work/mcp-version.txt"
  printf '%s\n' \
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"install-check","version":"1"}}}' \
    '{"jsonrpc":"2.0","method":"notifications/initialized"}' \
    '{"jsonrpc":"2.0","id":2,"method":"tools/list"}' | "$prefix/bin/daxel-mcp" >"$work/mcp.txt" 2>"$work/mcp-err.txt" || true
  for tool in search_memory get_recent_activity get_entity; do
    grep -q "\"$tool\"" "$work/mcp.txt" || { echo "tools/list lacks $tool:"; cat "$work/mcp.txt" "$work/mcp-err.txt"; exit 1; }
  done

  "$prefix/bin/corvan-daxel" --version | tee "$work/app-version.txt"
  grep -qx "prompts: $prefix/share/corvan-daxel/CorvanelleDaxel_DaxelAI.bundle" "$work/app-version.txt"
  grep -qx "speech resources: $prefix/share/corvan-daxel/TegloAudio_TegloAudio.bundle" "$work/app-version.txt"

  echo "twenty five dollars" | "$prefix/bin/textnorm-demo" --itn-sentence | tee "$work/demo.txt"
  grep -q '\$25' "$work/demo.txt"

  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  # Compiled as C; a sanitized library's C++ checks need the C++ driver's runtime at the link.
  linker=$cc
  [ "$sanitize" = ON ] && linker=$cxx
  # shellcheck disable=SC2046
  "$cc" "${flags[@]}" -c -o "$work/textnorm-consumer.o" "$work/textnorm-consumer.c" $(pkg-config --cflags textnorm)
  # shellcheck disable=SC2046
  "$linker" "${flags[@]}" -o "$work/textnorm-consumer" "$work/textnorm-consumer.o" $(pkg-config --libs textnorm)
  # It finds the library from the .pc alone: no LD_LIBRARY_PATH, nothing of this shell's
  # environment (the prefix is not one the loader searches).
  env -i ASAN_OPTIONS=detect_leaks=0 "$work/textnorm-consumer" "I paid twenty five dollars" | tee "$work/consumer.txt"
  grep -q '^I paid \$25$' "$work/consumer.txt"
  readelf -d "$prefix/lib/libtextnorm.so" | grep -q "SONAME.*libtextnorm\.so\.[0-9]"
  # The speech models' backend, which corvan-daxel opens from there on its first model load.
  test -s "$prefix/lib/corvan-daxel/libteglo-torchscript.so"

  cmake -S "$work/toolkit-consumer" -B "$work/toolkit-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="${flags[*]}" \
    -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" >/dev/null
  cmake --build "$work/toolkit-build" >/dev/null
  "$work/toolkit-build/toolkit-consumer" "$work/turns.csv"

  desktop-file-validate "$prefix/share/applications/corvan-daxel.desktop"
  for size in 16 24 32 48 64 128 256; do test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/corvan-daxel.png"; done
  test -s "$prefix/share/icons/hicolor/scalable/apps/corvan-daxel.svg"
  # Each program's manual page reads without a warning from man's formatter.
  for page in corvan-daxel daxel-mcp dictation-demo streaming-asr-demo tts-demo textnorm-demo; do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "the manual page of $page: $warnings"; exit 1; }
  done
  test -s "$prefix/share/doc/corvan-daxel/copyright"
  # Installed stripped: the programs and shared libraries keep no debug information or symbol
  # table, the static libraries no debug information.
  for binary in "$prefix"/bin/* "$prefix"/lib/libtextnorm.so.*.*.* "$prefix"/lib/corvan-daxel/*.so; do
    file -L "$binary" | grep -q ", stripped" || { echo "not stripped: $(file -L "$binary")"; exit 1; }
  done
  for archive in "$prefix"/lib/TegloAudio/*.a; do
    if readelf -S "$archive" 2>/dev/null | grep -q '\.debug_info'; then echo "debug information kept in $archive"; exit 1; fi
  done
  echo "installed tree: $(du -sh "$prefix" | cut -f1)"
  echo "install check passed"
  exit 0
fi

build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) sanitize=$3 cc=$4 cxx=$5
work=$(mktemp -d /tmp/daxel-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
cp "$build/install_manifest.txt" "$work/install_manifest.txt"
cp "$source/Tests/InstallTests/textnorm-consumer.c" "$work/"
cp -r "$source/Tests/InstallTests/toolkit-consumer" "$work/"
cp "$source/Tests/Fixtures/diarization/offline-turns-60s.csv" "$work/turns.csv"
cp "$0" "$work/install-check.sh"
# The build tree first: it may stand inside the source tree, which then hides it.
inside=(bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' hide "$build" "$source"
        bash "$work/install-check.sh" --inside "$work" "$sanitize" "$cc" "$cxx")
if [ "$(id -u)" -eq 0 ]; then
  unshare --mount "${inside[@]}"
else
  unshare --mount --map-root-user "${inside[@]}"
fi

# make uninstall: the list of what was installed, then nothing of it left.
cp "$work/install_manifest.txt" "$work/prefix/share/corvan-daxel/install_manifest.txt"
"$source/scripts/uninstall" "$work/prefix"
left=$(find "$work/prefix" -type f)
[ -z "$left" ] || { echo "uninstall left files behind:"; echo "$left"; exit 1; }
echo "uninstall check passed"
