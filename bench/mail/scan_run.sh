#!/usr/bin/env bash
# Mail-file scan benchmark: messages/s and MB/s scanning the generated mbox files (bench/mail/
# make_inputs.py, made here at bench time: large.mbox, 1,000 messages of about 100 KB, and
# small.mbox, 20,000 small messages; some carry a copy of the anti-virus test file, each copy
# with its own signature) through Zarnkit4.dll under Wine with mail scanning on and the default
# base list, against ClamAV's clamscan with mail scanning on, --allmatch, without its cache of
# clean results (so that it scans every item, as ours does), the hash signatures of those
# copies (no online database is reachable) and its limits raised so that it reads the whole
# file; same files, same run, best of three each. clamscan's database load, timed on an empty
# folder, is taken off its time.
# Counted on both sides: items (ours: bodies, text parts and attachments scanned; clamscan:
# the files it extracted and scanned, from one run with --leave-temps beside the timed ones),
# detections (ours: verdicts; clamscan: FOUND lines), and which messages were found (by the
# copy of the test file each carries): every message clamscan finds must be found by ours.
# Per item and per message, on the first 500 messages of each box: our wineserver requests (a
# traced server) and the system calls of both sides (strace -f -c; ours: the program under
# Wine, without its wineserver).
# Runs in its own Wine prefix (build/win/bench-mail-prefix), ended before the script exits.
# Usage: bash bench/mail/scan_run.sh   (needs the Windows build; installs clamav and strace when missing)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
echo "load before: $(uptime)"
for tool in clamscan:clamav strace:strace; do
  command -v "${tool%%:*}" >/dev/null || apt-get install -y -qq --no-install-recommends "${tool#*:}" >/dev/null
done
data="$root/build/bench-mail/data"
[ -f "$data/eicar.hdb" ] || /usr/bin/python3 "$root/bench/mail/make_inputs.py" "$data"
cmake --build --preset win --target zarn_mail_scan_bench Zarnkit4 kernel40 asc4 pl zarn_default_base >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/common/wine_bench.sh mail
trap 'bench_end; status=$?; rm -rf "$work"; exit $status' EXIT
bench_server_start
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
list="$(winpath "$root/build/win/bin/default-base/zarn.set")"

best_of_three() { for _ in 1 2 3; do "$@"; done | sort -g | awk 'NR == 1'; }

ours_once() {  # box: scan seconds; the figures of the last run in ours.txt
  "$TUVORA_WINE" build/win/bin/zarn_mail_scan_bench.exe "$(winpath "$root/build/win/bin")" "$list" "$(winpath "$1")" |
    tr -d '\r' >"$work/ours.txt"
  sed -n 's/.*scan_s=\([0-9.]*\).*/\1/p' "$work/ours.txt"
}

mkdir -p "$work/empty" "$work/temps"
clam=(clamscan --no-summary --scan-mail=yes --allmatch --disable-cache --max-filesize=1000M --max-scansize=1000M
      --max-files=1000000 --max-recursion=20 --max-scantime=3600000 --alert-exceeds-max=yes
      -d "$data/eicar.hdb")
clam_once() {  # box: scan seconds less the database load; its output in clam.txt
  local t0 t1 t2
  t0=$(date +%s.%N); "${clam[@]}" "$work/empty" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
  "${clam[@]}" "$1" >"$work/clam.txt" 2>&1 || true; t2=$(date +%s.%N)
  echo "($t2 - $t1) - ($t1 - $t0)" | bc -l
}
clam_items() {  # box: the files clamscan extracted and scanned
  rm -rf "$work/temps" && mkdir "$work/temps"
  "${clam[@]}" --leave-temps --tempdir="$work/temps" "$1" >/dev/null 2>&1 || true
  find "$work/temps" -type f | wc -l
}

