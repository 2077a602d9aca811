#!/usr/bin/env bash
# The scheduler's whole run against the registry page's scan and fix (the peer), on the same
# fixture: the fixture is made once in a throwaway prefix, which is then kept as a snapshot;
# each side runs in its own process on a fresh copy of that snapshot, and the order of the two
# alternates from round to round, so neither gains from the other's warm caches or finds the
# other's fixes. Prints each round, then the mean of the ratios run / page.
#   bash bench/scheduler/run.sh [rounds [files classes interfaces progids]]
# Needs the Windows build (build/win); takes several minutes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
rounds=${1:-2}
shift || true
cmake --build --preset win --target scheduler_bench >/dev/null
prefix="$root/build/win/scheduler-bench-prefix"
snapshot="$prefix.snapshot"
. tools/wine-env.sh "$prefix"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefix" "$snapshot" "$prefix.lock"' EXIT
rm -rf "$prefix" "$snapshot"
tuvora_ensure_prefix null
bench="$root/build/win/bin/scheduler_bench.exe"
"$TUVORA_WINE" "$bench" make "$@" | tr -d '\r'
wineserver -w
cp -a "$prefix" "$snapshot"

step() {  # restores the snapshot, then runs one step and prints its line
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
  cp -a "$snapshot" "$prefix"
  "$TUVORA_WINE" "$bench" "$1" | tr -d '\r'
  wineserver -w
}
ratios=()
for round in $(seq "$rounds"); do
  if [ $(( round % 2 )) -eq 1 ]; then
    page=$(step page); run=$(step run); order="page first"
  else
    run=$(step run); page=$(step page); order="run first"
  fi
  page_s=$(sed -n 's/.*page_s=\([0-9.]*\).*/\1/p' <<<"$page")
  run_s=$(sed -n 's/.*run_s=\([0-9.]*\).*/\1/p' <<<"$run")
  ratio=$(echo "$run_s / $page_s" | bc -l)
  ratios+=("$ratio")
  printf 'round %d (%s): registry page scan+fix: %s | scheduler whole run: %s | ratio run/page %.2f\n' \
    "$round" "$order" "$page" "$run" "$ratio"
done
printf 'mean ratio run/page over %d rounds: %.2f\n' "$rounds" \
  "$(printf '%s\n' "${ratios[@]}" | awk '{ s += $1 } END { print s / NR }')"
