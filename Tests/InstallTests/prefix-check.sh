#!/usr/bin/env bash
# `make install` and `make uninstall` (scripts/install, scripts/uninstall) under prefixes written
# every way a user writes them, each installed and removed again:
#   prefixes the installed files cannot write ($, a comma, both % and =): refused with the reason,
#     nothing installed
#   a relative prefix through "..", given so to both; the files, the list and what the installed
#     files write of their prefix name the normalised path
#   a prefix with a space and a "%": the desktop entry validates and starts the program through
#     gio, textnorm.pc builds a program that runs (its run path quoted), the manual names the prefix
#   /usr/local, in a mount namespace of its own (a folder of the test's over /usr/local, /etc
#     overlaid): the loader's cache is brought up to date, so a program built with
#     `pkg-config --libs textnorm` runs at once, and is again once the library is removed
#   DESTDIR (relative): everything staged under it, the list included, naming the final paths;
#     moved into place, the staged tree uninstalls like any other
#   prefix-check.sh BUILD_DIR SOURCE_DIR SANITIZE(ON|OFF) CC CXX
set -euo pipefail
# A long output is read whole before grep -q looks at it: grep stops at its first match, and the
# writer, killed by SIGPIPE, would fail the pipeline under pipefail (ldconfig -p is ~100 kB).
trap 'echo "prefix-check: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) sanitize=$3 cc=$4 cxx=$5
self=$(realpath "$0")
flags=()
[ "$sanitize" = ON ] && flags=(-fsanitize=address,undefined)
linker=$cc
[ "$sanitize" = ON ] && linker=$cxx
export ASAN_OPTIONS=detect_leaks=0

# install PREFIX [DESTDIR]: make install's script, from the current folder.
install_at() {
  DESTDIR=${2:-} "$source/scripts/install" "$build" "$1" >"$work/install.log" 2>&1 ||
    { tail -n 20 "$work/install.log"; exit 1; }
}
# uninstall PREFIX: make uninstall's script, from the current folder; nothing of the list is left.
uninstall_at() {
  local prefix=$1 where=$2
  "$source/scripts/uninstall" "$prefix" | tee "$work/uninstall.txt"
  grep -q "^uninstall: removed corvan-daxel from $where: $(grep -c . "$work/listed.txt") files (" "$work/uninstall.txt"
  local left
  left=$(find "$where" -type f 2>/dev/null || true)
  [ -z "$left" ] || { echo "uninstall left files behind:"; echo "$left" | head; exit 1; }
}
# listed WHERE: the list the install left under WHERE names only normalised paths under it.
listed_under() {
  local where=$1 list=$2
  cp "$list" "$work/listed.txt"
  [ "$(grep -c . "$work/listed.txt")" -gt 100 ]
  if grep -vF -- "$where/" "$work/listed.txt" | grep -q .; then
    echo "the list names files outside $where:"; grep -vF -- "$where/" "$work/listed.txt" | head -3; exit 1
  fi
  if grep -qE '/\.\.?(/|$)|//' "$work/listed.txt"; then
    echo "the list holds a path not normalised:"; grep -E '/\.\.?(/|$)|//' "$work/listed.txt" | head -3; exit 1
  fi
}
# consumer PKG_CONFIG_PATH NAME: the C program built from textnorm.pc as a Makefile builds it (the
# flags read back as a shell reads them), run with nothing of this shell's environment.
consumer() {
  local cflags libs
  eval "cflags=($(PKG_CONFIG_PATH=$1 pkg-config --cflags textnorm))"
  eval "libs=($(PKG_CONFIG_PATH=$1 pkg-config --libs textnorm))"
  "$cc" "${flags[@]}" -c -o "$work/$2.o" "$source/Tests/InstallTests/textnorm-consumer.c" "${cflags[@]}"
  "$linker" "${flags[@]}" -o "$work/$2" "$work/$2.o" "${libs[@]}"
  (cd / && env -i ASAN_OPTIONS=detect_leaks=0 "$work/$2" "I paid twenty five dollars") | grep -q '^I paid \$25$'
}

if [ "${PREFIX_CHECK_INSIDE:-}" = usr-local ]; then
  # In the namespace: /usr/local is the test's folder, /etc an overlay whose changes go to the test.
  work=$PREFIX_CHECK_WORK
  install_at /usr/local
  listed_under /usr/local /usr/local/share/corvan-daxel/install_manifest.txt
  grep -qx "Exec=corvan-daxel %u" /usr/local/share/applications/corvan-daxel.desktop
  if grep -q -- "-rpath" /usr/local/lib/pkgconfig/textnorm.pc; then echo "textnorm.pc under /usr/local writes a run path"; exit 1; fi
  # Found through the loader's cache, which the install brought up to date.
  cache=$(ldconfig -p)
  grep -q "libtextnorm\.so\.[0-9]* .*=> /usr/local/lib/libtextnorm\.so\." <<<"$cache" ||
    { echo "the loader's cache lacks /usr/local/lib/libtextnorm.so:"; grep textnorm <<<"$cache"; exit 1; }
  consumer "" consumer-usr-local
  grep -qxF '.I "/usr/local/share/corvan-daxel/"' <<<"$(zcat /usr/local/share/man/man1/corvan-daxel.1.gz)"
  uninstall_at /usr/local /usr/local
  cache=$(ldconfig -p)
  ! grep -q "/usr/local/lib/libtextnorm" <<<"$cache" || { echo "the loader's cache still names the removed library"; exit 1; }
  echo "/usr/local round trip passed"
  exit 0
