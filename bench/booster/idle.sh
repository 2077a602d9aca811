#!/usr/bin/env bash
# The booster's processor use while idle, read by Linux itself: TuvoraBooster.exe and a bare
# window program (its peer) run side by side in a private prefix for SECONDS (default 600),
# and the user and system time of their processes, and of the prefix's wineserver that works
# for both, are read from /proc at the start and at the end. Prints each as a share of one
# core, the free memory at both ends (the booster flushes when it falls under its threshold,
# and a flush is no idle time), and the ratio booster / peer.
#   bash bench/booster/idle.sh [SECONDS]
# Needs the Windows build (build/win).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
seconds=${1:-600}
cmake --build --preset win --target TuvoraBooster bench_bare_window >/dev/null
prefix="$root/build/win/booster-bench-prefix"
. tools/wine-env.sh "$prefix"
tuvora_ensure_prefix null
trap 'wineserver -k 2>/dev/null || true' EXIT
bin="$root/build/win/bin"
(cd "$bin" && "$TUVORA_WINE" TuvoraBooster.exe >/dev/null 2>&1 &)
(cd "$bin" && "$TUVORA_WINE" bench_bare_window.exe >/dev/null 2>&1 &)

# The Linux process of a program of this prefix, by its name on its command line.
pid_of() {
  local pid
  for pid in $(pgrep -f "$1"); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && { echo "$pid"; return 0; }
  done
  return 1
}
wait_for() {  # the program's process, once it has been up for a while (start-up is not idle)
  local pid=""
  for _ in $(seq 600); do pid=$(pid_of "$1") && break; sleep 0.1; done
  [ -n "$pid" ] || { echo "error: $1 did not start" >&2; exit 1; }
  echo "$pid"
}
booster=$(wait_for 'TuvoraBooster\.exe')
peer=$(wait_for 'bench_bare_window\.exe')
server=$(wait_for 'wineserver')
sleep 10
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
free_percent() { awk '/MemTotal/ { t = $2 } /MemAvailable/ { a = $2 } END { printf "%d", 100 * a / t }' /proc/meminfo; }
hz=$(getconf CLK_TCK)
b0=$(ticks "$booster"); p0=$(ticks "$peer"); s0=$(ticks "$server"); free0=$(free_percent); t0=$(date +%s.%N)
sleep "$seconds"
b1=$(ticks "$booster"); p1=$(ticks "$peer"); s1=$(ticks "$server"); free1=$(free_percent); t1=$(date +%s.%N)
wall=$(echo "$t1 - $t0" | bc -l)
share() { echo "100 * ($2 - $1) / $hz / $wall" | bc -l; }
printf 'idle over %.0f s, read from /proc (free memory %d %% at the start, %d %% at the end):\n' "$wall" "$free0" "$free1"
printf '  TuvoraBooster      %.2f s of processor time = %.4f %% of one core\n' \
  "$(echo "($b1 - $b0) / $hz" | bc -l)" "$(share "$b0" "$b1")"
printf '  bare window peer   %.2f s of processor time = %.4f %% of one core\n' \
  "$(echo "($p1 - $p0) / $hz" | bc -l)" "$(share "$p0" "$p1")"
printf '  wineserver (both)  %.2f s of processor time = %.4f %% of one core\n' \
  "$(echo "($s1 - $s0) / $hz" | bc -l)" "$(share "$s0" "$s1")"
if [ "$p1" -gt "$p0" ]; then
  printf '  ratio booster/peer %.2f\n' "$(echo "($b1 - $b0) / ($p1 - $p0)" | bc -l)"
else
  printf '  ratio booster/peer: the peer took less than the clock tick of %.2f s\n' "$(echo "1 / $hz" | bc -l)"
fi
