#!/usr/bin/env bash
# Engine benchmarks, each against a peer measured in the same run:
#  1. files/s scanning a corpus whose every byte both sides read: the Wine prefix's own DLLs,
#     each cut to the start of it that our kernel reads whole (its 64 KiB detection head and
#     the pages inside it; checked on the cut files), so that ClamAV's clamscan, which reads
#     every byte, reads the same bytes and files/s is bytes/s. Zarnkit4.dll with 10k and 100k
#     synthetic records against clamscan with as many synthetic body signatures; both bases
#     also hold a signature of each of eight test samples (files of the corpus: ours the
#     kernel's record of its first page, clamscan's its first 3,072 bytes), and each side must
#     find exactly the files the other finds. Best of three runs each; clamscan's database
#     load (a run on an empty folder) is taken off its time.
#  2. per file, on a sample of the corpus: our wineserver requests (a traced server) and the
#     system calls of both sides (strace -f -c; ours: the program under Wine, without its
#     wineserver);
#  3. base load time for 100k records (our LoadBase) and clamscan's database load;
#  4. LZHUF decode MB/s of our decoder against lhasa on the same -lh1- stream.
# Runs in its own Wine prefix (build/win/bench-engine-prefix), ended before the script exits.
# Needs the Windows build (build/win) and installs clamav and strace when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
echo "load before: $(uptime)"
for tool in clamscan:clamav strace:strace; do
  command -v "${tool%%:*}" >/dev/null || apt-get install -y -qq --no-install-recommends "${tool#*:}" >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Optimised native tools without sanitizers.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target zarn_lzhuf_bench zarn_bench_data zarn_examined_bytes >/dev/null
cmake --build --preset win --target zarn_scan_bench mkbase Zarnkit4 kernel40 asc4 pl >/dev/null

. bench/common/wine_bench.sh engine
trap 'bench_end; status=$?; rm -rf "$work"; exit $status' EXIT
bench_server_start
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

mkdir -p "$work/dlls" "$work/empty" "$work/sample"
cp "$WINEPREFIX"/drive_c/windows/system32/*.dll "$work/dlls"/
corpus="$work/corpus"
build/bench/bin/zarn_examined_bytes cut "$work/dlls" "$corpus" >/dev/null
examined=$(build/bench/bin/zarn_examined_bytes "$corpus")
files=$(sed -n 's/.*files=\([0-9]*\).*/\1/p' <<<"$examined")
total=$(sed -n 's/.*bytes_total=\([0-9]*\).*/\1/p' <<<"$examined")
read_bytes=$(sed -n 's/.*bytes_read=\([0-9]*\).*/\1/p' <<<"$examined")
[ "$read_bytes" -eq "$total" ] || { echo "the cut corpus is not read whole by our kernel: $examined" >&2; exit 1; }
printf 'corpus: %d DLLs of the Wine prefix (%.1f MB), cut to what our kernel reads: %.1f MB, every byte read by both sides\n' \
  "$files" "$(du -sb "$work/dlls" | awk '{ print $1 / 1e6 }')" "$(echo "$total / 1000000" | bc -l)"

# Eight test samples, spread over the corpus.
mapfile -t names < <(ls "$corpus")
samples=()
for k in 0 1 2 3 4 5 6 7; do samples+=("${names[$(( (2 * k + 1) * ${#names[@]} / 16 ))]}"); done
sample_args=()
for k in "${!samples[@]}"; do sample_args+=(--sample "0:Bench.Sample.$k:$(winpath "$corpus/${samples[$k]}")"); done
python3 - "$corpus" "$work/samples.ndb" "${samples[@]}" <<'PY'
import sys
corpus, out, names = sys.argv[1], sys.argv[2], sys.argv[3:]
with open(out, "w") as f:
    for k, name in enumerate(names):
        f.write("Bench.Sample.%d:0:0:%s\n" % (k, open(corpus + "/" + name, "rb").read(3072).hex()))
PY
expected=$(printf '%s\n' "${samples[@]}" | sort)

