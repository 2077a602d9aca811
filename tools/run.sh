#!/usr/bin/env bash
# Installs what is missing, builds, installs the program folder into a private
# Wine prefix and starts Tuvora.exe: on $DISPLAY when set, else under a private
# Xvfb, writing a screenshot of its painted main window to
# build/screenshots/Tuvora-start.png (and failing when there is none).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
tools/deps.sh
install_dir=$(tools/install-prefix.sh)
if [ -n "${DISPLAY:-}" ]; then
  . tools/wine-env.sh "$root/build/run-prefix"
  cd "$install_dir"
  exec "$TUVORA_WINE" Tuvora.exe
fi
# The picture is taken once the main window is there and painted (a new prefix's first start
# takes a while); the run fails when it is not within two minutes.
. tools/wine-env.sh "$root/build/run-prefix"
. tools/xvfb.sh
tuvora_start_xvfb
tuvora_capture_window "$install_dir" Tuvora.exe "$root/build/screenshots/Tuvora-start.png" Tuvora 120
