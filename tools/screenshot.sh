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

. "$root/tools/xvfb.sh"
tuvora_start_xvfb

tuvora_capture "$install_dir" "$program" "$out" "$wait_seconds" full
