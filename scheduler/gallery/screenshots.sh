#!/usr/bin/env bash
# Pictures of the scheduler's window during and after a run, of its Stop box,
# and of the schedule dialog in "Weekly" and "Once":
#   scheduler/gallery/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/scheduler_gallery.exe in the X11 prefix build/run-prefix
# under a private Xvfb, crops each capture to the window, and removes the
# fixture folder and key the gallery made in the prefix. A run indexes the
# prefix's Windows folder first, so its captures wait a while.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/scheduler_gallery.exe"
. "$root/tools/gallery-env.sh"
tuvora_gallery_setup "$gallery"

cleanup() {
  rm -rf "$WINEPREFIX/drive_c/TuvoraGallery"
  "$TUVORA_WINE" reg delete 'HKCU\Software\TuvoraGallery' /f >/dev/null 2>&1 || true
}
cleanup
for mode in running stop finished; do
  tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/scheduler-$mode.png" "${TUVORA_SHOT_WAIT:-20}" crop "$mode"
  cleanup
done
for mode in weekly once; do
  tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/schedule-dialog-$mode.png" 4 crop "$mode"
done
