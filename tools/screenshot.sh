#!/usr/bin/env bash
# Runs a program of the install under a private Xvfb and writes a PNG of the screen:
#   tools/screenshot.sh Tuvora.exe out.png [seconds to wait, default 4]
# The program runs from the install folder (its working directory is its AppDir)
# and is ended with the prefix's wineserver afterwards.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$1
out=$(realpath -m "$2")
wait_seconds=${3:-4}
install_dir=${TUVORA_INSTALL_DIR:-$("$root/tools/install-prefix.sh")}
. "$root/tools/wine-env.sh" "$root/build/run-prefix"

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"

(cd "$install_dir" && "$TUVORA_WINE" "$program" >/dev/null 2>&1 &)
sleep "$wait_seconds"
mkdir -p "$(dirname "$out")"
xwd -root -silent | convert xwd:- "$out"
echo "$out"
