#!/usr/bin/env bash
# Pictures of the memory boost page before and after a flush, and of the
# booster's tray icon at rest and while it flushes:
#   pages/memory/form/screenshots.sh [out dir, default build/screenshots]
# writes page-memory.png, page-memory-flushed.png, booster-tray-icon.png and
# booster-tray-icon-flush.png (the 16-pixel icon drawn by the booster's own
# code, enlarged 8 times). Runs in the X11 prefix build/run-prefix under a
# private Xvfb; the page's flush takes at most 256 MiB.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
bin="$root/build/win/bin"
. "$root/tools/gallery-env.sh"
tuvora_gallery_setup "$bin/memory_gallery.exe" "$bin/booster_gallery.exe"
for look in rest flush; do
  bmp=$(mktemp --suffix=.bmp)
  name=booster-tray-icon.png
  [ "$look" = flush ] && name=booster-tray-icon-flush.png
  "$TUVORA_WINE" "$bin/booster_gallery.exe" "Z:${bmp//\//\\}" 47 "$look" >/dev/null 2>&1
  convert "$bmp" -filter point -resize 800% "$out/$name"
  rm -f "$bmp"
  echo "$out/$name"
done

tuvora_capture "$bin" "$bin/memory_gallery.exe" "$out/page-memory.png" "${TUVORA_SHOT_WAIT:-6}" crop
tuvora_capture "$bin" "$bin/memory_gallery.exe" "$out/page-memory-flushed.png" "${TUVORA_SHOT_WAIT:-10}" crop flush
