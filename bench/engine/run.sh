#!/usr/bin/env bash
# Engine benchmarks, each against a peer measured in the same run:
#  1. files/s scanning the Wine prefix's own DLLs through Zarnkit4.dll with 10k and 100k
#     synthetic records, against ClamAV's clamscan with as many synthetic signatures. The two
#     do not examine the same bytes: ClamAV reads every byte of each file, our kernel its head
#     (at most 64 KiB) and six pages of 10 KiB; both byte counts are printed, and the ratio of
#     the bytes each side examines per second beside the files/s ratio;
#  2. base load time for 100k records (our LoadBase) and clamscan's database load;
#  3. LZHUF decode MB/s of our decoder against lhasa on the same -lh1- stream.
# Needs the Windows build (build/win) and installs clamav when it is missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
command -v clamscan >/dev/null || { apt-get install -y -qq --no-install-recommends clamav >/dev/null; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Optimised native tools without sanitizers.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target zarn_lzhuf_bench zarn_bench_data zarn_examined_bytes >/dev/null
cmake --build --preset win --target zarn_scan_bench mkbase Zarnkit4 kernel40 asc4 pl >/dev/null

. tools/wine-env.sh "$root/build/win/test-prefix"
tuvora_ensure_prefix null
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
corpus="$work/corpus"
mkdir -p "$corpus"
cp "$WINEPREFIX"/drive_c/windows/system32/*.dll "$corpus"/ 2>/dev/null || true
files=$(ls "$corpus" | wc -l)
corpus_mb=$(du -sm "$corpus" | cut -f1)
echo "corpus: $files DLLs of the Wine prefix, $corpus_mb MB"
examined=$(build/bench/bin/zarn_examined_bytes "$corpus")
clam_bytes=$(sed -n 's/.*bytes_total=\([0-9]*\).*/\1/p' <<<"$examined")
ours_bytes=$(sed -n 's/.*bytes_read=\([0-9]*\).*/\1/p' <<<"$examined")
printf 'bytes examined: clamscan %.1f MB (every byte), Zarn %.1f MB (its kernel'"'"'s head and pages), %.1f %%\n' \
  "$(echo "$clam_bytes / 1000000" | bc -l)" "$(echo "$ours_bytes / 1000000" | bc -l)" \
  "$(echo "100 * $ours_bytes / $clam_bytes" | bc -l)"

sign=(python3 tools/signing/zarnsign.py --key build/win/signing/zarnkit-dev-key.pem sign)
for n in 10000 100000; do
  build/bench/bin/zarn_bench_data table $n "$work/table$n.txt"
  "$TUVORA_WINE" build/win/bin/mkbase.exe --out "$(winpath "$work/bench$n.AVB")" --version 4.40 \
      --table "$(winpath "$work/table$n.txt")" >/dev/null
  "${sign[@]}" "$work/bench$n.AVB" >/dev/null
  ours=$("$TUVORA_WINE" build/win/bin/zarn_scan_bench.exe "$(winpath "$root/build/win/bin")" \
      "$(winpath "$work/bench$n.AVB")" "$(winpath "$corpus")" | tr -d '\r')
  ours_fps=$(sed -n 's/.*files_per_s=\([0-9.]*\).*/\1/p' <<<"$ours")
  ours_load=$(sed -n 's/.*load_ms=\([0-9.]*\).*/\1/p' <<<"$ours")

  # As many ClamAV body signatures (16 random bytes, anywhere in a PE file).
  python3 - "$n" "$work/bench$n.ndb" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
r = random.Random(n)
with open(path, "w") as f:
    for i in range(n):
        f.write("Bench.Synthetic.%d:1:*:%s\n" % (i, "".join("%02x" % r.randrange(256) for _ in range(16))))
PY
  mkdir -p "$work/empty"
  t0=$(date +%s.%N); clamscan --no-summary -d "$work/bench$n.ndb" "$work/empty" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
  clamscan --no-summary -d "$work/bench$n.ndb" -r "$corpus" >/dev/null 2>&1 || true; t2=$(date +%s.%N)
  clam_load=$(echo "($t1 - $t0) * 1000" | bc -l)
  clam_scan=$(echo "($t2 - $t1) - ($t1 - $t0)" | bc -l)
  clam_fps=$(echo "$files / $clam_scan" | bc -l)
  ours_examined=$(echo "$ours_fps / $files * $ours_bytes / 1000000" | bc -l)
  clam_examined=$(echo "$clam_fps / $files * $clam_bytes / 1000000" | bc -l)
  printf '%6d records: Zarn %8.1f files/s, clamscan %8.1f files/s, ratio %.2f | bytes examined/s: Zarn %.1f MB/s, clamscan %.1f MB/s, ratio %.2f | load: Zarn %.0f ms, clamscan %.0f ms\n' \
    "$n" "$ours_fps" "$clam_fps" "$(echo "$ours_fps / $clam_fps" | bc -l)" "$ours_examined" "$clam_examined" \
    "$(echo "$ours_examined / $clam_examined" | bc -l)" "$ours_load" "$clam_load"
done

# LZHUF decode of the 100k-record body (10.3 MB).
size=$(build/bench/bin/zarn_bench_data lzh 100000 "$work/body.lzh" "$work/body.lha")
rounds=5
ours=$(build/bench/bin/zarn_lzhuf_bench "$work/body.lzh" "$size" $rounds)
ours_mbs=$(sed -n 's/.*mb_per_s=\([0-9.]*\).*/\1/p' <<<"$ours")
t0=$(date +%s.%N)
for _ in $(seq $rounds); do lha pq "$work/body.lha" >/dev/null; done
t1=$(date +%s.%N)
lhasa_mbs=$(echo "$size * $rounds / ($t1 - $t0) / 1000000" | bc -l)
printf 'LZHUF decode of %d bytes: Zarn %.1f MB/s, lhasa %.1f MB/s, ratio %.2f\n' "$size" "$ours_mbs" "$lhasa_mbs" \
  "$(echo "$ours_mbs / $lhasa_mbs" | bc -l)"
