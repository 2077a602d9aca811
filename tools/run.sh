#!/usr/bin/env bash
# Installs what is missing, builds, installs the program folder into a private
# Wine prefix and starts Tuvora.exe: on $DISPLAY when set, else under a private
# Xvfb, writing a screenshot to build/screenshots/Tuvora-start.png.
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
TUVORA_INSTALL_DIR="$install_dir" tools/screenshot.sh Tuvora.exe build/screenshots/Tuvora-start.png 6
