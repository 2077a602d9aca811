#!/usr/bin/env bash
# Pictures of the startup manager with rows in all three marks, one of them a
# Virus verdict of the engine, of its detail wizard, and of the online update's
# progress window during a download from a local FTP server
# (common/tests/ftp_server.py, stopped again on exit):
#   pages/startup/gallery/screenshots.sh [out dir, default build/screenshots]
# Adds four rows to the current user's Run key of the X11 prefix
# build/run-prefix (removed again on exit), one naming the standard anti-virus
# test file written into the prefix for the picture (deleted again), and runs
# build/win/bin/startup_gallery.exe under a private Xvfb, from a program folder
# holding the language files and the shipped base list, so the engine beside
# the gallery loads the shipped base.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
out=$(realpath -m "${1:-$root/build/screenshots}")
gallery="$root/build/win/bin/startup_gallery.exe"
[ -f "$gallery" ] || { echo "build first: $gallery is missing" >&2; exit 1; }
# The program folder the gallery runs in: the language files (it shows the texts of the
# Language setting) and the shipped base list with its base.
stage="$root/build/screenshots-stage/startup"
mkdir -p "$stage/Base"
cp "$root"/lang/*.ini "$stage/"
cp "$root/build/win/bin/default-base/zarn.set" "$stage/"
cp "$root/build/win/bin/default-base/Base/zarn-default.AVB" "$stage/Base/"
. "$root/tools/wine-env.sh" "$root/build/run-prefix"
tuvora_ensure_prefix

# The test file, from its published text in two halves (no copy of it is kept anywhere).
test_file_unix="$WINEPREFIX/drive_c/users/Public/Tray agent.com"
mkdir -p "$(dirname "$test_file_unix")"
printf '%s%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$' 'EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$test_file_unix"

run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
rows=("Tray helper" "Notepad" "Updater" "Tray agent")
data=('rundll32.exe shell32.dll,Control_RunDLL' 'C:\windows\notepad.exe' 'C:\Program Files\Gone\updater.exe /background'
      '"C:\users\Public\Tray agent.com" /hidden')
remove_rows() {
  for name in "${rows[@]}"; do "$TUVORA_WINE" reg delete "$run" /v "$name" /f >/dev/null 2>&1 || true; done
  rm -f "$test_file_unix"
}

# The rows go in once Xvfb runs: a prefix started without a screen keeps
# showing nothing.
. "$root/tools/xvfb.sh"
tuvora_start_xvfb
for i in "${!rows[@]}"; do
  "$TUVORA_WINE" reg add "$run" /v "${rows[$i]}" /t REG_SZ /d "${data[$i]}" /f >/dev/null 2>&1
done
ftp_state="$root/build/screenshots-stage/ftp-server"
# Its bases signed with the build's key, as the program accepts only such.
TUVORA_SIGNING_KEY="$root/build/win/signing/zarnkit-dev-key.pem" \
  /usr/bin/python3 "$root/common/tests/ftp_server.py" start "$ftp_state" 100000
trap '/usr/bin/python3 "$root/common/tests/ftp_server.py" stop "$ftp_state"; remove_rows; wineserver -k 2>/dev/null || true; kill $TUVORA_XVFB_PID 2>/dev/null || true; rm -f "$TUVORA_XVFB_DISPLAY_FILE"' EXIT

mkdir -p "$out"
wait_seconds=${TUVORA_SHOT_WAIT:-15}
tuvora_capture "$stage" "$gallery" "$out/page-startup.png" "$wait_seconds" crop page
tuvora_capture "$stage" "$gallery" "$out/page-startup-detail.png" "$wait_seconds" crop detail
tuvora_capture "$stage" "$gallery" "$out/page-startup-update.png" "${TUVORA_SHOT_WAIT_UPDATE:-10}" crop progress "$(cat "$ftp_state/port")"
