#!/usr/bin/env bash
# The desktop entry installs into a private home, names the given program with %u, and becomes
# the handler of corvan-daxel: links; a path with a space is refused.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
grep -qx 'Exec=corvan-daxel %u' "$root/Resources/corvan-daxel.desktop"
grep -qx 'MimeType=x-scheme-handler/corvan-daxel;' "$root/Resources/corvan-daxel.desktop"
"$root/scripts/install-desktop-entry" /usr/bin/env >/dev/null
grep -qx 'Exec=/usr/bin/env %u' "$XDG_DATA_HOME/applications/corvan-daxel.desktop"
[ "$(xdg-mime query default x-scheme-handler/corvan-daxel)" = corvan-daxel.desktop ]
mkdir -p "$home/with space"
cp /usr/bin/env "$home/with space/corvan-daxel"
if "$root/scripts/install-desktop-entry" "$home/with space/corvan-daxel" 2>/dev/null; then
  echo "a path with a space was accepted" >&2; exit 1
fi
echo "desktop entry: ok"
