#!/usr/bin/env bash
# Runs a command on a desktop of its own: a private session bus (dbus-run-session) on which the
# accessibility bus starts on demand, an Xvfb display with openbox as window manager (or another,
# DAXEL_DESKTOP_WINDOW_MANAGER below), settings
# in a dconf database of its own (in memory where dconf is not installed), and a second private bus standing in for the system bus with mocked logind (one
# active session, exported as XDG_SESSION_ID) and power profiles, plus a mocked screen saver on
# the session bus, and a private PulseAudio server whose microphone hears the sink "feed". Nothing of the user's own session, display or buses is touched, so several
# runs may go at once. Exits with the command's status.
#   Tests/DesktopTests/with-desktop.sh COMMAND [ARGS...]
#
# Inside, DAXEL_DESKTOP_WORK names the run's temporary folder (logs of every daemon are there).
set -euo pipefail

python=/usr/bin/python3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# remove_work FOLDER: removes the run's folder after unmounting whatever a program of the run left
# mounted in it (deepest first; a FUSE mount of the user's own by fusermount). What still cannot
# be removed is logged and left: the command's status stands.
remove_work() {
  local folder="$1" target
  if command -v findmnt >/dev/null 2>&1; then
    findmnt -rn -o TARGET | awk -v prefix="$folder/" 'index($0, prefix) == 1' | sort -r |
      while IFS= read -r target; do
        target="$(printf '%b' "$target")"  # findmnt escapes blanks as \x20
        umount -l "$target" 2>/dev/null || fusermount3 -uz "$target" 2>/dev/null ||
          fusermount -uz "$target" 2>/dev/null ||
          echo "with-desktop: could not unmount $target" >&2
      done || true
  fi
  rm -rf "$folder" 2>/dev/null || echo "with-desktop: could not remove all of $folder: $(find "$folder" 2>&1 | head -n 5 | tr '\n' ' ')" >&2
  return 0
}
if [ "${1:-}" != "--inside-bus" ]; then
  for tool in dbus-run-session dbus-daemon gdbus Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "with-desktop: $tool is missing (scripts/install-deps installs it)" >&2
      exit 1
    fi
  done
  if ! "$python" -c 'import dbusmock' 2>/dev/null; then
    echo "with-desktop: python3-dbusmock is missing (scripts/install-deps installs it)" >&2
    exit 1
  fi
  # The session bus starts the accessibility bus on demand with the environment it was started
  # with, so the private home and runtime folders are set before it.
  work="$(mktemp -d)"
  export DAXEL_DESKTOP_WORK="$work"
  export HOME="$work/home"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$HOME" "$XDG_RUNTIME_DIR"
  export XDG_SESSION_TYPE=x11
  # Settings: a dconf database of the private home ($XDG_CONFIG_HOME/dconf/user), written by the
  # dconf service the session bus starts on demand, so a setting changed with gsettings reaches
  # every program of the run at once, as on a desktop. The run's own profile names only that
  # database, so the machine's system databases (/etc/dconf) give no defaults of their own and the
  # user's database is never read or written. Without dconf each program keeps its settings in
  # memory, and a test that changes the desktop's settings says so.
  if [ -x /usr/libexec/dconf-service ] && compgen -G '/usr/lib/*/gio/modules/libdconfsettings.so' >/dev/null; then
    printf 'user-db:user\n' >"$work/dconf-profile"
    export GSETTINGS_BACKEND=dconf DCONF_PROFILE="$work/dconf-profile"
  else
    export GSETTINGS_BACKEND=memory
  fi
  # The desktop portals stay out of the run: the bus's policy (session-bus.conf) keeps anyone from
  # calling or owning them, and services of the private home, which the bus reads first, stand in
  # for the installed ones and fail at once, so a program that asks the bus to start one (as GTK
  # does) hears so at once instead of waiting on a portal that cannot take its name.
  mkdir -p "$XDG_DATA_HOME/dbus-1/services"
  for name in org.freedesktop.portal.Desktop org.freedesktop.portal.Documents \
    org.freedesktop.impl.portal.PermissionStore $(cat /usr/share/dbus-1/services/*.service /usr/local/share/dbus-1/services/*.service 2>/dev/null |
      sed -n 's/^Name=\(org\.freedesktop\.impl\.portal\.desktop\..*\)$/\1/p'); do
    printf '[D-BUS Service]\nName=%s\nExec=/bin/false\n' "$name" >"$XDG_DATA_HOME/dbus-1/services/$name.service"
  done
  unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
  # Services the session bus started on demand (the accessibility bus, a keyring) can outlive it
  # and keep the caller's output open, so a test runner would wait on them: whatever still runs
  # with this run's folder in its environment ends with the run.
  status=0
  dbus-run-session --config-file="$here/session-bus.conf" -- "$0" --inside-bus "$@" || status=$?
  reap() {  # reap SIGNAL: sends SIGNAL to every process of this run; succeeds when one was left
    local entry pid left=1
    for entry in /proc/[0-9]*; do
      pid="${entry#/proc/}"
      [ "$pid" = "$$" ] && continue
      tr '\0' '\n' 2>/dev/null <"$entry/environ" | grep -qxF "DAXEL_DESKTOP_WORK=$work" || continue
      kill "-$1" "$pid" 2>/dev/null && left=0
    done
    return "$left"
  }
  if reap TERM; then
    for _ in $(seq 1 20); do
      reap 0 || break
      sleep 0.1
    done
    reap KILL || true
  fi
  remove_work "$work"
  exit "$status"
fi
shift

work="$DAXEL_DESKTOP_WORK"
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid="${pids[$i]}"
    kill "$pid" 2>/dev/null || true
    # A daemon that does not end on TERM within two seconds is killed.
    for _ in $(seq 1 20); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  remove_work "$work"
}
trap cleanup EXIT

fail() {
  echo "with-desktop: $1" >&2
  shift
  for log in "$@"; do
    [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# The display: the X server picks a free number and writes it to the descriptor given.
# DAXEL_DESKTOP_MONITORS=N makes it N monitors of 1280x800 side by side, the first at the left,
# named daxel-0, daxel-1 ... Xvfb has one RandR output, and a monitor without an output is one
# that GTK (and so xfwm4 and metacity) does not count, so several monitors are the outputs of a
# TigerVNC server (Xvnc, listening on a socket in the run's folder only) laid out as a VNC
# viewer lays them out.
monitors="${DAXEL_DESKTOP_MONITORS:-1}"
if [ "$monitors" -gt 1 ]; then
  for tool in Xvnc xrandr; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/install-deps installs it)"
  done
  Xvnc -displayfd 3 -geometry "$((1280 * monitors))x800" -depth 24 -rfbport -1 -rfbunixpath "$work/rfb" \
    -SecurityTypes None -nolisten tcp -noreset 3>"$work/display" >"$work/xvnc.log" 2>&1 &
  server_log="$work/xvnc.log"
else
  Xvfb -displayfd 3 -screen 0 "1280x800x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  server_log="$work/xvfb.log"
fi
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || fail "the X server ended before serving" "$server_log"
  sleep 0.1
done
[ -s "$work/display" ] || fail "no display after 10 s" "$server_log"
export DISPLAY=":$(head -n1 "$work/display")"
dbus-update-activation-environment DISPLAY
if [ "$monitors" -gt 1 ]; then
  for _ in $(seq 1 100); do
    [ -S "$work/rfb" ] && break
    sleep 0.1
  done
  "$python" "$here/vnc-layout.py" "$work/rfb" "$monitors" 1280 800 >"$work/vnc-layout.log" 2>&1 ||
    fail "could not lay out $monitors monitors" "$work/vnc-layout.log" "$server_log"
  for ((m = 0; m < monitors; m++)); do
    for _ in $(seq 1 50); do
      xrandr | grep -q "^VNC-$m connected" && break
      sleep 0.1
    done
    xrandr --setmonitor "daxel-$m" "1280/338x800/211+$((1280 * m))+0" "VNC-$m" >/dev/null ||
      fail "could not name monitor $m" "$server_log"
  done
fi

# DAXEL_DESKTOP_WINDOW_MANAGER names the window manager: openbox (the default), xfwm4 or metacity;
# none leaves the display without one. DAXEL_DESKTOP_COMPOSITOR=on turns the compositor of xfwm4
# or metacity on (XRender's, as Xvfb has no GL).
window_manager="${DAXEL_DESKTOP_WINDOW_MANAGER:-openbox}"
compositor="${DAXEL_DESKTOP_COMPOSITOR:-off}"
case "$window_manager" in
  openbox)
    # openbox announces itself (_NET_SUPPORTING_WM_CHECK) before it grabs its keys, so a test that
    # started then could take Alt+Space first; it runs its startup command once its keys are held.
    openbox --sm-disable --startup "touch '$work/openbox-ready'" >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 600); do
      [ -e "$work/openbox-ready" ] && break
      kill -0 "${pids[-1]}" 2>/dev/null || fail "openbox ended before managing" "$work/openbox.log"
      sleep 0.05
    done
    [ -e "$work/openbox-ready" ] || fail "openbox did not start within 30 s" "$work/openbox.log"
    ;;
  xfwm4 | metacity)
    command -v "$window_manager" >/dev/null 2>&1 || fail "$window_manager is missing (scripts/install-deps installs it)"
    # Neither starts its compositor unless asked: Xvfb has no GL, and xfwm4 then composites with
    # XRender alone, without waiting for the vertical blank. Like openbox, both stay off the
    # accessibility bus: GTK's bridge in them would start this session's bus at once and name it
    # on the display (the root's AT_SPI_BUS), where libatspi looks first, so a test that runs its
    # program in a private session of its own (with-secret-service.sh) would read this session's
    # bus while its program registered on its own.
    if [ "$window_manager" = xfwm4 ]; then
      if [ "$compositor" = on ]; then
        NO_AT_BRIDGE=1 xfwm4 --compositor=on --vblank=off --sm-client-disable >"$work/$window_manager.log" 2>&1 &
      else
        NO_AT_BRIDGE=1 xfwm4 --compositor=off --sm-client-disable >"$work/$window_manager.log" 2>&1 &
      fi
    elif [ "$compositor" = on ]; then
      NO_AT_BRIDGE=1 metacity --replace --sm-disable --compositor=xrender >"$work/$window_manager.log" 2>&1 &
    else
      NO_AT_BRIDGE=1 metacity --replace --sm-disable >"$work/$window_manager.log" 2>&1 &
    fi
    pids+=($!)
    # Managing once it names its check window on the root; its keys are grabbed by then.
    for _ in $(seq 1 600); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      kill -0 "${pids[-1]}" 2>/dev/null || fail "$window_manager ended before managing" "$work/$window_manager.log"
      sleep 0.05
    done
    ;;
  none) ;;
  *) fail "unknown window manager \"$window_manager\" (openbox, xfwm4, metacity or none)" ;;
esac
if [ "$window_manager" != none ]; then
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "$window_manager does not manage the display" "$work/$window_manager.log"
fi

# The stand-in system bus.
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --nopidfile \
  --address="unix:path=$work/system_bus_socket" >"$work/system-bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
# The socket exists once bound, a moment before the daemon listens on it: the bus is ready when
# it answers.
system_bus_answers() {
  gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetId >/dev/null 2>&1
}
for _ in $(seq 1 200); do
  system_bus_answers && break
  kill -0 "${pids[-1]}" 2>/dev/null || fail "the stand-in system bus ended before serving" "$work/system-bus.log"
  sleep 0.05
done
system_bus_answers || fail "the stand-in system bus did not answer within 10 s" "$work/system-bus.log"

mock() {  # mock LOG ARGS...
  local log="$1"
  shift
  "$python" -m dbusmock "$@" >"$log" 2>&1 &
  pids+=($!)
}
mock "$work/logind.log" --system --template logind
mock "$work/power-profiles.log" --system --template power_profiles_daemon
mock "$work/screensaver.log" --session org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver \
  org.freedesktop.ScreenSaver

for name in org.freedesktop.login1 net.hadess.PowerProfiles; do
  timeout 10 gdbus wait --system "$name" || fail "$name did not appear" "$work/logind.log" "$work/power-profiles.log"
done
timeout 10 gdbus wait --session org.freedesktop.ScreenSaver || fail "the screen saver mock did not appear" "$work/screensaver.log"

export XDG_SESSION_ID=c1
gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
  --method org.freedesktop.DBus.Mock.AddSession "$XDG_SESSION_ID" seat0 "$(id -u)" "$(id -un)" true >/dev/null ||
  fail "could not add the logind session" "$work/logind.log"
gdbus call --session --dest org.freedesktop.ScreenSaver --object-path /org/freedesktop/ScreenSaver \
  --method org.freedesktop.DBus.Mock.AddMethod org.freedesktop.ScreenSaver GetActive '' b 'ret = False' \
  >/dev/null || fail "could not set up the screen saver mock" "$work/screensaver.log"

# A private sound server: a null sink "feed" whose monitor is the default source, so a test plays
# speech into the sink (paplay --device=feed) and the microphone records it.
if command -v pulseaudio >/dev/null 2>&1; then
  mkdir -p "$XDG_RUNTIME_DIR/pulse"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
    -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native auth-anonymous=1" \
    -L "module-null-sink sink_name=feed rate=48000" >"$work/pulseaudio.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "${pids[-1]}" 2>/dev/null || fail "pulseaudio ended before serving" "$work/pulseaudio.log"
    sleep 0.1
  done
  pactl set-default-source feed.monitor >/dev/null 2>&1 || fail "no sound server after 10 s" "$work/pulseaudio.log"
fi

# DAXEL_DESKTOP_PANEL=xfce4-panel starts Xfce's panel along the top of the screen, configured by
# Tests/DesktopTests/xfce4-panel.xml copied into the run's home (the user's own panel settings are
# never read). Its notification area hosts StatusNotifierItems: the desktop has a tray once it owns
# the watcher's name.
if [ "${DAXEL_DESKTOP_PANEL:-}" = xfce4-panel ]; then
  command -v xfce4-panel >/dev/null 2>&1 || fail "xfce4-panel is missing (scripts/install-deps installs it)"
  mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
  cp "$here/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
  NO_AT_BRIDGE=1 xfce4-panel --disable-wm-check >"$work/xfce4-panel.log" 2>&1 &
  pids+=($!)
  timeout 30 gdbus wait --session org.kde.StatusNotifierWatcher ||
    fail "xfce4-panel's notification area did not appear within 30 s" "$work/xfce4-panel.log"
fi

status=0
"$@" || status=$?
exit "$status"