status=0
for box in "$data/large.mbox" "$data/small.mbox"; do
  ours_s=$(best_of_three ours_once "$box")
  field() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" "$work/ours.txt"; }
  msgs=$(field messages); items=$(field items); verdicts=$(field verdicts); found=$(field found_messages)
  ours_copies=$(sed -n 's/^copies=//p' "$work/ours.txt" | tr ' ' '\n' | sed '/^$/d' | sort -n)
  clam_s=$(best_of_three clam_once "$box")
  clam_found=$(grep -c ' FOUND$' "$work/clam.txt" || true)
  clam_copies=$(sed -n 's/.*Bench\.Eicar\.\([0-9]*\)\..* FOUND$/\1/p' "$work/clam.txt" | sort -nu)
  exceeded=$(grep -c 'Limits.Exceeded' "$work/clam.txt" || true)
  clam_items=$(clam_items "$box")
  mb=$(stat -c %s "$box" | awk '{printf "%.1f", $1 / 1048576}')
  echo "$(basename "$box") ($mb MB, $msgs messages):"
  awk -v s="$ours_s" -v m="$msgs" -v mb="$mb" -v i="$items" -v d="$verdicts" -v f="$found" \
    'BEGIN { printf "  Zarnkit4.dll  %8.3f s %8.0f msgs/s %7.1f MB/s   %6d items %4d detections (%d messages)\n", s, m / s, mb / s, i, d, f }'
  awk -v s="$clam_s" -v m="$msgs" -v mb="$mb" -v i="$clam_items" -v d="$clam_found" -v f="$(echo "$clam_copies" | sed '/^$/d' | wc -l)" \
    'BEGIN { printf "  clamscan      %8.3f s %8.0f msgs/s %7.1f MB/s   %6d items %4d detections (%d messages)\n", s, m / s, mb / s, i, d, f }'
  awk -v o="$ours_s" -v c="$clam_s" 'BEGIN { printf "  ratio: Zarnkit4.dll is %.2fx as fast as clamscan\n", c / o }'
  missed=$(comm -13 <(echo "$ours_copies") <(echo "$clam_copies") | sed '/^$/d' | tr '\n' ' ')
  only_ours=$(comm -23 <(echo "$ours_copies") <(echo "$clam_copies") | sed '/^$/d' | tr '\n' ' ')
  if [ -n "$missed" ]; then
    echo "  MISSED: messages with test-file copies $missed are found by clamscan only"
    status=1
  else
    echo "  every message clamscan finds is found${only_ours:+ (found by ours only: copies $only_ours)}"
  fi
  [ "$exceeded" -eq 0 ] || echo "  note: clamscan reported $exceeded limits exceeded"
done
echo "  (items: ours are the bodies, text parts and attachments it scans; clamscan's the files it"
echo "   extracted and scanned, the split messages and their MIME parts among them)"

# Per item and per message, on the first 500 messages of each box.
: >"$work/empty.mbox"
declare -A requests ours_calls clam_calls ours_items clam_items_of
for box in large small; do
  awk '/^From / { n++ } n <= 500' "$data/$box.mbox" >"$work/sample-$box.mbox"
  ours_once "$work/sample-$box.mbox" >/dev/null
  ours_items[$box]=$(sed -n "s/.* items=\([0-9]*\).*/\1/p" "$work/ours.txt")
  clam_items_of[$box]=$(clam_items "$work/sample-$box.mbox")
  ours_calls[$box]=$(bench_syscalls_per_unit "$(winpath "$work/empty.mbox")" "$(winpath "$work/sample-$box.mbox")" 500 \
    "$TUVORA_WINE" build/win/bin/zarn_mail_scan_bench.exe "$(winpath "$root/build/win/bin")" "$list" FOLDER)
  clam_calls[$box]=$(bench_syscalls_per_unit "$work/empty.mbox" "$work/sample-$box.mbox" 500 "${clam[@]}" FOLDER)
done
bench_server_start trace "$work/server.log"
for box in large small; do
  m0=$(bench_trace_mark); ours_once "$work/empty.mbox" >/dev/null
  m1=$(bench_trace_mark); ours_once "$work/sample-$box.mbox" >/dev/null
  m2=$(bench_trace_mark)
  requests[$box]="$(bench_trace_requests "$m0" "$m1" "$m2" "${ours_items[$box]}") per item, $(bench_trace_requests "$m0" "$m1" "$m2" 500 | sed 's/ (.*//') per message"
done
bench_server_start
echo "first 500 messages of each box (Zarn: wineserver requests, the most frequent in brackets, and system"
echo "calls of the program; clamscan: system calls; per message, and per item of each side's own items):"
for box in large small; do
  per_item() { awk -v c="$1" -v m=500 -v i="$2" 'BEGIN { printf "%.0f per message, %.0f per item", c, c * m / i }'; }
  echo "  $box.mbox: Zarn (${ours_items[$box]} items) ${requests[$box]};"
  echo "    system calls: Zarn $(per_item "${ours_calls[$box]}" "${ours_items[$box]}"); clamscan (${clam_items_of[$box]} items) $(per_item "${clam_calls[$box]}" "${clam_items_of[$box]}")"
done
exit $status
