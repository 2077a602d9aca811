# Sourced by the picture scripts, after tools/wine-env.sh: a private Xvfb for the
# rest of the script, and one capture of a program run in it.

# Starts Xvfb on a free display, exports DISPLAY, and ends Xvfb and the prefix's
# programs when the script exits.
tuvora_start_xvfb() {
  TUVORA_XVFB_DISPLAY_FILE=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TUVORA_XVFB_DISPLAY_FILE" >/dev/null 2>&1 &
  TUVORA_XVFB_PID=$!
  trap 'wineserver -k 2>/dev/null || true; kill $TUVORA_XVFB_PID 2>/dev/null || true; rm -f "$TUVORA_XVFB_DISPLAY_FILE"' EXIT
  for _ in $(seq 50); do [ -s "$TUVORA_XVFB_DISPLAY_FILE" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$TUVORA_XVFB_DISPLAY_FILE")"
}

# tuvora_capture FOLDER PROGRAM OUT.PNG SECONDS [CROP] [ARGS...]: runs the program
# from FOLDER (its working directory), waits, writes the screen (cropped to the
# window when CROP is "crop") and ends the prefix's programs.
tuvora_capture() {
  local folder=$1 program=$2 out=$3 seconds=$4 crop=$5
  shift 5
  (cd "$folder" && "$TUVORA_WINE" "$program" "$@" >/dev/null 2>&1 &)
  sleep "$seconds"
  mkdir -p "$(dirname "$out")"
  # Read through ImageMagick's import: xwd reads a window shown over another
  # one as black (Wine's windows have their own colormap), though the screen
  # shows it right.
  if [ "$crop" = crop ]; then
    import -silent -window root miff:- | convert miff:- -trim +repage "$out"
  else
    import -silent -window root "$out"
  fi
  echo "$out"
  wineserver -k 2>/dev/null || true
  sleep 1
}