rounds=${BENCH_ROUNDS:-3}
sign=(python3 tools/signing/zarnsign.py --key build/win/signing/zarnkit-dev-key.pem sign)
ours_scan() {  # records folder: one run; its figures in ours.txt
  "$TUVORA_WINE" build/win/bin/zarn_scan_bench.exe "$(winpath "$root/build/win/bin")" \
    "$(winpath "$work/bench$1.AVB")" "$(winpath "$2")" | tr -d '\r' >"$work/ours.txt"
}
clam_scan() { clamscan --no-summary --disable-cache -d "$work/bench$1.ndb" -r "$2" >"$work/clam.txt" 2>&1 || true; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
best() { sort -g | awk 'NR == 1'; }
found_names() { sed 's/\\/\//g; s/.*\///' | sort; }
status=0
for n in 10000 100000; do
  build/bench/bin/zarn_bench_data table $n "$work/table$n.txt"
  "$TUVORA_WINE" build/win/bin/mkbase.exe --out "$(winpath "$work/bench$n.AVB")" --version 4.40 \
      --kernel "$(winpath "$root/build/win/bin/kernel40.dll")" --table "$(winpath "$work/table$n.txt")" \
      "${sample_args[@]}" >/dev/null
  "${sign[@]}" "$work/bench$n.AVB" >/dev/null
  # As many ClamAV body signatures (16 random bytes, anywhere in a PE file), and the samples'.
  python3 - "$n" "$work/bench$n.ndb" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
r = random.Random(n)
with open(path, "w") as f:
    for i in range(n):
        f.write("Bench.Synthetic.%d:1:*:%s\n" % (i, "".join("%02x" % r.randrange(256) for _ in range(16))))
PY
  cat "$work/samples.ndb" >>"$work/bench$n.ndb"

  ours_fps=$(for _ in $(seq "$rounds"); do ours_scan $n "$corpus"; sed -n 's/.*files_per_s=\([0-9.]*\).*/\1/p' "$work/ours.txt"; done | sort -gr | awk 'NR == 1')
  ours_load=$(sed -n 's/.*load_ms=\([0-9.]*\).*/\1/p' "$work/ours.txt")
  ours_found=$(sed -n 's/^found=//p' "$work/ours.txt" | found_names)
  clam_empty=$(for _ in $(seq "$rounds"); do seconds clam_scan $n "$work/empty"; done | best)
  clam_full=$(for _ in $(seq "$rounds"); do seconds clam_scan $n "$corpus"; done | best)
  clam_found=$(sed -n 's/: Bench\.[A-Za-z0-9.]* FOUND$//p' "$work/clam.txt" | found_names)
  clam_fps=$(echo "$files / ($clam_full - $clam_empty)" | bc -l)
  printf '%6d records: Zarn %7.1f files/s (%.1f MB/s), clamscan %7.1f files/s (%.1f MB/s), ratio %.2f | load: Zarn %.0f ms, clamscan %.0f ms\n' \
    "$n" "$ours_fps" "$(echo "$ours_fps * $total / $files / 1000000" | bc -l)" "$clam_fps" \
    "$(echo "$clam_fps * $total / $files / 1000000" | bc -l)" "$(echo "$ours_fps / $clam_fps" | bc -l)" "$ours_load" \
    "$(echo "$clam_empty * 1000" | bc -l)"
  if [ "$ours_found" = "$expected" ] && [ "$clam_found" = "$expected" ]; then
    echo "  detections: both sides found the 8 test samples and nothing else"
  else
    echo "  DETECTIONS DIFFER: samples: $(echo $expected); Zarn found: $(echo $ours_found); clamscan found: $(echo $clam_found)"
    status=1
  fi
done

# Per file, on a sample of 50 files of the corpus, with the 10k-record bases.
for name in "${names[@]:0:50}"; do cp "$corpus/$name" "$work/sample/"; done
ours_syscalls=$(bench_syscalls_per_unit "$(winpath "$work/empty")" "$(winpath "$work/sample")" 50 \
  "$TUVORA_WINE" build/win/bin/zarn_scan_bench.exe "$(winpath "$root/build/win/bin")" "$(winpath "$work/bench10000.AVB")" FOLDER)
clam_syscalls=$(bench_syscalls_per_unit "$work/empty" "$work/sample" 50 \
  clamscan --no-summary --disable-cache -d "$work/bench10000.ndb" -r FOLDER)
bench_server_start trace "$work/server.log"
m0=$(bench_trace_mark); ours_scan 10000 "$work/empty"
m1=$(bench_trace_mark); ours_scan 10000 "$work/sample"
m2=$(bench_trace_mark)
requests=$(bench_trace_requests "$m0" "$m1" "$m2" 50)
bench_server_start
echo "per file (50 files): Zarn $requests wineserver requests, $ours_syscalls system calls of the program; clamscan $clam_syscalls system calls"

# LZHUF decode of the 100k-record body (10.3 MB).
size=$(build/bench/bin/zarn_bench_data lzh 100000 "$work/body.lzh" "$work/body.lha")
ours=$(build/bench/bin/zarn_lzhuf_bench "$work/body.lzh" "$size" "$rounds")
ours_mbs=$(sed -n 's/.*mb_per_s=\([0-9.]*\).*/\1/p' <<<"$ours")
t0=$(date +%s.%N)
for _ in $(seq "$rounds"); do lha pq "$work/body.lha" >/dev/null; done
t1=$(date +%s.%N)
lhasa_mbs=$(echo "$size * $rounds / ($t1 - $t0) / 1000000" | bc -l)
printf 'LZHUF decode of %d bytes: Zarn %.1f MB/s, lhasa %.1f MB/s, ratio %.2f\n' "$size" "$ours_mbs" "$lhasa_mbs" \
  "$(echo "$ours_mbs / $lhasa_mbs" | bc -l)"
exit $status
