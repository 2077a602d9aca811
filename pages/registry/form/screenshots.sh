#!/usr/bin/env bash
# Picture of the registry fixer page after a scan:
#   pages/registry/form/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/registry_gallery.exe in the X11 prefix build/run-prefix
# under a private Xvfb and crops the capture to the window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/registry_gallery.exe"
. "$root/tools/gallery-env.sh"
tuvora_gallery_setup "$gallery"
tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/page-registry.png" "${TUVORA_SHOT_WAIT:-15}" crop
