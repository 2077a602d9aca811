#!/usr/bin/env bash
# ctest's emulator for Windows test executables: wine-exec.sh PREFIX program.exe [args...]
# Runs the program in the private test prefix with the null graphics driver and
# answers the program's exit code.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh" "$1"
shift
tuvora_ensure_prefix null
exec "$TUVORA_WINE" "$@"
