#!/usr/bin/env bash
# Pictures of the window layer under a private Xvfb, one per window of the gallery:
#   ui/gallery/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/ui_gallery.exe in the X11 prefix build/run-prefix and crops
# each capture to the window (the rest of the virtual screen is black).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/ui_gallery.exe"
[ -f "$gallery" ] || { echo "build first: $gallery is missing" >&2; exit 1; }
. "$root/tools/wine-env.sh" "$root/build/run-prefix"
tuvora_ensure_prefix

. "$root/tools/xvfb.sh"
tuvora_start_xvfb

for mode in info confirm detail controls; do
  tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/ui-$mode.png" "${TUVORA_SHOT_WAIT:-4}" crop "$mode"
done
