#!/usr/bin/env bash
# Mail reader benchmark: messages/s and MB/s of our reader, Python's email
# package and GMime on the same generated files, measured in this run (best of
# three each), with the ratios and a check that every side found the same
# messages and parts (leaf parts: a message without parts counts its body);
# then the linear-scaling check of the pathological inputs (each at size N and
# 2N: a time ratio near 2 or below is linear, near 4 quadratic), and a long
# base64 line against the same data wrapped at 76 columns.
# Usage: bash bench/mail/run.sh   (GMime: apt-get install libgmime-3.0-dev)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build/bench-mail"
data="$build/data"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTUVORA_SANITIZE=OFF -DTUVORA_FUZZ=OFF >/dev/null
cmake --build "$build" --target mail_bench >/dev/null
gmime="$build/bin/mail_bench_gmime"
cmake --build "$build" --target mail_bench_gmime >/dev/null 2>&1 || gmime=""
[ -n "$gmime" ] || echo "GMime peer not built (apt-get install libgmime-3.0-dev): python-email only"
[ -f "$data/eicar.hdb" ] || /usr/bin/python3 "$root/bench/mail/make_inputs.py" "$data"

ours() { "$build/bin/mail_bench" "$@"; }
python() { /usr/bin/python3 "$root/bench/mail/python_peer.py" "$@"; }
peer_gmime() { if [ -n "$gmime" ]; then "$gmime" "$@"; fi; }

# The output row of the fastest of three runs (the machine may be shared).
fastest() {
  local runs
  runs=$(for _ in 1 2 3; do "$@"; done)
  [ -z "$runs" ] || echo "$runs" | sort -k4,4g | head -n1
}

report() {  # file: one row per reader (best of 3) and the ratios against ours
  local file=$1 mb
  mb=$(stat -c %s "$file" | awk '{printf "%.1f", $1 / 1048576}')
  echo "$(basename "$file") ($mb MB):"
  local o p g
  o=$(fastest ours "$file"); p=$(fastest python "$file"); g=$(fastest peer_gmime "$file")
  for row in "ours $o" "python-email $p" ${g:+"gmime $g"}; do
    set -- $row
    awk -v who="$1" -v m="$3" -v parts="$4" -v s="$5" -v mb="$mb" \
      'BEGIN { printf "  %-13s %7d msgs %7d parts %8.3f s %10.0f msgs/s %8.1f MB/s\n", who, m, parts, s, m / s, mb / s }'
  done
  local counts
  counts=$(for row in "$o" "$p" ${g:+"$g"}; do echo "$row" | awk '{print $2, $3}'; done | sort -u | wc -l)
  if [ "$counts" -eq 1 ]; then
    echo "  same messages and parts on every side"
  else
    echo "  MESSAGES OR PARTS DIFFER between the sides"
    status=1
  fi
  local ot pt gt
  ot=$(echo "$o" | awk '{print $4}'); pt=$(echo "$p" | awk '{print $4}')
  awk -v o="$ot" -v p="$pt" 'BEGIN { printf "  ratio: ours is %.1fx as fast as python-email\n", p / o }'
  if [ -n "$g" ]; then
    gt=$(echo "$g" | awk '{print $4}')
    awk -v o="$ot" -v g="$gt" 'BEGIN { printf "  ratio: ours is %.2fx as fast as gmime\n", g / o }'
  fi
}

status=0
report "$data/large.mbox"
report "$data/small.mbox"

echo "linear scaling (time at 2N / time at N; ours; best of 3):"
best() { fastest ours "$1" | awk '{print $4}'; }
for name in long_line subject headers parts addresses; do
  t1=$(best "$data/${name}_1.eml"); t2=$(best "$data/${name}_2.eml")
  tp=$(fastest python "$data/${name}_2.eml" | awk '{print $4}')
  awk -v n="$name" -v a="$t1" -v b="$t2" -v p="$tp" \
    'BEGIN { printf "  %-10s N: %.3f s  2N: %.3f s  ratio %.2f   (python-email at 2N: %.3f s)\n", n, a, b, b / a, p }'
done
echo "  (parts: past the cap of stored parts the rest are decoded into nothing, so 2N costs less than twice N)"
tl=$(best "$data/long_line_1.eml"); tw=$(best "$data/long_line_wrapped_1.eml")
awk -v l="$tl" -v w="$tw" 'BEGIN { printf "long base64 line (8 MB): one line %.3f s, wrapped at 76 columns %.3f s, ratio %.2f\n", l, w, l / w }'
exit $status
