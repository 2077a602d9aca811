#!/usr/bin/env bash
# Pictures of the registry fixer page after a scan and of the undo manager:
#   pages/registry/form/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/page_gallery.exe in the X11 prefix build/run-prefix under
# a private Xvfb and crops each capture to the window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/page_gallery.exe"
. "$root/tools/gallery-env.sh"
tuvora_gallery_setup "$gallery"
for mode in registry undo; do
  tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/page-$mode.png" "${TUVORA_SHOT_WAIT:-15}" crop "$mode"
done
