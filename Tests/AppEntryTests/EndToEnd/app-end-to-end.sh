#!/usr/bin/env bash
# The program end to end on a desktop of its own (run under Tests/DesktopTests/with-desktop.sh),
# with setup already done, in local-provider mode without an account service, or (given the fake
# account service, and run under Tests/SecretServiceTests/with-secret-service.sh as well) in
# managed mode against that service, whose user has finished onboarding and whose session is in
# the keyring:
#   1. it activates (dictation on, listening for its key) and stores the fixture window's text in
#      daxel.sqlite; secrets then typed into the window's text view (cards and social security
#      numbers beside other numbers, a password and a PIN labelled in German, labels with a
#      qualifier or glued to a word, a key id glued to a word) are stored only redacted, and
#      none of them stands in daxel.sqlite or its -wal in the clear, also after the program has
#      quit and committed the field's draft;
#   2. its panel's pill stands at the top centre of the display, a file dragged onto it from
#      another program (DAXEL_XDND_SOURCE names the drag source) is kept in ~/corvan-daxel and
#      learned as a dropped file, and a click (DAXEL_POINTER_CLICK) opens the panel, whose
#      picture is kept in the test-output folder;
#   3. a second start with "corvan-daxel://auth" hands the URL over, exits 0, and the first keeps
#      running alone;
#   4. SIGTERM ends it with 0;
#   5. without an account service: with CORVANELLE_DAXEL_DATA_DIR naming a file it logs
#      "Launch failed: " and shows the alert (a screenshot is kept in the test-output folder);
#   6. run as an unprivileged user (setpriv) on a data folder it cannot write, it neither hands
#      over to nobody nor ends quietly: it logs the lock it could not open and shows the alert
#      naming the folder (a screenshot is kept);
#   7. without an account service: with a session bus that answers nothing it still starts, logs
#      that the tray and the accessibility bus are off and when its window was shown, and SIGTERM ends it with 0.
# Every start logs when its first window was shown.
#   app-end-to-end.sh CORVAN-DAXEL FIXTURE SEED-SETTINGS SCREENSHOT OUTPUT-DIR [FAKE-ACCOUNT]
set -euo pipefail
app="$1" fixture="$2" seed="$3" screenshot="$4" out="$5" account="${6:-}"
: "${DAXEL_XDND_SOURCE:?names the drag source program}" "${DAXEL_POINTER_CLICK:?names the pointer click program}"
work="$DAXEL_DESKTOP_WORK"
mkdir -p "$out"

