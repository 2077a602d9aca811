#!/usr/bin/env bash
# Pictures of the main program's windows under a private Xvfb:
#   app/screenshots.sh [out dir, default build/screenshots]
# Runs build/win/bin/app_gallery.exe in the X11 prefix build/run-prefix from a
# folder holding the language files: the welcome window in English and French,
# the results, About and advert windows; each capture is cropped to the window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/app_gallery.exe"
[ -f "$gallery" ] || { echo "build first: $gallery is missing" >&2; exit 1; }
. "$root/tools/wine-env.sh" "$root/build/run-prefix"
tuvora_ensure_prefix

work="$root/build/screenshots/app-folder"
mkdir -p "$work" "$out"
cp "$gallery" "$root"/lang/*.ini "$work/"

. "$root/tools/xvfb.sh"
tuvora_start_xvfb

shot() {  # name, gallery arguments
  local name=$1
  shift
  tuvora_capture "$work" app_gallery.exe "$out/$name.png" "${TUVORA_SHOT_WAIT:-5}" crop "$@"
}
# French first: the English shot leaves the prefix's Language setting at 1.
shot app-welcome-french main 3
shot app-welcome-english main 1
shot app-results results 1
shot app-about about 1
shot app-advert advert 1
shot app-advert-german advert 2
