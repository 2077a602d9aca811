#!/usr/bin/env bash
# Our RAR reader against libarchive (Debian's libarchive-dev, installed here when missing), in
# one process on the same fixture members of 1 MB and more and on every PPMd member, both
# extracting from memory; each side's failures are counted and failed rows left out of the
# ratios (bench/unrar/unrar_bench.cpp).
# Then, for the slow paths, where our decoders spend their time on each timed member (perf,
# when it is installed).
#   bash bench/unrar/run.sh [MIN_BYTES]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build/bench-unrar"
if ! dpkg-query -W -f='${Status}' libarchive-dev 2>/dev/null | grep -q 'install ok installed'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y -qq --no-install-recommends libarchive-dev >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTUVORA_SANITIZE=OFF -DTUVORA_FUZZ=OFF >/dev/null
cmake --build "$build" --target unrar_bench >/dev/null
out=$("$build/bin/unrar_bench" "${1:-1000000}")
echo "$out"
command -v perf >/dev/null || exit 0
# Where our side spends its time on each timed member.
while read -r archive member _; do
  data=$(mktemp)
  perf record -q -o "$data" -- "$build/bin/unrar_bench" profile "$archive" "$member" >/dev/null 2>&1 || { rm -f "$data"; continue; }
  echo "our time on $archive:$member, by function:"
  # The first eight functions; sed reads on to the end, so no stage dies of a closed pipe.
  perf report -i "$data" --stdio --no-children --sort symbol 2>/dev/null | { grep -E '^ +[0-9.]+%' || true; } |
    sed -n 's/[[:space:]]*-[[:space:]]*-[[:space:]]*$//; 1,8p'
  rm -f "$data"
done < <(awk 'NR > 1 && $3 ~ /^[0-9]+$/ && $4 ~ /^[0-9.]+$/ { print $1, $2 }' <<<"$out")