fail() {
  echo "app-end-to-end: $1" >&2
  for log in "$work"/app*.log "$work/fixture.log" "$work/account.log"; do [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  exit 1
}
# Waits up to $1 tenths of a second for the command that follows to succeed.
eventually() {
  local tries="$1"; shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null

unset CORVAN_DAXEL_LOCAL_PROVIDER CORVAN_DAXEL_API_URL ANTHROPIC_API_KEY
data="$work/data"
export CORVANELLE_DAXEL_DATA_DIR="$data"
if [ -z "$account" ]; then
  export CORVAN_DAXEL_LOCAL_PROVIDER=1
  "$seed" "$data"
else
  "$seed" "$data" refresh-of-ada || fail "the session was not put in the keyring"
  mkfifo "$work/account-in"
  "$account" refresh-of-ada <"$work/account-in" >"$work/account.log" 2>&1 &
  account_pid=$!
  exec 8>"$work/account-in"
  eventually 100 grep -q '^http://' "$work/account.log" || fail "the account service did not come up"
  export CORVAN_DAXEL_API_URL="$(head -n1 "$work/account.log")"
fi

mkfifo "$work/fixture-in"
"$fixture" org.example.Notes "Quarterly notes" <"$work/fixture-in" >"$work/fixture.log" 2>&1 &
fixture_pid=$!
exec 7>"$work/fixture-in"
eventually 100 grep -q ready "$work/fixture.log" || fail "the fixture window did not come up"
echo present >&7

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
stored() {
  [ -f "$data/daxel.sqlite" ] &&
    [ "$(sqlite3 "file:$data/daxel.sqlite?mode=ro" "SELECT count(*) FROM source_records WHERE text LIKE '%Ada Lovelace%'" 2>/dev/null || echo 0)" -gt 0 ]
}
# Instances of the program on this run's data folder (other runs may go at the same time).
instances() {
  local pid count=0
  for pid in $(pgrep -f "^$app( |\$)" || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "CORVANELLE_DAXEL_DATA_DIR=$data" && count=$((count + 1))
  done
  echo "$count"
}
# The first start compiles the redactor's scan and expressions before the first text is stored
# (about ten seconds of processor time in the sanitized build), which a loaded machine stretches.
eventually 1800 stored || fail "the fixture window's text never reached daxel.sqlite"
# Secrets typed into the window's text view beside other numbers and under other languages'
# labels are kept only redacted, and none of them reaches the database or its log in the clear.
echo "focus notes" >&7
echo "type Card 4111 1111 1111 1111 12/27; Visa 4242 4242 4242 4242 01 29; Qty 2 4111 1111 1111 1111; Ref 42 123-45-6789; 123-45-6789 2027; CVV 123 5555-5555-5555-4444; Passwort: Sonne2024! Die PIN lautet 4821. " >&7
echo "type Password for the wifi: Hunter2024 user: alice pass: s3cr3t!x SSN 219—09—9999 Access key idAKIAZ3M8QW4RT6YU2PLK Passord: vinter2024 Password: see below. " >&7
redacted() {
  [ "$(sqlite3 "file:$data/daxel.sqlite?mode=ro" "SELECT count(*) FROM source_records WHERE instr(text, 'Card [REDACTED:card_number] 12/27; Visa [REDACTED:card_number] 01 29; Qty 2 [REDACTED:card_number]; Ref 42 [REDACTED:ssn]; [REDACTED:ssn] 2027; CVV [REDACTED:card_security_code] [REDACTED:card_number]; Passwort: [REDACTED:password] Die PIN lautet [REDACTED:password].') > 0" 2>/dev/null || echo 0)" -gt 0 ]
}
# Labels with a qualifier or glued to a word, the short label, dashes of every kind, a key id
# glued to a word and a Norwegian label; a hint about a password is kept as it is.
redacted_shapes() {
  [ "$(sqlite3 "file:$data/daxel.sqlite?mode=ro" "SELECT count(*) FROM source_records WHERE instr(text, 'Password for the wifi: [REDACTED:password] user: alice pass: [REDACTED:password] SSN [REDACTED:ssn] Access key id[REDACTED:aws_access_key] Passord: [REDACTED:password] Password: see below.') > 0" 2>/dev/null || echo 0)" -gt 0 ]
}
eventually 600 redacted || fail "the typed secrets were never stored redacted"
eventually 600 redacted_shapes || fail "the typed label shapes were never stored redacted"
in_the_clear() {
  local file raw
  for file in "$data/daxel.sqlite" "$data/daxel.sqlite-wal"; do
    [ -f "$file" ] || continue
    for raw in "4111 1111" "4242 4242" "123-45-6789" "5555-5555" "CVV 123" "Sonne2024" "lautet 4821" "Hunter2024" "s3cr3t!x" \
      "09—9999" "Z3M8QW4RT6YU2PLK" "vinter2024"; do
      grep -aqF "$raw" "$file" && { echo "\"$raw\" in $(basename "$file")"; return 0; }
    done
  done
  return 1
}
leak="$(in_the_clear)" && fail "a secret reached the database in the clear: $leak"
if [ -n "$account" ]; then
  # Capture runs only once the program is active: the session was renewed and the user loaded.
  for request in "POST /api/auth/refresh" "GET /api/auth/me" "POST /v1/session"; do
    grep -qx "$request" "$work/account.log" || fail "the account service never got $request"
  done
fi

# The pill: "Daxel", 78 x 26 at the top centre of the 1280-wide display: its size and the place
# on the root (the place in its parent is the frame's corner under a manager that frames it, its
# place on the root under one that does not).
pill() { xwininfo -root -tree | awk '/"Daxel": \("corvan-daxel" "corvan-daxel"\)/ { print $(NF - 1), $NF; exit }'; }
pill_at_top() { case "$(pill)" in "78x26+"*" +601+0") return 0 ;; *) return 1 ;; esac; }
eventually 300 pill_at_top || fail "the panel's pill is not at the top centre: $(pill)"
mkdir -p "$HOME/desk"
echo "Field notes: the kestrel nests above the quarry." >"$HOME/desk/field-notes.txt"
"$DAXEL_XDND_SOURCE" 640 8 text/uri-list "file://$HOME/desk/field-notes.txt" >"$work/drag.log" 2>&1 ||
  fail "the drag onto the pill failed: $(cat "$work/drag.log")"
grep -qx "status 1" "$work/drag.log" || fail "the pill refused the file: $(cat "$work/drag.log")"
learned() {
  [ "$(sqlite3 "file:$data/daxel.sqlite?mode=ro" "SELECT count(*) FROM source_records WHERE app_name = 'Dropped file' AND text LIKE '%kestrel nests%'" 2>/dev/null || echo 0)" -gt 0 ]
}
eventually 300 [ -f "$HOME/corvan-daxel/field-notes.txt" ] || fail "the dropped file was not kept in ~/corvan-daxel"
eventually 600 learned || fail "the dropped file was not learned"
# Opened, the panel hangs wider and taller from the same top centre.
opened() {
  local size rest
  read -r size _ <<<"$(pill)"
  [ -n "$size" ] || return 1
  rest="${size#*x}"
  [ "${size%%x*}" -gt 78 ] && [ "${rest%%+*}" -gt 26 ]
}
"$DAXEL_POINTER_CLICK" 640 12 || fail "could not click the pill"
eventually 300 opened || fail "a click did not open the panel: $(pill)"
sleep 1
"$screenshot" "$out/PanelOpenedInTheProgram.png" || fail "no screenshot of the opened panel"

"$app" corvan-daxel://auth >"$work/app-second.log" 2>&1 || fail "the second start did not exit 0"
kill -0 "$app_pid" 2>/dev/null || fail "the first instance ended"
[ "$(instances)" -eq 1 ] || fail "a second instance kept running"

grep -Eq 'Window ".*" shown, [0-9]+ ms after launch\.' "$work/app.log" || fail "the shown window was not logged"
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with $status"
# The focused field's draft was committed on the way out: still nothing in the clear.
leak="$(in_the_clear)" && fail "a secret reached the database in the clear: $leak"

echo quit >&7
exec 7>&-
wait "$fixture_pid" 2>/dev/null || true
if [ -n "$account" ]; then
  exec 8>&-
  wait "$account_pid" 2>/dev/null || true
  echo "app-end-to-end: all steps passed"
  exit 0
fi

DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus-here" "$app" >"$work/app-no-bus.log" 2>&1 &
nobus_pid=$!
eventually 600 grep -Eq 'Window ".*" shown, [0-9]+ ms after launch\.' "$work/app-no-bus.log" ||
  fail "without a session bus the program did not show its window"
grep -q "No session bus: the tray and the accessibility bus are off." "$work/app-no-bus.log" ||
  fail "without a session bus the program did not say what is off"
kill -TERM "$nobus_pid"
status=0
wait "$nobus_pid" || status=$?
[ "$status" -eq 0 ] || fail "without a session bus the program ended with $status"

touch "$work/not-a-folder"
CORVANELLE_DAXEL_DATA_DIR="$work/not-a-folder" "$app" >"$work/app-failed.log" 2>&1 &
failed_pid=$!
eventually 300 grep -q "Launch failed: " "$work/app-failed.log" || fail "the failed launch was not logged"
sleep 1
"$screenshot" "$out/LaunchFailureAlert.png" || fail "no screenshot of the alert"
kill -TERM "$failed_pid"
wait "$failed_pid" 2>/dev/null || true

# A data folder owned by root that others may read but not write, and a start as nobody in a
# session of its own (its own home, runtime folder and session bus) on this display.
locked="$(mktemp -d /tmp/corvan-daxel-locked.XXXXXX)"
chmod 0555 "$locked"
nobody_home="$work/nobody"
mkdir -p "$nobody_home/run"
chmod 0711 "$work"
chmod 0700 "$nobody_home/run"
chown -R nobody:nogroup "$nobody_home"
# The program may stand in a folder the other user cannot enter (a checkout in a private home or
# temporary folder), so that user starts a copy from a folder it can reach.
nobody_bin="$(mktemp -d /tmp/corvan-daxel-program.XXXXXX)"
chmod 0755 "$nobody_bin"
cp "$app" "$nobody_bin/corvan-daxel"
chmod 0755 "$nobody_bin/corvan-daxel"
cleanup_locked() { rmdir "$locked"; rm -rf "$nobody_bin"; }
# The display names this run's accessibility bus, which the other user may not use: its own
# session starts one of its own.
xprop -root -remove AT_SPI_BUS
CORVANELLE_DAXEL_DATA_DIR="$locked" HOME="$nobody_home" XDG_RUNTIME_DIR="$nobody_home/run" \
  XDG_DATA_HOME="$nobody_home/.local/share" XDG_CONFIG_HOME="$nobody_home/.config" XDG_CACHE_HOME="$nobody_home/.cache" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups -- dbus-run-session -- "$nobody_bin/corvan-daxel" >"$work/app-locked.log" 2>&1 &
locked_session=$!
eventually 300 grep -q "Launch failed: The data folder can't be written: opening .corvan-daxel.lock failed (Permission denied)." \
  "$work/app-locked.log" || { cleanup_locked; fail "the unwritable data folder was not a launch failure"; }
locked_pid=""
for pid in $(pgrep -f "^$nobody_bin/corvan-daxel( |\$)" || true); do
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "CORVANELLE_DAXEL_DATA_DIR=$locked" && locked_pid="$pid"
done
[ -n "$locked_pid" ] || { cleanup_locked; fail "the start on the unwritable folder ended without its alert"; }
sleep 1
"$screenshot" "$out/LaunchFailureUnwritableFolder.png" || { cleanup_locked; fail "no screenshot of the alert"; }
kill -TERM "$locked_pid"
wait "$locked_session" 2>/dev/null || true
cleanup_locked
echo "app-end-to-end: all steps passed"
