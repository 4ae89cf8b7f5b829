#!/usr/bin/env bash
# What make run, make install and make package do before building, with the npm registry out of
# reach: install-deps never asks it, and the test tools' fetch says in one line that it could not
# reach it and succeeds, leaving no half-installed tree, whether the registry refuses every
# connection or takes them and never answers (the fetch then gives up after its bounded wait).
#   offline-deps-check.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/daxel-offline-deps.XXXXXX)
silent=""
trap '[ -z "$silent" ] || kill "$silent" 2>/dev/null || true; rm -rf "$work"' EXIT
export npm_config_cache="$work/npm-cache"

npm_config_registry=http://127.0.0.1:9/ "$source/scripts/install-deps" >"$work/deps.txt" 2>&1 ||
  { cat "$work/deps.txt"; exit 1; }
if grep -qi "npm" "$work/deps.txt"; then echo "install-deps used npm:"; cat "$work/deps.txt"; exit 1; fi

# A registry that takes connections and never answers: a listening socket nobody accepts on.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
print(s.getsockname()[1], flush=True)
time.sleep(600)' >"$work/port.txt" &
silent=$!
for _ in $(seq 1 100); do [ -s "$work/port.txt" ] && break; sleep 0.1; done
port=$(cat "$work/port.txt")

# case: registry, wait, what the skip line says
cases=("refused|http://127.0.0.1:9/|300|could not be reached"
       "silent|http://127.0.0.1:$port/|3|did not answer within 3 s")
for case in "${cases[@]}"; do
  IFS='|' read -r name registry wait expected <<<"$case"
  rm -rf "$work/sdk-client"
  mkdir "$work/sdk-client"
  cp "$source/Tests/DaxelMCPTests/sdk-client/package.json" "$source/Tests/DaxelMCPTests/sdk-client/package-lock.json" \
    "$work/sdk-client/"
  # The outer bound only keeps a broken script from holding the suite.
  npm_config_registry=$registry DAXEL_TEST_TOOLS_WAIT=$wait DAXEL_SDK_CLIENT_DIR="$work/sdk-client" \
    timeout 400 "$source/scripts/test-tools" >"$work/tools.txt" 2>&1 ||
    { echo "test-tools failed with a $name registry:"; cat "$work/tools.txt"; exit 1; }
  echo "$name registry:"
  cat "$work/tools.txt"
  grep -q "$expected.*DaxelMCP.SDKClient.*skipped" "$work/tools.txt" ||
    { echo "no skip line saying \"$expected\""; exit 1; }
  # What it printed: the fetch's start and the skip, nothing of npm's own.
  [ "$(wc -l <"$work/tools.txt")" -eq 2 ] || { echo "test-tools printed more than its two lines"; exit 1; }
  [ ! -e "$work/sdk-client/node_modules" ] || { echo "a partial node_modules was left"; exit 1; }
done
echo "offline dependencies check passed"
