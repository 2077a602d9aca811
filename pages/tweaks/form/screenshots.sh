#!/usr/bin/env bash
# Picture of the Windows tweaks page with mixed rows:
#   pages/tweaks/form/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/tweaks_gallery.exe in the X11 prefix build/run-prefix
# under a private Xvfb and crops the capture to the window. The gallery
# changes rows on the page only: the prefix's registry is left as it is.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/tweaks_gallery.exe"
. "$root/tools/gallery-env.sh"
tuvora_gallery_setup "$gallery"
tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/page-tweaks.png" "${TUVORA_SHOT_WAIT:-8}" crop
