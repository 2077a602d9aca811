#!/usr/bin/env bash
# Cabinet benchmark against cabextract, in the same run on the same cabinets, each side one
# process over all of them: members/s and member MB/s scanning a folder of MSZIP cabinets
# (made here by gcab) through Zarnkit4.dll under Wine (every member written to a temporary
# file, scanned and deleted), against one cabextract extracting every cabinet into a folder
# that is then removed (the same bytes written and deleted), and against one `cabextract -t`
# (decompression and checksums alone, nothing written). The engine's walk with every member
# declined is timed too, and both sides' member counts are checked against each other.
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
field() { sed -n "s/.*[ ]$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
members=$(field members "$ours")
member_mb=$(field member_mb "$ours")
ours_s=$(field scan_s "$ours")
walk_s=$(field scan_s "$walk")
walk_offered=$(field offered "$walk")

# What cabextract lists: the same members?
peer_members=$(cabextract -l "$work"/corpus/*.cab | grep -c '| m[0-9]*\.bin$' || true)
[ "$peer_members" -eq "$members" ] && [ "$walk_offered" -eq "$members" ] || {
  echo "member counts differ: Zarn scanned $members (offered $walk_offered when declining), cabextract lists $peer_members" >&2
  exit 1
}

seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
extract_all() { cabextract -q -d "$work/out" "$work"/corpus/*.cab >/dev/null && rm -rf "$work/out"; }
test_all() { cabextract -q -t "$work"/corpus/*.cab >/dev/null; }
cx_extract=$(seconds extract_all)
cx_test=$(seconds test_all)
rate() { echo "$1 / $2" | bc -l; }
printf 'cabinets, %d members, %.1f MB, each side one process:\n' "$members" "$member_mb"
printf '  Zarn scan (write, scan, delete)      %7.0f members/s %6.1f MB/s\n' "$(rate "$members" "$ours_s")" \
  "$(rate "$member_mb" "$ours_s")"
printf '  cabextract -d, then rm (write, del.) %7.0f members/s %6.1f MB/s   Zarn/cabextract %.2f\n' \
  "$(rate "$members" "$cx_extract")" "$(rate "$member_mb" "$cx_extract")" "$(rate "$cx_extract" "$ours_s")"
printf '  cabextract -t (decompression alone)  %7.0f members/s %6.1f MB/s   Zarn/cabextract %.2f\n' \
  "$(rate "$members" "$cx_test")" "$(rate "$member_mb" "$cx_test")" "$(rate "$cx_test" "$ours_s")"
printf '  Zarn walk, every member declined     %7.0f members/s (%d offered)\n' "$(rate "$walk_offered" "$walk_s")" \
  "$walk_offered"
