#!/usr/bin/env bash
# Archive benchmarks, each against a peer measured in the same run, on the same files:
#  1. members/s and member MB/s scanning a folder of mixed ZIP and ARJ archives through
#     Zarnkit4.dll (under Wine) against ClamAV's clamscan with its default archive scanning
#     (a one-signature local database: the EICAR test file);
#  2. inflate MB/s of our ZIP reader against zlib's own raw inflate and bsdtar -xOf;
#  3. ARJ method 1 decode MB/s against Debian's arj testing the same archive.
# Needs the Windows build (build/win); installs clamav, libarchive-tools and arj when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
for tool in clamscan:clamav bsdtar:libarchive-tools arj:arj; do
  command -v "${tool%%:*}" >/dev/null || apt-get install -y -qq --no-install-recommends "${tool#*:}" >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/bench --target zarn_decode_bench >/dev/null
cmake --build --preset win --target zarn_archive_scan_bench Zarnkit4 kernel40 asc4 pl unzip unarj zarn_default_base >/dev/null

# The corpus: 150 ZIPs (deflated and stored), 40 ARJs (methods 1 and 4), a ZIP of ZIPs; members
# are text and program files of this machine; three archives hold the EICAR test file, which
# is written here from its two halves and never stored.
python3 - "$work" <<'PY'
import glob, os, random, subprocess, sys, zipfile
work = sys.argv[1]
corpus = os.path.join(work, "corpus"); os.makedirs(corpus)
r = random.Random(22)
texts = sorted(p for p in glob.glob("/usr/share/doc/*/copyright") if os.path.getsize(p) < 200000)
bins = sorted(p for p in glob.glob("/usr/bin/*") if os.path.isfile(p) and 20000 < os.path.getsize(p) < 400000)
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
# One large ZIP and ARJ for the decoders: text and programs, about 40 MB.
big = b"".join(members) * 3
open(os.path.join(work, "big.bin"), "wb").write(big)
with zipfile.ZipFile(os.path.join(work, "big.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.write(os.path.join(work, "big.bin"), "big.bin")
subprocess.run(["arj", "a", "-y", "-m1", os.path.join(work, "big.arj"), "big.bin"], cwd=work, check=True,
               stdout=subprocess.DEVNULL)
PY

. tools/wine-env.sh "$root/build/win/test-prefix"
tuvora_ensure_prefix null
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
mkdir -p "$work/tmp" "$work/empty"
files=$(ls "$work/corpus" | wc -l)
echo "corpus: $files archives, $(du -sm "$work/corpus" | cut -f1) MB"

ours=$("$TUVORA_WINE" build/win/bin/zarn_archive_scan_bench.exe "$(winpath "$root/build/win/bin")" \
    "$(winpath "$root/build/win/bin/default-base/zarn.set")" "$(winpath "$work/corpus")" "$(winpath "$work/tmp")" | tr -d '\r')
echo "Zarn: $ours"
members=$(sed -n 's/.*members=\([0-9]*\).*/\1/p' <<<"$ours")
member_mb=$(sed -n 's/.*member_mb=\([0-9.]*\).*/\1/p' <<<"$ours")
ours_mps=$(sed -n 's/.*members_per_s=\([0-9.]*\).*/\1/p' <<<"$ours")
ours_mbs=$(sed -n 's/.*mb_per_s=\([0-9.]*\).*/\1/p' <<<"$ours")

t0=$(date +%s.%N); clamscan --no-summary -d "$work/eicar.ndb" -r "$work/empty" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
clam_found=$(clamscan --no-summary -d "$work/eicar.ndb" -r "$work/corpus" 2>/dev/null | grep -c FOUND || true); t2=$(date +%s.%N)
clam_scan=$(echo "($t2 - $t1) - ($t1 - $t0)" | bc -l)
clam_mps=$(echo "$members / $clam_scan" | bc -l)
clam_mbs=$(echo "$member_mb / $clam_scan" | bc -l)
printf 'archive scan, %d members, %.1f MB: Zarn %.0f members/s %.1f MB/s, clamscan %.0f members/s %.1f MB/s (%d found), ratio %.2f\n' \
  "$members" "$member_mb" "$ours_mps" "$ours_mbs" "$clam_mps" "$clam_mbs" "$clam_found" "$(echo "$ours_mps / $clam_mps" | bc -l)"

rounds=3
zip=$(build/bench/bin/zarn_decode_bench zip "$work/big.zip" $rounds)
size=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' <<<"$zip")
t0=$(date +%s.%N)
for _ in $(seq $rounds); do bsdtar -xOf "$work/big.zip" >/dev/null; done
t1=$(date +%s.%N)
bsdtar_mbs=$(echo "$size * $rounds / ($t1 - $t0) / 1000000" | bc -l)
ours_inflate=$(sed -n 's/.*ours_mb_per_s=\([0-9.]*\).*/\1/p' <<<"$zip")
zlib_inflate=$(sed -n 's/.*zlib_mb_per_s=\([0-9.]*\).*/\1/p' <<<"$zip")
printf 'inflate of %d bytes: Zarn %.1f MB/s, zlib alone %.1f MB/s (ratio %.2f), bsdtar -xOf %.1f MB/s (ratio %.2f)\n' \
  "$size" "$ours_inflate" "$zlib_inflate" "$(echo "$ours_inflate / $zlib_inflate" | bc -l)" "$bsdtar_mbs" \
  "$(echo "$ours_inflate / $bsdtar_mbs" | bc -l)"

arjout=$(build/bench/bin/zarn_decode_bench arj "$work/big.arj" $rounds)
ours_arj=$(sed -n 's/.*ours_mb_per_s=\([0-9.]*\).*/\1/p' <<<"$arjout")
t0=$(date +%s.%N)
for _ in $(seq $rounds); do (cd "$work" && arj t -y big.arj >/dev/null); done
t1=$(date +%s.%N)
arj_mbs=$(echo "$size * $rounds / ($t1 - $t0) / 1000000" | bc -l)
printf 'ARJ method 1 decode of %d bytes: Zarn %.1f MB/s, arj t %.1f MB/s, ratio %.2f\n' "$size" "$ours_arj" "$arj_mbs" \
  "$(echo "$ours_arj / $arj_mbs" | bc -l)"
