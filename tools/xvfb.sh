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

# tuvora_capture_window FOLDER PROGRAM OUT.PNG TITLE BOUND [ARGS...]: runs the program from
# FOLDER, waits until its window titled TITLE is mapped and painted (more than a few colours
# in it, and the same picture in two looks in a row), at most BOUND seconds, then writes the
# screen and ends the prefix's programs. When the window is not there and painted in time it
# says so and fails, writing no picture: a first start in a new prefix may take long, but a
# black picture is never passed off as the program's.
tuvora_capture_window() {
  local folder=$1 program=$2 out=$3 title=$4 bound=$5
  shift 5
  (cd "$folder" && "$TUVORA_WINE" "$program" "$@" >/dev/null 2>&1 &)
  local look previous geometry colours difference deadline=$(( $(date +%s) + bound ))
  look=$(mktemp --suffix=.png)
  previous=$(mktemp --suffix=.png)
  rm -f "$previous"
  while :; do
    geometry=$(xwininfo -name "$title" 2>/dev/null | awk '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 } /Map State:/ { state = $3 }
      END { if (state == "IsViewable" && w > 1 && h > 1) printf "%dx%d+%d+%d", w, h, x, y }' || true)
    if [ -n "$geometry" ] && import -silent -window root -crop "$geometry" +repage "$look" 2>/dev/null; then
      colours=$(convert "$look" -format %k info: 2>/dev/null || echo 0)
      difference=1
      [ -f "$previous" ] && difference=$(compare -metric AE "$look" "$previous" null: 2>&1 || true)
      [ "$colours" -gt 16 ] && [ "$difference" = 0 ] && break
      cp "$look" "$previous"
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "error: no painted window \"$title\" of $program within $bound s (window: ${geometry:-not mapped})" >&2
      rm -f "$look" "$previous"
      wineserver -k 2>/dev/null || true
      return 1
    fi
    sleep 0.5
  done
  rm -f "$look" "$previous"
  mkdir -p "$(dirname "$out")"
  import -silent -window root "$out"
  echo "$out"
  wineserver -k 2>/dev/null || true
  sleep 1
}
