# Shared set-up of the picture scripts, sourced with root and out set:
#   tuvora_gallery_setup program.exe [other files the pictures need...]
# Stops when a file is not built, puts the language files beside the first program (the
# windows show the texts of the Language setting), prepares the X11 prefix build/run-prefix
# and starts a private Xvfb.
tuvora_gallery_setup() {
  local file
  for file in "$@"; do
    [ -f "$file" ] || { echo "build first: $file is missing" >&2; exit 1; }
  done
  cp "$root"/lang/*.ini "$(dirname "$1")/"
  . "$root/tools/wine-env.sh" "$root/build/run-prefix"
  tuvora_ensure_prefix
  . "$root/tools/xvfb.sh"
  tuvora_start_xvfb
  mkdir -p "$out"
}
