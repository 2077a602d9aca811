#!/usr/bin/env bash
# Archive benchmarks, each against a peer measured in the same run, on the same files:
#  1. members/s and member MB/s scanning a folder of mixed ZIP and ARJ archives through
#     Zarnkit4.dll (under Wine) against ClamAV's clamscan with its default archive scanning
#     (a one-signature local database: the EICAR test file), with the wall and processor
#     time of both sides (ours: the program and its wineserver);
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

# A prefix of its own: its wineserver is started here, so that its processor time can be read.
. tools/wine-env.sh "$root/build/win/bench-prefix"
tuvora_ensure_prefix null
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
mkdir -p "$work/tmp" "$work/empty"
files=$(ls "$work/corpus" | wc -l)
echo "corpus: $files archives, $(du -sm "$work/corpus" | cut -f1) MB"

# Both sides run twice, on an empty folder and on the corpus; the difference is the scan's.
# Wall and processor time (user + system) of each: ours is the scan loop's own (the program
# times it) plus what its wineserver spent meanwhile; clamscan's is the process's.
measured=$(python3 - "$TUVORA_WINE" "$root/build/win/bin" "$work" <<'PY'
import os, re, resource, subprocess, sys, time
wine, bin_dir, work = sys.argv[1:4]
def winpath(p): return "Z:" + p.replace("/", "\\")
def ticks(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)
server = subprocess.Popen(["wineserver", "-f", "-p"], stderr=subprocess.DEVNULL)
# The prefix's background services, started first with no pipe: started by the benchmark
# program they would inherit its output pipe and hold it open.
subprocess.run([wine, "wineboot"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def ours(folder):
    before = ticks(server.pid)
    out = subprocess.run([wine, os.path.join(bin_dir, "zarn_archive_scan_bench.exe"), winpath(bin_dir),
                          winpath(os.path.join(bin_dir, "default-base", "zarn.set")), winpath(folder),
                          winpath(os.path.join(work, "tmp"))], capture_output=True, text=True).stdout.strip()
    return out, ticks(server.pid) - before
def clam(folder):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    out = subprocess.run(["clamscan", "--no-summary", "-d", os.path.join(work, "eicar.ndb"), "-r", folder],
                         capture_output=True, text=True).stdout
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return out.count("FOUND"), wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
_, server_empty = ours(os.path.join(work, "empty"))
line, server_full = ours(os.path.join(work, "corpus"))
_, clam_wall0, clam_cpu0 = clam(os.path.join(work, "empty"))
found, clam_wall1, clam_cpu1 = clam(os.path.join(work, "corpus"))
server.terminate()
subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
print(line)
print("server_cpu_s=%.3f clam_found=%d clam_wall_s=%.3f clam_cpu_s=%.3f" % (
    server_full - server_empty, found, clam_wall1 - clam_wall0, clam_cpu1 - clam_cpu0))
PY
)
echo "Zarn: $(head -n1 <<<"$measured")"
field() { tr ' ' '\n' <<<"$measured" | sed -n "s/^$1=//p" | head -n1; }
members=$(field members); member_mb=$(field member_mb); ours_s=$(field scan_s); ours_cpu=$(field cpu_s)
server_cpu=$(field server_cpu_s); clam_s=$(field clam_wall_s); clam_cpu=$(field clam_cpu_s); clam_found=$(field clam_found)
ours_mps=$(echo "$members / $ours_s" | bc -l)
clam_mps=$(echo "$members / $clam_s" | bc -l)
printf 'archive scan, %d members, %.1f MB: Zarn %.0f members/s %.1f MB/s, clamscan %.0f members/s %.1f MB/s (%d found), ratio %.2f\n' \
  "$members" "$member_mb" "$ours_mps" "$(echo "$member_mb / $ours_s" | bc -l)" "$clam_mps" \
  "$(echo "$member_mb / $clam_s" | bc -l)" "$clam_found" "$(echo "$ours_mps / $clam_mps" | bc -l)"
printf '  wall: Zarn %.2f s, clamscan %.2f s; processor: Zarn %.2f s (program %.2f + wineserver %.2f), clamscan %.2f s\n' \
  "$ours_s" "$clam_s" "$(echo "$ours_cpu + $server_cpu" | bc -l)" "$ours_cpu" "$server_cpu" "$clam_cpu"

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
