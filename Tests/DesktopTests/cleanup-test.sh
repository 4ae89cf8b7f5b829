#!/usr/bin/env bash
# with-desktop.sh cleans up after a command that left a mount in the run's folder (as the
# document portal's FUSE folder at $XDG_RUNTIME_DIR/doc would be): it exits with the command's
# status, logs nothing as a failure, and leaves no folder behind. Mounting needs root: as another
# user the test runs in a mount namespace of its own, where it is root.
#   Tests/DesktopTests/cleanup-test.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  exec unshare --mount --map-root-user "$0" "$@"
fi

record="$(mktemp)"
trap 'rm -f "$record"' EXIT
# Two nested mounts, as the document portal's doc and doc/by-app, and a file in each.
status=0
"$here/with-desktop.sh" sh -c '
  set -e
  echo "$DAXEL_DESKTOP_WORK" >"$1"
  mkdir -p "$XDG_RUNTIME_DIR/doc"
  mount -t tmpfs daxel-test-doc "$XDG_RUNTIME_DIR/doc"
  mkdir -p "$XDG_RUNTIME_DIR/doc/by-app"
  mount -t tmpfs daxel-test-by-app "$XDG_RUNTIME_DIR/doc/by-app"
  touch "$XDG_RUNTIME_DIR/doc/kept" "$XDG_RUNTIME_DIR/doc/by-app/kept"
  exit 7
' sh "$record" || status=$?

work="$(cat "$record")"
failed=0
if [ -z "$work" ]; then
  echo "cleanup-test: the command did not run" >&2
  exit 1
fi
if [ "$status" -ne 7 ]; then
  echo "cleanup-test: with-desktop.sh exited $status, not the command's 7" >&2
  failed=1
fi
if grep -qF "$work/" <<<"$(findmnt -rn -o TARGET)"; then
  echo "cleanup-test: mounts left under $work:" >&2
  findmnt -rn -o TARGET | grep -F "$work/" >&2
  findmnt -rn -o TARGET | grep -F "$work/" | sort -r | xargs -r -n1 umount -l || true
  failed=1
fi
if [ -e "$work" ]; then
  echo "cleanup-test: $work was left behind" >&2
  rm -rf "$work" || true
  failed=1
fi
[ "$failed" -eq 0 ] && echo "cleanup-test: status 7 passed on, no mount and no folder left"
exit "$failed"
