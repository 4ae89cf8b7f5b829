#!/usr/bin/env bash
# install-deps when another package manager holds apt's lock: it says so in a line and waits, then
# installs once the lock is let go; a lock held past its bound stops it with a line saying so,
# before apt is run. apt, dpkg-query and sudo are stand-ins on the PATH, and the lock is a file of
# the test's own (held as apt holds its own, by an fcntl lock).
#   apt-lock-check.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/daxel-apt-lock.XXXXXX)
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/bin"
# Nothing is installed, apt only notes what it was asked.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/apt.txt"\n' "$work" >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" DAXEL_APT_LOCKS="$work/lock-frontend"
touch "$work/lock-frontend"

# Holds the lock until the file "$work/release" appears.
hold() {
  python3 -c '
import fcntl, os, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
while not os.path.exists(sys.argv[3]):
    time.sleep(0.05)' "$work/lock-frontend" "$work/held" "$work/release" &
  holder=$!
  for _ in $(seq 1 100); do [ -e "$work/held" ] && break; sleep 0.1; done
  [ -e "$work/held" ]
}

# Let go while install-deps waits: it goes on and installs.
hold
DAXEL_APT_LOCK_WAIT=300 "$source/scripts/install-deps" >"$work/out.txt" 2>&1 &
deps=$!
for _ in $(seq 1 300); do grep -q "waiting" "$work/out.txt" && break; sleep 0.1; done
touch "$work/release"
wait "$holder"; holder=""
wait "$deps" || { echo "install-deps failed after the lock was let go:"; cat "$work/out.txt"; exit 1; }
cat "$work/out.txt"
grep -q "another package manager holds $work/lock-frontend; waiting for it (at most 300 s)" "$work/out.txt"
grep -q "^apt-get .*install -y" "$work/apt.txt" || { echo "apt was not asked to install:"; cat "$work/apt.txt"; exit 1; }

# Never let go within the bound: no apt, a line saying why, a failure.
rm -f "$work/held" "$work/release" "$work/apt.txt"
hold
if DAXEL_APT_LOCK_WAIT=2 "$source/scripts/install-deps" >"$work/out.txt" 2>&1; then
  echo "install-deps succeeded while the lock was held:"; cat "$work/out.txt"; exit 1
fi
touch "$work/release"
cat "$work/out.txt"
grep -q "is still held after 2 s" "$work/out.txt"
[ ! -e "$work/apt.txt" ] || { echo "apt ran while the lock was held:"; cat "$work/apt.txt"; exit 1; }

# A mistyped option: the usage line, exit 2.
status=0
"$source/scripts/install-deps" --test >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q "^usage: scripts/install-deps \[--tests\]" "$work/out.txt"
echo "apt lock check passed"
