#!/usr/bin/env bash
# Attachment-scaling benchmark: the seconds Zarnkit4.dll takes under Wine to scan one message of
# 1,000, 2,000, 4,000 and 8,000 small base64 attachments (made here at bench time by Python's
# email package, bench/mail/make_attachment_messages.py; SIZE random bytes each, 1024 unless
# given), mail scanning on, the default base list; best of BENCH_ROUNDS runs each (default 3).
# Prints each time with its items and items/s, and the ratio of the time of 4x the attachments
# to the time of 1x (4,000 to 1,000 and 8,000 to 2,000): a linear cost gives about 4, a cost that
# grows with the files the temp folder holds about 16. The criterion is at most 5.
# Checked (exit 1 otherwise): every attachment and the text part scanned as items.
# Runs in its own Wine prefix (build/win/bench-mail-attachments-prefix), ended before it exits.
# Usage: bash bench/mail/attachments_run.sh [SIZE]   (needs the Windows build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
echo "load before: $(uptime)"
size=${1:-1024}
rounds=${BENCH_ROUNDS:-3}
counts=(1000 2000 4000 8000)
data="$root/build/bench-mail/attachments-$size"
[ -f "$data/attachments_${counts[-1]}.eml" ] ||
  /usr/bin/python3 "$root/bench/mail/make_attachment_messages.py" "$data" "$size" "${counts[@]}"
cmake --build --preset win --target zarn_mail_scan_bench Zarnkit4 kernel40 asc4 pl zarn_default_base >/dev/null

. bench/common/wine_bench.sh mail-attachments
trap 'bench_end; exit $?' EXIT
bench_server_start
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
list="$(winpath "$root/build/win/bin/default-base/zarn.set")"

declare -A seconds
status=0
echo "one message of N attachments of $size bytes (base64), best of $rounds:"
for n in "${counts[@]}"; do
  best= items=
  for _ in $(seq "$rounds"); do
    line=$("$TUVORA_WINE" build/win/bin/zarn_mail_scan_bench.exe "$(winpath "$root/build/win/bin")" "$list" \
      "$(winpath "$data/attachments_$n.eml")" | tr -d '\r' | head -n1)
    s=$(echo "$line" | sed -n 's/.*scan_s=\([0-9.]*\).*/\1/p')
    items=$(echo "$line" | sed -n 's/.* items=\([0-9]*\).*/\1/p')
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$s; fi
  done
  seconds[$n]=$best
  mb=$(stat -c %s "$data/attachments_$n.eml" | awk '{printf "%.1f", $1 / 1048576}')
  awk -v n="$n" -v s="$best" -v i="$items" -v mb="$mb" \
    'BEGIN { printf "  %5d attachments (%5.1f MB): %8.3f s, %5d items, %8.0f items/s\n", n, mb, s, i, i / s }'
  if [ "$items" != $((n + 1)) ]; then
    echo "  ITEMS: $items scanned, $((n + 1)) expected (the attachments and the text part)"
    status=1
  fi
done
for pair in "1000 4000" "2000 8000"; do
  set -- $pair
  awk -v a="$1" -v b="$2" -v sa="${seconds[$1]}" -v sb="${seconds[$2]}" \
    'BEGIN { r = sb / sa; printf "  %d to %d attachments: %.2fx the time (criterion: at most 5x) %s\n", a, b, r, r <= 5 ? "met" : "NOT MET" }'
done
exit $status
