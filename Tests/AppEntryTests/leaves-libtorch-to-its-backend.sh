#!/bin/sh
# leaves-libtorch-to-its-backend.sh PROGRAM BACKEND-LIBRARY
# PROGRAM needs none of libtorch's libraries (it opens BACKEND-LIBRARY on its first model load),
# and exports every symbol of the model runtime that BACKEND-LIBRARY leaves undefined, so opening
# it cannot fail on a symbol the program lacks.
set -eu
program="$1" backend="$2"
if readelf -d "$program" | grep -E 'NEEDED.*lib(torch|c10)'; then
  echo "$program links libtorch itself" >&2
  exit 1
fi
needs="$(mktemp)"
trap 'rm -f "$needs"' EXIT
nm -D --undefined-only "$backend" | awk '$2 ~ /^_Z(N|NK|T.N)5teglo/ { print $2 }' | sort -u >"$needs"
[ -s "$needs" ] || { echo "$backend leaves nothing of the model runtime to the program" >&2; exit 1; }
missing="$(nm -D --defined-only "$program" | awk '{ print $3 }' | sort -u | comm -23 "$needs" -)"
if [ -n "$missing" ]; then
  echo "$program does not export what $backend needs:" >&2
  echo "$missing" | c++filt >&2
  exit 1
fi
