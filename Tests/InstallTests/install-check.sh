#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a newcomer would, with the source and
# build trees out of sight (a mount namespace lays empty folders over them):
#   daxel-mcp --version and tools/list over standard input; corvan-daxel --version, which names the
#   resource folders it found; textnorm-demo on a sentence; a C program built from textnorm.pc alone;
#   a CMake project built against find_package(TegloAudio CONFIG); desktop-file-validate on the entry,
#   which the desktop launches with the prefix's bin/ off the PATH; what each program says to an
#   option it does not know and without a display; the installed size against its bound. The prefix
#   ends in /usr without being /usr, as /opt/x/usr would, and the C program is also built through a
#   relative PKG_CONFIG_PATH and run from another folder. Then uninstall, of a prefix that holds
#   none of its list's files (it fails, removing nothing) and of the prefix itself.
#   install-check.sh BUILD_DIR SOURCE_DIR SANITIZE(ON|OFF) CC CXX [BUILD_TYPE]
set -euo pipefail
trap 'echo "install-check: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

if [ "${1:-}" = "--inside" ]; then
  # Runs in the namespace: $work holds the prefix and the copied consumer sources.
  work=$2 sanitize=$3 cc=$4 cxx=$5 config=${6:-}
  prefix=$work/opt/x/usr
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
  # The run path is the prefix's lib/ written out, whatever path reached the .pc: here a relative
  # one, and the program then runs from another folder.
  grep -qF -- "-Wl,-rpath,$prefix/lib " "$prefix/lib/pkgconfig/textnorm.pc" || { cat "$prefix/lib/pkgconfig/textnorm.pc"; exit 1; }
  # shellcheck disable=SC2046
  (cd "$work" && PKG_CONFIG_PATH=opt/x/usr/lib/pkgconfig "$linker" "${flags[@]}" -o "$work/textnorm-consumer-relative" \
     "$work/textnorm-consumer.o" $(PKG_CONFIG_PATH=opt/x/usr/lib/pkgconfig pkg-config --libs textnorm))
  (cd / && env -i ASAN_OPTIONS=detect_leaks=0 "$work/textnorm-consumer-relative" "I paid twenty five dollars") |
    grep -q '^I paid \$25$'
  readelf -d "$prefix/lib/libtextnorm.so" | grep -q "SONAME.*libtextnorm\.so\.[0-9]"
  # The speech models' backend, which corvan-daxel opens from there on its first model load.
  test -s "$prefix/lib/corvan-daxel/libteglo-torchscript.so"

  cmake -S "$work/toolkit-consumer" -B "$work/toolkit-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="${flags[*]}" \
    -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" >/dev/null
  cmake --build "$work/toolkit-build" >/dev/null
  "$work/toolkit-build/toolkit-consumer" "$work/turns.csv"

  entry=$prefix/share/applications/corvan-daxel.desktop
  desktop-file-validate "$entry"
  grep -qx "Exec=$prefix/bin/corvan-daxel %u" "$entry" || { grep '^Exec=' "$entry"; exit 1; }
  # Launched as the desktop launches it, with the prefix's bin/ off the PATH: the program starts,
  # and without a display says that it needs one.
  launched=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH=/usr/bin:/bin gio launch "$entry" corvan-daxel:probe 2>&1 || true)
  grep -q "corvan-daxel: needs an X11 session" <<<"$launched" || { echo "the entry did not start the program: $launched"; exit 1; }

  # What each program says to an option it does not know: its usage line, status 2 (daxel-mcp's
  # usage errors have their own, 64).
  for program in corvan-daxel dictation-demo streaming-asr-demo tts-demo textnorm-demo daxel-mcp; do
    expected=2
    [ "$program" = daxel-mcp ] && expected=64
    status=0
    "$prefix/bin/$program" --verison >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
    [ "$status" -eq "$expected" ] || { echo "$program --verison exited with $status"; cat "$work/err.txt"; exit 1; }
    grep -qi "^usage: $program" "$work/err.txt" || { echo "$program --verison printed no usage line:"; cat "$work/err.txt"; exit 1; }
    [ ! -s "$work/out.txt" ] || { echo "$program --verison wrote to standard output"; exit 1; }
  done
  # The programs of the desktop, without one: a line saying so, status 1; DISPLAY unset or
  # naming a display that does not answer.
  for program in corvan-daxel dictation-demo; do
    for display in "" ":97"; do
      status=0
      env DISPLAY="$display" "$prefix/bin/$program" >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
      [ "$status" -eq 1 ] || { echo "$program with DISPLAY=$display exited with $status"; cat "$work/err.txt"; exit 1; }
      [ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q "^$program: needs an X11 session" "$work/err.txt" ||
        { echo "$program with DISPLAY=$display said:"; cat "$work/err.txt"; exit 1; }
    done
  done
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
    # Read whole first: a grep -q stopping early would kill readelf and, under pipefail, hide a match.
    if grep -q '\.debug_info' <<<"$(readelf -S "$archive" 2>/dev/null)"; then echo "debug information kept in $archive"; exit 1; fi
  done
  # The speech models' backend library carries its soname.
  readelf -d "$prefix/lib/corvan-daxel/libteglo-torchscript.so" | grep -q "SONAME.*\[libteglo-torchscript\.so\.0\]"
  # The install's size: at most 150 MiB as an optimised build makes it. The sanitized build's
  # programs carry their instrumentation and an unoptimised build's (Debug, asked for by name) are
  # twice the size, so there only what the programs read (share/) is bounded, by what the
  # optimised install leaves it.
  size=$(du -sm "$prefix" | cut -f1) resources=$(du -sm "$prefix/share" | cut -f1)
  case "$sanitize:$config" in
    OFF:Release|OFF:RelWithDebInfo|OFF:MinSizeRel)
      echo "installed tree: $size MiB (bound 150 MiB)"
      [ "$size" -le 150 ] || { du -sm "$prefix"/* "$prefix"/share/* | sort -n | tail; exit 1; } ;;
    *)
      echo "installed tree: $size MiB, of which share/ $resources MiB (bound 20 MiB; the whole is bounded in an unsanitized optimised build; this one: build type ${config:-none}, sanitized $sanitize)"
      [ "$resources" -le 20 ] || { du -sm "$prefix"/share/* "$prefix"/share/corvan-daxel/* | sort -n | tail; exit 1; } ;;
  esac
  echo "install check passed"
  exit 0
fi

build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) sanitize=$3 cc=$4 cxx=$5 config=${6:-}
work=$(mktemp -d /tmp/daxel-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/opt/x/usr
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
cp "$build/install_manifest.txt" "$work/install_manifest.txt"
cp "$source/Tests/InstallTests/textnorm-consumer.c" "$work/"
cp -r "$source/Tests/InstallTests/toolkit-consumer" "$work/"
cp "$source/Tests/Fixtures/diarization/offline-turns-60s.csv" "$work/turns.csv"
cp "$0" "$work/install-check.sh"
# The build tree first: it may stand inside the source tree, which then hides it.
inside=(bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' hide "$build" "$source"
        bash "$work/install-check.sh" --inside "$work" "$sanitize" "$cc" "$cxx" "$config")
if [ "$(id -u)" -eq 0 ]; then
  unshare --mount "${inside[@]}"
else
  unshare --mount --map-root-user "${inside[@]}"
fi

# make uninstall of a prefix whose list names another prefix's files (one moved, or another
# install's): it fails, saying so, and removes nothing there or elsewhere.
mkdir -p "$work/foreign/share/corvan-daxel"
cp "$work/install_manifest.txt" "$work/foreign/share/corvan-daxel/install_manifest.txt"
status=0
"$source/scripts/uninstall" "$work/foreign" >"$work/uninstall.txt" 2>&1 || status=$?
cat "$work/uninstall.txt"
[ "$status" -ne 0 ] || { echo "uninstall of a foreign prefix succeeded"; exit 1; }
grep -q "removed nothing" "$work/uninstall.txt"
test -f "$work/foreign/share/corvan-daxel/install_manifest.txt"
test -x "$prefix/bin/corvan-daxel"

# make uninstall: the list of what was installed, then nothing of it left, and it says so.
cp "$work/install_manifest.txt" "$prefix/share/corvan-daxel/install_manifest.txt"
"$source/scripts/uninstall" "$prefix" | tee "$work/uninstall.txt"
files=$(grep -c . "$work/install_manifest.txt")
grep -q "^uninstall: removed corvan-daxel from $prefix: $files files (" "$work/uninstall.txt"
left=$(find "$prefix" -type f)
[ -z "$left" ] || { echo "uninstall left files behind:"; echo "$left"; exit 1; }
echo "uninstall check passed"
