# Sourced by the scripts that run Windows programs: one place for Wine's settings.
# Usage: . tools/wine-env.sh PREFIX_DIR
TUVORA_WINE=/usr/lib/wine/wine64
[ -x "$TUVORA_WINE" ] || TUVORA_WINE=$(command -v wine64 || command -v wine)
export WINEPREFIX="$1"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Creates the prefix once (a few seconds); concurrent callers wait on a lock.
# Second argument: "null" for the headless graphics driver, empty for X11.
tuvora_ensure_prefix() {
  local driver="${1:-}"
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.tuvora-ready" ]; then
      "$TUVORA_WINE" wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      if [ "$driver" = null ]; then
        "$TUVORA_WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
        wineserver -w
      fi
      touch "$WINEPREFIX/.tuvora-ready"
    fi
    # On X11 the windows are not left to a window manager: with none running
    # (Xvfb) Wine waits 2 s for each window to close and a click meanwhile is
    # lost. Prefixes made before this setting get it once too.
    if [ "$driver" != null ] && [ ! -f "$WINEPREFIX/.tuvora-unmanaged" ]; then
      "$TUVORA_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      wineserver -w  # nothing started without a screen may stay for the programs that follow
      touch "$WINEPREFIX/.tuvora-unmanaged"
    fi
  ) 9>"$WINEPREFIX.lock"
}
