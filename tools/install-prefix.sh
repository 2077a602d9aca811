#!/usr/bin/env bash
# Builds the program folder and installs it into the private Wine prefix for
# people (X11 driver) under C:\Program Files\Tuvora\, with the engine's
# installation key (tools/engine-install-key.reg). Prints the install folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cmake --preset win >/dev/null
cmake --build --preset win -j "$(nproc)" >/dev/null
cmake --build --preset win --target dist >/dev/null
. tools/wine-env.sh "$root/build/run-prefix"
tuvora_ensure_prefix
target="$WINEPREFIX/drive_c/Program Files/Tuvora"
rm -rf "$target"
mkdir -p "$target"
cp -r dist/Tuvora/. "$target/"
# What a real installation writes besides its files: the engine's installation folder.
"$TUVORA_WINE" regedit /s tools/engine-install-key.reg >/dev/null 2>&1
wineserver -w
echo "$target"
