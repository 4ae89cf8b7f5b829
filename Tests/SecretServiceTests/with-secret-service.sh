#!/usr/bin/env bash
# Runs a command against a real Secret Service: a private session bus (dbus-run-session) with a
# gnome-keyring-daemon of its own, whose login keyring is created and unlocked in a temporary
# home. Nothing of the user's own session or keyring is touched. Exits with the command's status.
#   Tests/SecretServiceTests/with-secret-service.sh COMMAND [ARGS...]
set -euo pipefail

if [ "${1:-}" != "--inside-bus" ]; then
  for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "with-secret-service: $tool is missing (scripts/install-deps installs it)" >&2
      exit 1
    fi
  done
  exec dbus-run-session -- "$0" --inside-bus "$@"
fi
shift

work="$(mktemp -d)"
daemon=""
cleanup() {
  if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$HOME" "$XDG_RUNTIME_DIR"

# --unlock reads the login keyring's password from standard input and creates that keyring,
# the default collection, when it does not exist.
printf '%s' "daxel-test-keyring" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/daemon.log" 2>&1 &
daemon=$!

owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 1 100); do
  owned && break
  if ! kill -0 "$daemon" 2>/dev/null; then
    echo "with-secret-service: gnome-keyring-daemon ended before serving:" >&2
    cat "$work/daemon.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! owned; then
  echo "with-secret-service: no Secret Service after 10 s:" >&2
  cat "$work/daemon.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
