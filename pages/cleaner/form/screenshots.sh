#!/usr/bin/env bash
# Picture of the disk cleaner page after a scan, its animation on its last frame:
#   pages/cleaner/form/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/cleaner_gallery.exe (beside Tuvora.avi) in the X11 prefix
# build/run-prefix under a private Xvfb, crops the capture to the window, and
# removes the fixture cache folder the gallery fills in the prefix. The scan
# walks the whole prefix registry, so the capture waits a minute by default.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/cleaner_gallery.exe"
. "$root/tools/gallery-env.sh"
tuvora_gallery_setup "$gallery" "$(dirname "$gallery")/Tuvora.avi"

fixture="$WINEPREFIX/drive_c/TuvoraGallery"
rm -rf "$fixture"
tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/page-cleaner.png" "${TUVORA_SHOT_WAIT:-60}" crop
rm -rf "$fixture"
