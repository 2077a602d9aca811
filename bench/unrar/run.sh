#!/usr/bin/env bash
# RAR decompressors against bsdtar (Debian libarchive-tools) on the same fixture members,
# in the same run: each side runs as its own process per extraction (best of five), so
# both pay process start-up; our in-process MB/s (best of many rounds) is printed too.
# Usage: bash bench/unrar/run.sh     (apt-get install libarchive-tools for bsdtar)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build/bench-unrar"
fixtures="$root/../shared/fixtures/archives"
[ -d "$fixtures" ] || fixtures="$root/../../shared/fixtures/archives"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTUVORA_SANITIZE=OFF -DTUVORA_FUZZ=OFF >/dev/null
cmake --build "$build" --target unrar_bench >/dev/null
bench="$build/bin/unrar_bench"

best_of_five() {  # seconds of the fastest of five runs of the command
  local best="" t0 t1 s
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    s=$(( t1 - t0 ))
    if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

printf "%-8s %-58s %10s %10s %10s %8s %12s\n" decoder member bytes ours_s bsdtar_s ratio in-proc_MB/s
while read -r decoder archive member rounds; do
  path="$fixtures/$archive"
  read -r bytes _ _ mbs < <("$bench" "$path" "$member" "$rounds")
  ours=$(best_of_five "$bench" "$path" "$member" 1)
  peer=$(best_of_five bsdtar -xOf "$path" "$member")
  ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')
  printf "%-8s %-58s %10s %10s %10s %8s %12s\n" "$decoder" "$archive:$member" "$bytes" "$ours" "$peer" "$ratio" "$mbs"
done <<'LIST'
rar29 rar_multi_lzss_blocks.rar multi_lzss_blocks_test.txt 3
rar29 rar_binary_data.rar random_data.bin 10
rar29 rar_binary_data.rar LibarchiveAddingTest.odt 200
rar29 rar_compress_normal.rar LibarchiveAddingTest.html 200
rar5 rar5_solid.rar test6.bin 200
rar5 rar5_win32.rar test.bin 500
rar5 rar5_multiple_files.rar test4.bin 500
rar5 rar5_compressed.rar test.bin 500
LIST
echo "ratio: our time over bsdtar's for the same member (goal: 1.5 or below)"
