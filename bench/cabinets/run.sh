#!/usr/bin/env bash
# Cabinet benchmark against cabextract, in the same run on the same cabinets: members/s and
# member MB/s scanning a folder of MSZIP cabinets (made here by gcab) through Zarnkit4.dll
# under Wine (every member written, scanned and deleted; then with every member declined, the
# walk alone), and cabextract extracting the same cabinets to a folder.
# Needs the Windows build (build/win); installs gcab and cabextract when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
for tool in gcab cabextract; do
  command -v "$tool" >/dev/null || apt-get install -y -qq --no-install-recommends "$tool" >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build --preset win --target zarn_archive_scan_bench Zarnkit4 kernel40 asc4 pl unmscab zarn_default_base >/dev/null

# 120 cabinets of 12 members each: text and program files of this machine.
python3 - "$work" <<'PY'
import glob, os, random, subprocess, sys
work = sys.argv[1]
corpus = os.path.join(work, "corpus"); os.makedirs(corpus)
src = os.path.join(work, "src"); os.makedirs(src)
r = random.Random(23)
texts = sorted(p for p in glob.glob("/usr/share/doc/*/copyright") if os.path.getsize(p) < 200000)
bins = sorted(p for p in glob.glob("/usr/bin/*") if os.path.isfile(p) and 20000 < os.path.getsize(p) < 400000)
members = [open(p, "rb").read() for p in texts[:400]] + [open(p, "rb").read() for p in bins[:60]]
for i in range(120):
    names = []
    for j in range(12):
        name = "m%02d.bin" % j; names.append(name)
        open(os.path.join(src, name), "wb").write(r.choice(members))
    subprocess.run(["gcab", "-c", "-z", "-n", os.path.join(corpus, "c%03d.cab" % i)] + names, cwd=src, check=True,
                   stdout=subprocess.DEVNULL)
PY

. tools/wine-env.sh "$root/build/win/test-prefix"
tuvora_ensure_prefix null
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
mkdir -p "$work/tmp" "$work/out"
echo "corpus: $(ls "$work/corpus" | wc -l) cabinets, $(du -sm "$work/corpus" | cut -f1) MB"
bench() {
  "$TUVORA_WINE" build/win/bin/zarn_archive_scan_bench.exe "$(winpath "$root/build/win/bin")" \
    "$(winpath "$root/build/win/bin/default-base/zarn.set")" "$(winpath "$work/corpus")" "$(winpath "$work/tmp")" "$@" |
    tr -d '\r'
}
ours=$(bench)
walk=$(bench decline)
echo "Zarn: $ours"
echo "Zarn, every member declined: $walk"
members=$(sed -n 's/.*members=\([0-9]*\).*/\1/p' <<<"$ours")
member_mb=$(sed -n 's/.*member_mb=\([0-9.]*\).*/\1/p' <<<"$ours")
ours_mps=$(sed -n 's/.*members_per_s=\([0-9.]*\).*/\1/p' <<<"$ours")
ours_mbs=$(sed -n 's/.*mb_per_s=\([0-9.]*\).*/\1/p' <<<"$ours")
walk_s=$(sed -n 's/.*scan_s=\([0-9.]*\).*/\1/p' <<<"$walk")

t0=$(date +%s.%N)
for cab in "$work"/corpus/*.cab; do cabextract -q -d "$work/out" "$cab" >/dev/null; rm -rf "$work/out"/*; done
t1=$(date +%s.%N)
cx=$(echo "$t1 - $t0" | bc -l)
cx_mps=$(echo "$members / $cx" | bc -l)
printf 'cabinets, %d members, %.1f MB: Zarn %.0f members/s %.1f MB/s (scanned), cabextract %.0f members/s %.1f MB/s (extracted), ratio %.2f; Zarn walk alone %.0f members/s\n' \
  "$members" "$member_mb" "$ours_mps" "$ours_mbs" "$cx_mps" "$(echo "$member_mb / $cx" | bc -l)" \
  "$(echo "$ours_mps / $cx_mps" | bc -l)" "$(echo "$members / $walk_s" | bc -l)"
