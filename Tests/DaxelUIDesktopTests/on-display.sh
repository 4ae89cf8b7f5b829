#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own with a private session bus and private home and
# runtime folders, so runs may go at once and nothing of the user's session is touched. Xvfb
# picks a free display number itself, so parallel runs never race for one.
#   Tests/DaxelUIDesktopTests/on-display.sh COMMAND [ARGS...]
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  work="$(mktemp -d)"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
  export GSETTINGS_BACKEND=memory XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY DISPLAY
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "on-display: no display after 10 s" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  status=0
  dbus-run-session -- "$0" --inside "$@" || status=$?
  exit "$status"
fi
shift
exec "$@"
