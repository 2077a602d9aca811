#!/usr/bin/env bash
# Cabinet benchmarks, in the same run on the same cabinets (made here by gcab, MSZIP):
#  1. members/s and member MB/s scanning two corpora through Zarnkit4.dll under Wine (every
#     member written to a temporary file, scanned and deleted) and ClamAV's clamscan (with
#     --allmatch, without its cache of clean results, a one-signature database: the EICAR
#     test file), the wall and processor time of both sides, cabinets, members and detections
#     counted on both sides and checked against each other (and the members against
#     `cabextract -l`): 120 cabinets of 12 text and program files of this machine (two of them
#     hold the test file), and the small-member corpus, 20 cabinets of 250 one-kilobyte
#     members. Best of three runs each, each side's time on an empty folder taken off.
#  2. per member, on samples (ten mixed cabinets, two small-member ones): our wineserver requests (a traced
#     server) and the system calls of both sides (strace -f -c; ours: the program under Wine,
#     without its wineserver);
#  3. the decompression figure alone: every member decompressed into nothing through the
#     engine's cabinet reader plug-in (unmscab.api, the system's cabinet.dll) against one
#     `cabextract -t` over all cabinets (decompression and checksums, nothing written).
# Runs in its own Wine prefix (build/win/bench-cabinets-prefix), ended before the script exits.
# Needs the Windows build (build/win); installs clamav, strace, gcab and cabextract when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
echo "load before: $(uptime)"
for tool in clamscan:clamav strace:strace gcab:gcab cabextract:cabextract; do
  command -v "${tool%%:*}" >/dev/null || apt-get install -y -qq --no-install-recommends "${tool#*:}" >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build --preset win --target zarn_archive_scan_bench zarn_cab_decode_bench Zarnkit4 kernel40 asc4 pl unmscab \
  zarn_default_base >/dev/null

python3 - "$work" <<'PY'
import glob, os, random, shutil, subprocess, sys
work = sys.argv[1]
src = os.path.join(work, "src"); os.makedirs(src)
r = random.Random(23)
texts = sorted(p for p in glob.glob("/usr/share/doc/*/copyright") if os.path.getsize(p) < 200000)
# (not arj's programs: they hold an ARJ archive of their help texts, which clamscan opens)
bins = sorted(p for p in glob.glob("/usr/bin/*") if os.path.isfile(p) and 20000 < os.path.getsize(p) < 400000
              and not os.path.basename(p).startswith("arj"))
members = [open(p, "rb").read() for p in texts[:400]] + [open(p, "rb").read() for p in bins[:60]]
eicar = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + b"EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
open(os.path.join(work, "eicar.ndb"), "w").write("Bench.Eicar:0:*:%s\n" % eicar.hex())
def cabinet(path, contents):
    names = []
    for j, data in enumerate(contents):
        name = "m%03d.bin" % j; names.append(name)
        open(os.path.join(src, name), "wb").write(data)
    subprocess.run(["gcab", "-c", "-z", "-n", path] + names, cwd=src, check=True, stdout=subprocess.DEVNULL)
    for name in names: os.remove(os.path.join(src, name))
mixed = os.path.join(work, "mixed"); os.makedirs(mixed)
for i in range(120):
    contents = [r.choice(members) for _ in range(12)]
    if i % 60 == 17:
        contents[5] = eicar
    cabinet(os.path.join(mixed, "c%03d.cab" % i), contents)
small = os.path.join(work, "small"); os.makedirs(small)
pool = b"".join(open(p, "rb").read() for p in texts)
for i in range(20):
    contents = []
    for j in range(250):
        at = (i * 250 + j) * 1024 % (len(pool) - 1024)
        contents.append((b"%d.%d\n" % (i, j) + pool[at:at + 1024])[:1024])
    cabinet(os.path.join(small, "s%03d.cab" % i), contents)
for sample, folder, names in (("mixed", mixed, ["c%03d.cab" % i for i in range(20, 30)]),
                              ("small", small, ["s000.cab", "s001.cab"])):
    os.makedirs(os.path.join(work, "sample-" + sample))
    for name in names:
        shutil.copy(os.path.join(folder, name), os.path.join(work, "sample-" + sample))
PY

. bench/common/wine_bench.sh cabinets
trap 'bench_end; status=$?; rm -rf "$work"; exit $status' EXIT
bench_server_start
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
mkdir -p "$work/tmp" "$work/empty" "$work/out"
rounds=${BENCH_ROUNDS:-3}
clam=(clamscan --no-summary --allmatch --disable-cache -d "$work/eicar.ndb" -r)

. bench/archives/scan_both.sh
status=0
for corpus in mixed small; do
  case $corpus in
    mixed) title="120 cabinets of 12 text and program files" ;;
    small) title="small members (20 cabinets of 250 one-kilobyte members)" ;;
  esac
  scan_corpus "$work/$corpus" "$title"
  listed=$(cabextract -l "$work/$corpus"/*.cab | grep -c '| m[0-9]*\.bin$' || true)
  if [ "$listed" != "$(field members "$work/ours.txt")" ]; then
    echo "  MEMBER COUNTS DIFFER: cabextract -l lists $listed"
    status=1
  fi
done

per_member_counts mixed:"mixed cabinets" small:"small-member cabinets"

# The decompression figure: the same cabinets decompressed into nothing on both sides.
echo "decompression alone (no member written or scanned; not the scan figures above):"
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
for corpus in mixed small; do
  ours=$(for _ in $(seq "$rounds"); do
    "$TUVORA_WINE" build/win/bin/zarn_cab_decode_bench.exe "$(winpath "$root/build/win/bin")" "$(winpath "$work/$corpus")" |
      tr -d '\r'
  done | sort -t= -k6 -g | awk 'NR == 1')
  members=$(sed -n 's/.* members=\([0-9]*\).*/\1/p' <<<"$ours")
  member_mb=$(sed -n 's/.* member_mb=\([0-9.]*\).*/\1/p' <<<"$ours")
  ours_s=$(sed -n 's/.* scan_s=\([0-9.]*\).*/\1/p' <<<"$ours")
  failed=$(sed -n 's/.* failed=\([0-9]*\).*/\1/p' <<<"$ours")
  cx_s=$(for _ in $(seq "$rounds"); do seconds cabextract -q -t "$work/$corpus"/*.cab; done | sort -g | awk 'NR == 1')
  printf '  %-6s %5d members %6.1f MB: Zarn (unmscab.api) %7.0f members/s %6.1f MB/s, cabextract -t %7.0f members/s %6.1f MB/s, ratio %.2f\n' \
    "$corpus" "$members" "$member_mb" "$(echo "$members / $ours_s" | bc -l)" "$(echo "$member_mb / $ours_s" | bc -l)" \
    "$(echo "$members / $cx_s" | bc -l)" "$(echo "$member_mb / $cx_s" | bc -l)" "$(echo "$cx_s / $ours_s" | bc -l)"
  [ "$failed" = 0 ] || { echo "  $failed cabinets failed to decompress"; status=1; }
done
exit $status
