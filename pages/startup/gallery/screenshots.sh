#!/usr/bin/env bash
# Pictures of the startup manager with rows in all three marks, and of its
# detail wizard:
#   pages/startup/gallery/screenshots.sh [out dir, default build/screenshots]
# Adds three rows to the current user's Run key of the X11 prefix
# build/run-prefix (removed again on exit) and runs build/win/bin/startup_gallery.exe
# under a private Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/startup_gallery.exe"
[ -f "$gallery" ] || { echo "build first: $gallery is missing" >&2; exit 1; }
# The language files beside the gallery: it shows the texts of the Language setting.
cp "$root"/lang/*.ini "$(dirname "$gallery")/"
. "$root/tools/wine-env.sh" "$root/build/run-prefix"
tuvora_ensure_prefix

run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
rows=("Tray helper" "Notepad" "Updater")
data=('rundll32.exe shell32.dll,Control_RunDLL' 'C:\windows\notepad.exe' 'C:\Program Files\Gone\updater.exe /background')
remove_rows() {
  for name in "${rows[@]}"; do "$TUVORA_WINE" reg delete "$run" /v "$name" /f >/dev/null 2>&1 || true; done
}

# The rows go in once Xvfb runs: a prefix started without a screen keeps
# showing nothing.
. "$root/tools/xvfb.sh"
tuvora_start_xvfb
for i in "${!rows[@]}"; do
  "$TUVORA_WINE" reg add "$run" /v "${rows[$i]}" /t REG_SZ /d "${data[$i]}" /f >/dev/null 2>&1
done
trap 'remove_rows; wineserver -k 2>/dev/null || true; kill $TUVORA_XVFB_PID 2>/dev/null || true; rm -f "$TUVORA_XVFB_DISPLAY_FILE"' EXIT

mkdir -p "$out"
wait_seconds=${TUVORA_SHOT_WAIT:-15}
tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/page-startup.png" "$wait_seconds" crop page
tuvora_capture "$(dirname "$gallery")" "$gallery" "$out/page-startup-detail.png" "$wait_seconds" crop detail
