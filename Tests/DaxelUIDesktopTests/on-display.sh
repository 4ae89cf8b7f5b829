#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own with a private session bus and private home and
# runtime folders, so runs may go at once and nothing of the user's session is touched.
#   Tests/DaxelUIDesktopTests/on-display.sh COMMAND [ARGS...]
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
  export GSETTINGS_BACKEND=memory XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY DISPLAY
  status=0
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- "$0" --inside "$@" || status=$?
  exit "$status"
fi
shift
exec "$@"
