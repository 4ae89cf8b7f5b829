#!/usr/bin/env bash
# What make run, make install and make package do before building, with the npm registry out of
# reach (an address that refuses every connection): install-deps never asks it, and the test tools'
# fetch says it could not reach it and succeeds, leaving no half-installed tree.
#   offline-deps-check.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/daxel-offline-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
export npm_config_registry=http://127.0.0.1:9/ npm_config_cache="$work/npm-cache"

"$source/scripts/install-deps" >"$work/deps.txt" 2>&1 || { cat "$work/deps.txt"; exit 1; }
if grep -qi "npm" "$work/deps.txt"; then echo "install-deps used npm:"; cat "$work/deps.txt"; exit 1; fi

mkdir "$work/sdk-client"
cp "$source/Tests/DaxelMCPTests/sdk-client/package.json" "$source/Tests/DaxelMCPTests/sdk-client/package-lock.json" \
  "$work/sdk-client/"
DAXEL_SDK_CLIENT_DIR="$work/sdk-client" timeout 300 "$source/scripts/test-tools" >"$work/tools.txt" 2>&1 ||
  { echo "test-tools failed without the registry:"; cat "$work/tools.txt"; exit 1; }
cat "$work/tools.txt"
grep -q "could not be reached.*DaxelMCP.SDKClient.*skipped" "$work/tools.txt"
[ ! -e "$work/sdk-client/node_modules" ] || { echo "a partial node_modules was left"; exit 1; }
echo "offline dependencies check passed"