fi

work=$(mktemp -d /tmp/daxel-prefix.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Prefixes the installed files cannot write, each refused with its reason before anything is
# installed: "PREFIX|what the refusal names".
while IFS='|' read -r refused reason; do
  status=0
  DESTDIR= "$source/scripts/install" "$build" "$refused" >"$work/refused.log" 2>&1 || status=$?
  [ "$status" -eq 2 ] && grep -qF -- "install: the prefix $refused holds $reason" "$work/refused.log" ||
    { echo "the prefix $refused (status $status):"; cat "$work/refused.log"; exit 1; }
  [ ! -e "$refused" ] || { echo "a refused install wrote $refused"; exit 1; }
done <<EOF
$work/cost\$HOME/x|a "\$", which textnorm.pc cannot carry
$work/a,b/x|a ",", which textnorm.pc cannot carry
$work/100%/a=b|both a "%" and a "="
$work/a=b/100%|both a "%" and a "="
EOF
echo "prefixes refused with their reasons"

# A relative prefix through "..": the install and the uninstall from a folder beside it.
mkdir -p "$work/here" "$work/there/a"
cd "$work/here"
install_at ../there/a/../b/.
prefix=$work/there/b
test -x "$prefix/bin/corvan-daxel"
listed_under "$prefix" "$prefix/share/corvan-daxel/install_manifest.txt"
grep -qx "Exec=$prefix/bin/corvan-daxel %u" "$prefix/share/applications/corvan-daxel.desktop"
grep -qF -- "-Wl,-rpath,$prefix/lib " "$prefix/lib/pkgconfig/textnorm.pc"
grep -qxF ".I \"$prefix/share/corvan-daxel/\"" <<<"$(zcat "$prefix/share/man/man1/corvan-daxel.1.gz")"
uninstall_at ../there/a/../b "$prefix"
echo "relative prefix round trip passed"
cd "$work"

# A space and a "%" in the prefix.
prefix="$work/my apps/100%/x"
install_at "$prefix"
listed_under "$prefix" "$prefix/share/corvan-daxel/install_manifest.txt"
entry=$prefix/share/applications/corvan-daxel.desktop
desktop-file-validate "$entry"
# The Exec key doubles the %, and names env first, which launchers find, where the program's own
# path (with its % doubled) is none they could.
grep -qxF "Exec=env \"$work/my apps/100%%/x/bin/corvan-daxel\" %u" "$entry" || { grep '^Exec=' "$entry"; exit 1; }
launched=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH=/usr/bin:/bin gio launch "$entry" corvan-daxel:probe 2>&1 || true)
grep -q "corvan-daxel: needs an X11 session" <<<"$launched" || { echo "the entry did not start the program: $launched"; exit 1; }
grep -qF -- "-Wl,-rpath,$work/my\\ apps/100%/x/lib " "$prefix/lib/pkgconfig/textnorm.pc" ||
  { grep '^Libs' "$prefix/lib/pkgconfig/textnorm.pc"; exit 1; }
consumer "$prefix/lib/pkgconfig" consumer-space
grep -qxF ".I \"$prefix/share/corvan-daxel/\"" <<<"$(zcat "$prefix/share/man/man1/corvan-daxel.1.gz")"
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/corvan-daxel.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "the manual page: $warnings"; exit 1; }
grep -qF "$prefix/share/corvan-daxel/" <<<"$(MANWIDTH=200 man -l "$prefix/share/man/man1/corvan-daxel.1.gz" 2>/dev/null)"
uninstall_at "$prefix" "$prefix"
echo "prefix with a space and a % round trip passed"

# DESTDIR, written relative: nothing lands under the prefix itself until the tree is moved there.
prefix=$work/final
(cd "$work" && install_at "$prefix" stage)
[ ! -e "$prefix" ] || { echo "an install into DESTDIR wrote under the prefix itself"; exit 1; }
staged=$work/stage$prefix
listed_under "$prefix" "$staged/share/corvan-daxel/install_manifest.txt"
grep -qx "Exec=$prefix/bin/corvan-daxel %u" "$staged/share/applications/corvan-daxel.desktop"
grep -qF -- "-Wl,-rpath,$prefix/lib " "$staged/lib/pkgconfig/textnorm.pc"
mkdir -p "$(dirname "$prefix")"
mv "$staged" "$prefix"
consumer "$prefix/lib/pkgconfig" consumer-staged
uninstall_at "$prefix" "$prefix"
echo "DESTDIR round trip passed"

# /usr/local, in a namespace of its own: as root there, as `sudo make install` is.
mkdir -p "$work/usr-local" "$work/etc-changes" "$work/etc-work"
inside=(bash -c 'mount -t tmpfs none /usr/local && mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1,workdir=$2" /etc &&
                 shift 2 && exec "$@"' usr-local "$work/etc-changes" "$work/etc-work"
        env PREFIX_CHECK_INSIDE=usr-local PREFIX_CHECK_WORK="$work" bash "$self" "$build" "$source" "$sanitize" "$cc" "$cxx")
if [ "$(id -u)" -eq 0 ]; then
  unshare --mount "${inside[@]}"
else
  unshare --mount --map-root-user "${inside[@]}"
fi
echo "prefix check passed"
