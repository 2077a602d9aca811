#!/usr/bin/env bash
# Pictures of the registry fixer page after a scan and of the undo manager:
#   pages/registry/form/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/page_gallery.exe in the X11 prefix build/run-prefix under
# a private Xvfb and crops each capture to the window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/page_gallery.exe"
[ -f "$gallery" ] || { echo "build first: $gallery is missing" >&2; exit 1; }
. "$root/tools/wine-env.sh" "$root/build/run-prefix"
tuvora_ensure_prefix

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"

mkdir -p "$out"
for mode in registry undo; do
  (cd "$(dirname "$gallery")" && "$TUVORA_WINE" "$gallery" "$mode" >/dev/null 2>&1 &)
  sleep "${TUVORA_SHOT_WAIT:-15}"
  xwd -root -silent | convert xwd:- -trim +repage "$out/page-$mode.png"
  echo "$out/page-$mode.png"
  wineserver -k 2>/dev/null || true
  sleep 1
done
