#!/usr/bin/env bash
# corvan-daxel with one overdue reminder in reminders.json shows it as a desktop notification:
# run inside Tests/DesktopTests/with-desktop.sh with python-dbusmock's notification daemon on the
# session bus; the daemon's recorded Notify call must carry the reminder.
#   with-desktop.sh reminder-notification-test.sh PATH/TO/corvan-daxel OUTPUT_FOLDER
set -euo pipefail
program="$1"
output="$2"
mkdir -p "$output"
data="$XDG_DATA_HOME/Corvanelle Daxel"
mkdir -p "$data"
cat >"$data/reminders.json" <<'JSON'
{"items":[{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"Call Noor about the venue","isDone":false,
"createdAt":"2024-01-01T00:00:00Z","dueAt":"2024-01-02T09:00:00Z","origin":"manual"}],"reviewed":[]}
JSON
/usr/bin/python3 -m dbusmock --session --template notification_daemon -p '{"capabilities": "body actions"}' \
  >"$output/notification-daemon.log" 2>&1 &
daemon=$!
"$program" >"$output/corvan-daxel.log" 2>&1 &
app=$!
trap 'kill "$app" "$daemon" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
calls() {
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.DBus.Mock.GetCalls 2>/dev/null || true
}
for _ in $(seq 1 600); do
  if calls | grep -q "Call Noor about the venue"; then
    calls >"$output/notification-calls.txt"
    grep -q "'done', 'Done', 'snooze', 'In 10 minutes', 'dismiss', 'Dismiss'" "$output/notification-calls.txt"
    grep -q "Reminder · " "$output/notification-calls.txt"
    echo "notified: $(grep -o "'Reminder · [^']*'" "$output/notification-calls.txt" | head -n1)"
    exit 0
  fi
  kill -0 "$app" 2>/dev/null || { echo "corvan-daxel ended early" >&2; cat "$output/corvan-daxel.log" >&2; exit 1; }
  sleep 0.1
done
echo "no notification within 60 s" >&2
calls >&2
tail -n 30 "$output/corvan-daxel.log" >&2
exit 1
