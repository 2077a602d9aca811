#!/usr/bin/env bash
# Archive benchmarks, each against a peer measured in the same run, on the same files:
#  1. members/s and member MB/s scanning two corpora through Zarnkit4.dll (under Wine) and
#     ClamAV's clamscan, both with archive scanning on and a one-signature database (the
#     EICAR test file; clamscan with --allmatch and without its cache of clean results, so
#     that both sides scan every member): the mixed corpus (ZIP and ARJ archives of text and
#     program files, a ZIP of ZIPs, three archives holding the test file) and the small-member
#     corpus (20 ZIPs of 250 members of one kilobyte). Wall and processor time of both sides
#     (ours: the program and its wineserver); archives, members and detections counted on both
#     sides and checked against each other (clamscan's from one run with --debug beside the
#     timed ones). Best of three runs each; each side's time on an empty folder (process start,
#     database load) is taken off.
#  2. per member, on samples (ten ZIPs and ten ARJs of the mixed corpus, two small-member
#     ZIPs): our wineserver requests (a traced server) and the system calls of both sides
#     (strace -f -c; ours: the program under Wine, without its wineserver);
#  3. inflate MB/s of our ZIP reader against zlib's own raw inflate and bsdtar -xOf;
#  4. ARJ method 1 decode MB/s against Debian's arj testing the same archive.
# Runs in its own Wine prefix (build/win/bench-archives-prefix), ended before the script exits.
# Needs the Windows build (build/win); installs clamav, strace, libarchive-tools and arj when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
echo "load before: $(uptime)"
for tool in clamscan:clamav strace:strace bsdtar:libarchive-tools arj:arj; do
  command -v "${tool%%:*}" >/dev/null || apt-get install -y -qq --no-install-recommends "${tool#*:}" >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target zarn_decode_bench >/dev/null
cmake --build --preset win --target zarn_archive_scan_bench Zarnkit4 kernel40 asc4 pl unzip unarj zarn_default_base >/dev/null

# The corpora. Mixed: 150 ZIPs (deflated and stored), 40 ARJs (methods 1 and 4), a ZIP of ZIPs;
# members are text and program files of this machine; three archives hold the EICAR test
# file, which is written here from its two halves and never stored. Small: 20 deflated ZIPs
# of 250 distinct one-kilobyte pieces of text. The samples for the per-member counts are
# copies of some of them.
python3 - "$work" <<'PY'
import glob, os, random, shutil, subprocess, sys, zipfile
work = sys.argv[1]
corpus = os.path.join(work, "mixed"); os.makedirs(corpus)
r = random.Random(22)
texts = sorted(p for p in glob.glob("/usr/share/doc/*/copyright") if os.path.getsize(p) < 200000)
# (not arj's programs: they hold an ARJ archive of their help texts, which clamscan opens)
bins = sorted(p for p in glob.glob("/usr/bin/*") if os.path.isfile(p) and 20000 < os.path.getsize(p) < 400000
              and not os.path.basename(p).startswith("arj"))
members = [open(p, "rb").read() for p in texts[:400]] + [open(p, "rb").read() for p in bins[:60]]
eicar = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + b"EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
def pick(n): return [r.choice(members) for _ in range(n)]
for i in range(150):
    method = zipfile.ZIP_STORED if i % 5 == 0 else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(os.path.join(corpus, "a%03d.zip" % i), "w", method) as z:
        for j, data in enumerate(pick(12)):
            z.writestr("m%02d.bin" % j, data)
        if i % 50 == 7:
            z.writestr("eicar.com", eicar)
src = os.path.join(work, "arjsrc"); os.makedirs(src)
for i in range(40):
    names = []
    for j, data in enumerate(pick(10)):
        name = "m%02d.bin" % j; names.append(name)
        open(os.path.join(src, name), "wb").write(data)
    subprocess.run(["arj", "a", "-y", "-m%d" % (1 if i % 4 else 4), os.path.join(corpus, "b%03d.arj" % i)] + names,
                   cwd=src, check=True, stdout=subprocess.DEVNULL)
    for name in names: os.remove(os.path.join(src, name))
with zipfile.ZipFile(os.path.join(corpus, "nested.zip"), "w", zipfile.ZIP_STORED) as z:
    for i in (1, 2, 3):
        z.write(os.path.join(corpus, "a%03d.zip" % i), "inner%d.zip" % i)
