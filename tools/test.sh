#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   the Windows build under Wine (headless), then the native platform-free
#   build with ASan/UBSan and the fuzz-corpus replays.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
tools/deps.sh

jobs=$(nproc)
cmake --preset win >/dev/null
cmake --build --preset win -j "$jobs"
cmake --build --preset win --target dist >/dev/null
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"

# One wineserver for the whole run keeps each test process start short.
. tools/wine-env.sh "$root/build/win/test-prefix"
tuvora_ensure_prefix null
wineserver -p >/dev/null 2>&1 </dev/null || true  # already running: reuse it
trap 'wineserver -k 2>/dev/null || true' EXIT
# Start the prefix's background services now, with no terminal or pipe: started
# by the first test they would inherit ctest's output pipe and hold it open.
"$TUVORA_WINE" wineboot >/dev/null 2>&1 </dev/null || true

status=0
win_log=$(mktemp)
native_log=$(mktemp)
# Every GoogleTest program writes its report into a folder of its run (a
# program run twice writes a second file), for the count of test cases; the
# Windows ones see that folder through Wine's drive Z:.
win_reports=$(mktemp -d)
native_reports=$(mktemp -d)
GTEST_OUTPUT="xml:Z:${win_reports}/" ctest --preset win 2>&1 | tee "$win_log" || status=1
GTEST_OUTPUT="xml:${native_reports}/" ctest --preset native 2>&1 | tee "$native_log" || status=1

# One closing line for both runs.
count() { sed -n "s/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p" "$1" | tail -n1; }
read -r win_failed win_total <<<"$(count "$win_log")"
read -r native_failed native_total <<<"$(count "$native_log")"
failed=$(( ${win_failed:-1} + ${native_failed:-1} ))
total=$(( ${win_total:-0} + ${native_total:-0} ))
rm -f "$win_log" "$native_log"
# Test cases: the sums of the reports' tests and failures (errors are
# failures too; disabled cases are not run and not counted).
read -r cases case_failures <<<"$(cat "$win_reports"/*.xml "$native_reports"/*.xml 2>/dev/null |
  sed -n 's/.*<testsuites \(.*\)>.*/\1/p' |
  awk '{ t = f = 0
         for (i = 1; i <= NF; i++) {
           split($i, kv, "=")
           gsub(/"/, "", kv[2])
           if (kv[1] == "tests") t = kv[2]
           if (kv[1] == "disabled") d = kv[2]
           if (kv[1] == "failures" || kv[1] == "errors") f += kv[2]
         }
         tests += t - d; failures += f; d = 0 }
       END { print tests + 0, failures + 0 }')"
rm -rf "$win_reports" "$native_reports"
echo
echo "test cases (GoogleTest, summed over the programs): $(( cases - case_failures )) passed, $case_failures failed"
echo "test programs:"
echo "$(( total - failed )) passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
