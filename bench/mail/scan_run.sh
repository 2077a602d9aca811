#!/usr/bin/env bash
# Mail-file scan benchmark: messages/s scanning the generated 100 MB mbox (bench/mail/
# make_inputs.py, made here at bench time) through Zarnkit4.dll under Wine with mail
# scanning on and the default base list, against ClamAV's clamscan with its mail scanning on
# (a tiny local signature database through -d: no online database is reachable), on the same
# file in the same run; best of three each. clamscan's database load, timed on an empty
# folder, is taken off its time.
# Usage: bash bench/mail/scan_run.sh   (needs the Windows build; installs clamav when missing)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
command -v clamscan >/dev/null || { apt-get install -y -qq --no-install-recommends clamav >/dev/null; }
data="$root/build/bench-mail/data"
[ -f "$data/large.mbox" ] || /usr/bin/python3 "$root/bench/mail/make_inputs.py" "$data"
box="$data/large.mbox"
cmake --build --preset win --target zarn_mail_scan_bench Zarnkit4 kernel40 asc4 pl zarn_default_base >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. tools/wine-env.sh "$root/build/win/test-prefix"
tuvora_ensure_prefix null
wineserver -p || true
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
list="$(winpath "$root/build/win/bin/default-base/zarn.set")"

best_of_three() { for _ in 1 2 3; do "$@"; done | sort -g | head -n1; }

ours_once() {
  "$TUVORA_WINE" build/win/bin/zarn_mail_scan_bench.exe "$(winpath "$root/build/win/bin")" "$list" "$(winpath "$box")" |
    tr -d '\r' >"$work/ours.txt"
  sed -n 's/.*scan_s=\([0-9.]*\).*/\1/p' "$work/ours.txt"
}
ours_s=$(best_of_three ours_once)
ours_msgs=$(sed -n 's/.*messages=\([0-9]*\).*/\1/p' "$work/ours.txt")
ours_items=$(sed -n 's/.*items=\([0-9]*\).*/\1/p' "$work/ours.txt")

# One MD5 signature (a file no message holds) keeps the database load tiny.
printf '%s:%d:Bench.Mail.Tiny\n' "$(printf 'no such file' | md5sum | cut -d' ' -f1)" 12 >"$work/tiny.hdb"
mkdir -p "$work/empty"
clam=(clamscan --no-summary --scan-mail=yes --max-filesize=1000M --max-scansize=1000M --max-files=100000
      --max-recursion=20 -d "$work/tiny.hdb")
clam_once() {
  local t0 t1 t2
  t0=$(date +%s.%N); "${clam[@]}" "$work/empty" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
  "${clam[@]}" "$box" >/dev/null 2>&1 || true; t2=$(date +%s.%N)
  echo "($t2 - $t1) - ($t1 - $t0)" | bc -l
}
clam_s=$(best_of_three clam_once)

mb=$(stat -c %s "$box" | awk '{printf "%.1f", $1 / 1048576}')
echo "$(basename "$box") ($mb MB, $ours_msgs messages, $ours_items items scanned by Zarn):"
awk -v s="$ours_s" -v m="$ours_msgs" 'BEGIN { printf "  Zarnkit4.dll  %8.3f s %10.0f msgs/s\n", s, m / s }'
awk -v s="$clam_s" -v m="$ours_msgs" 'BEGIN { printf "  clamscan      %8.3f s %10.0f msgs/s\n", s, m / s }'
awk -v o="$ours_s" -v c="$clam_s" 'BEGIN { printf "  ratio: Zarnkit4.dll is %.2fx as fast as clamscan\n", c / o }'