open(os.path.join(work, "eicar.ndb"), "w").write("Bench.Eicar:0:*:%s\n" % eicar.hex())

small = os.path.join(work, "small"); os.makedirs(small)
pool = b"".join(open(p, "rb").read() for p in texts)
for i in range(20):
    with zipfile.ZipFile(os.path.join(small, "s%03d.zip" % i), "w", zipfile.ZIP_DEFLATED) as z:
        for j in range(250):
            at = (i * 250 + j) * 1024 % (len(pool) - 1024)
            z.writestr("m%03d.txt" % j, (b"%d.%d\n" % (i, j) + pool[at:at + 1024])[:1024])

for sample, names in (("zip", ["a%03d.zip" % i for i in range(10, 20)]), ("arj", ["b%03d.arj" % i for i in range(10)]),
                      ("smallzip", ["s000.zip", "s001.zip"])):
    folder = os.path.join(work, "sample-" + sample); os.makedirs(folder)
    for name in names:
        shutil.copy(os.path.join(small if sample == "smallzip" else corpus, name), folder)

# One large ZIP and ARJ for the decoders: text and programs, about 40 MB.
big = b"".join(members) * 3
open(os.path.join(work, "big.bin"), "wb").write(big)
with zipfile.ZipFile(os.path.join(work, "big.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.write(os.path.join(work, "big.bin"), "big.bin")
subprocess.run(["arj", "a", "-y", "-m1", os.path.join(work, "big.arj"), "big.bin"], cwd=work, check=True,
               stdout=subprocess.DEVNULL)
PY

. bench/common/wine_bench.sh archives
trap 'bench_end; status=$?; rm -rf "$work"; exit $status' EXIT
bench_server_start
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
mkdir -p "$work/tmp" "$work/empty"
rounds=${BENCH_ROUNDS:-3}
clam=(clamscan --no-summary --allmatch --disable-cache -d "$work/eicar.ndb" -r)

. bench/archives/scan_both.sh
status=0
files=$(ls "$work/mixed" | wc -l)
scan_corpus "$work/mixed" "mixed corpus ($files files)"
scan_corpus "$work/small" "small members (20 ZIPs of 250 one-kilobyte members)"

per_member_counts zip:"mixed ZIPs" arj:"mixed ARJs" smallzip:"small-member ZIPs"

zip=$(build/bench/bin/zarn_decode_bench zip "$work/big.zip" "$rounds")
size=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$zip")
t0=$(date +%s.%N)
for _ in $(seq "$rounds"); do bsdtar -xOf "$work/big.zip" >/dev/null; done
t1=$(date +%s.%N)
bsdtar_mbs=$(echo "$size * $rounds / ($t1 - $t0) / 1000000" | bc -l)
ours_inflate=$(sed -n 's/.*ours_mb_per_s=\([0-9.]*\).*/\1/p' <<<"$zip")
zlib_inflate=$(sed -n 's/.*zlib_mb_per_s=\([0-9.]*\).*/\1/p' <<<"$zip")
printf 'inflate of %d bytes: Zarn %.1f MB/s, zlib alone %.1f MB/s (ratio %.2f), bsdtar -xOf %.1f MB/s (ratio %.2f)\n' \
  "$size" "$ours_inflate" "$zlib_inflate" "$(echo "$ours_inflate / $zlib_inflate" | bc -l)" "$bsdtar_mbs" \
  "$(echo "$ours_inflate / $bsdtar_mbs" | bc -l)"

arjout=$(build/bench/bin/zarn_decode_bench arj "$work/big.arj" "$rounds")
ours_arj=$(sed -n 's/.*ours_mb_per_s=\([0-9.]*\).*/\1/p' <<<"$arjout")
t0=$(date +%s.%N)
for _ in $(seq "$rounds"); do (cd "$work" && arj t -y big.arj >/dev/null); done
t1=$(date +%s.%N)
arj_mbs=$(echo "$size * $rounds / ($t1 - $t0) / 1000000" | bc -l)
printf 'ARJ method 1 decode of %d bytes: Zarn %.1f MB/s, arj t %.1f MB/s, ratio %.2f\n' "$size" "$ours_arj" "$arj_mbs" \
  "$(echo "$ours_arj / $arj_mbs" | bc -l)"
exit $status
