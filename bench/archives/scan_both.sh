# Sourced by bench/archives/run.sh and bench/cabinets/run.sh after bench/common/wine_bench.sh:
# one corpus of archives scanned by both sides, and the per-member counts on samples.
# Expects: $root, $work (with empty/ and tmp/ folders), $rounds, the clamscan command line in
# the array clam (ending in -r), winpath; sets status=1 when the two sides' counts differ.

ours_once() {  # folder: one run, its figures in ours.txt; prints "SCAN_S SERVER_CPU_S"
  local before after
  before=$(bench_server_cpu)
  "$TUVORA_WINE" build/win/bin/zarn_archive_scan_bench.exe "$(winpath "$root/build/win/bin")" \
    "$(winpath "$root/build/win/bin/default-base/zarn.set")" "$(winpath "$1")" "$(winpath "$work/tmp")" |
    tr -d '\r' >"$work/ours.txt"
  after=$(bench_server_cpu)
  echo "$(sed -n 's/.* scan_s=\([0-9.]*\).*/\1/p' "$work/ours.txt") $(echo "$after - $before" | bc -l)"
}
field() { sed -n "s/.*[ ]$1=\([0-9.]*\).*/\1/p" "$2"; }
# The top-level archives of a list of found objects (ours name members ARCHIVE/MEMBER).
top_found() { sed 's/\\/\//g; s/.*\/\([^/]*\.\(zip\|arj\|cab\)\).*/\1/' | sort -u; }

# Scans FOLDER with both sides and prints the rates, times and counts under TITLE.
scan_corpus() {  # folder title
  local folder=$1 title=$2 empty_server best_line clam_empty clam_full
  # Ours: the fastest of the runs, and the wineserver's processor time less that of a run on
  # an empty folder.
  empty_server=$(ours_once "$work/empty" | awk '{ print $2 }')
  best_line=$(for k in $(seq "$rounds"); do echo "$(ours_once "$folder") $k"; cp "$work/ours.txt" "$work/ours-$k.txt"; done |
    sort -g | awk 'NR == 1')
  local ours_s server_cpu run
  read -r ours_s server_cpu run <<<"$best_line"
  server_cpu=$(echo "$server_cpu - $empty_server" | bc -l)
  run="$work/ours-$run.txt"
  local members containers member_mb ours_cpu ours_found
  members=$(field members "$run"); containers=$(field containers "$run"); member_mb=$(field member_mb "$run")
  ours_cpu=$(field cpu_s "$run")
  ours_found=$(sed -n 's/^found=//p' "$run" | top_found)
  rm -f "$work"/ours-*.txt
  # clamscan: wall and processor time, the fastest run, less the fastest on an empty folder.
  clam_empty=$(for _ in $(seq "$rounds"); do bench_time "$work/clam.txt" "${clam[@]}" "$work/empty"; done | sort -g | awk 'NR == 1')
  clam_full=$(for _ in $(seq "$rounds"); do bench_time "$work/clam.txt" "${clam[@]}" "$folder"; done | sort -g | awk 'NR == 1')
  local clam_s clam_cpu clam_found
  clam_s=$(echo "${clam_full% *} - ${clam_empty% *}" | bc -l)
  clam_cpu=$(echo "${clam_full#* } - ${clam_empty#* }" | bc -l)
  clam_found=$(sed -n 's/: Bench\.[A-Za-z0-9.]* FOUND$//p' "$work/clam.txt" | top_found)
  # What clamscan went through: the members it scanned, the archives it opened.
  "${clam[@]}" --debug "$folder" >"$work/debug.txt" 2>&1 || true
  local clam_members clam_archives
  clam_members=$(grep -c 'in cli_magic_scan_desc_type' "$work/debug.txt" || true)
  clam_archives=$(grep -c 'Recognized \(ZIP\|ARJ\|MS CAB\) file' "$work/debug.txt" || true)

  printf '%s: %d archives, %d members, %.1f MB of members:\n' "$title" "$containers" "$members" "$member_mb"
  printf '  Zarn      %7.0f members/s %6.1f MB/s   wall %6.2f s   processor %6.2f s (program %.2f + wineserver %.2f)\n' \
    "$(echo "$members / $ours_s" | bc -l)" "$(echo "$member_mb / $ours_s" | bc -l)" "$ours_s" \
    "$(echo "$ours_cpu + $server_cpu" | bc -l)" "$ours_cpu" "$server_cpu"
  printf '  clamscan  %7.0f members/s %6.1f MB/s   wall %6.2f s   processor %6.2f s\n' \
    "$(echo "$members / $clam_s" | bc -l)" "$(echo "$member_mb / $clam_s" | bc -l)" "$clam_s" "$clam_cpu"
  printf '  ratio (Zarn/clamscan): %.2f by wall time, %.2f by processor time\n' "$(echo "$clam_s / $ours_s" | bc -l)" \
    "$(echo "$clam_cpu / ($ours_cpu + $server_cpu)" | bc -l)"
  echo "  counted: Zarn $containers archives, $members members, found in: $(echo $ours_found);" \
    "clamscan $clam_archives archives, $clam_members members, found in: $(echo $clam_found)"
  if [ "$containers" != "$clam_archives" ] || [ "$members" != "$clam_members" ] || [ "$ours_found" != "$clam_found" ]; then
    echo "  COUNTS DIFFER"
    status=1
  fi
}

# Per member, on the sample folders $work/sample-NAME: our wineserver requests (a traced
# server) and system calls, and clamscan's system calls.
#   per_member_counts NAME:TITLE...
per_member_counts() {
  local pair sample m0 m1 m2
  declare -A members calls_ours calls_clam requests titles
  for pair in "$@"; do
    sample=${pair%%:*}
    titles[$sample]=${pair#*:}
    ours_once "$work/sample-$sample" >/dev/null
    members[$sample]=$(field members "$work/ours.txt")
    calls_ours[$sample]=$(bench_syscalls_per_unit "$(winpath "$work/empty")" "$(winpath "$work/sample-$sample")" \
      "${members[$sample]}" "$TUVORA_WINE" build/win/bin/zarn_archive_scan_bench.exe "$(winpath "$root/build/win/bin")" \
      "$(winpath "$root/build/win/bin/default-base/zarn.set")" FOLDER "$(winpath "$work/tmp")")
    calls_clam[$sample]=$(bench_syscalls_per_unit "$work/empty" "$work/sample-$sample" "${members[$sample]}" \
      "${clam[@]}" FOLDER)
  done
  bench_server_start trace "$work/server.log"
  for pair in "$@"; do
    sample=${pair%%:*}
    m0=$(bench_trace_mark); ours_once "$work/empty" >/dev/null
    m1=$(bench_trace_mark); ours_once "$work/sample-$sample" >/dev/null
    m2=$(bench_trace_mark)
    requests[$sample]=$(bench_trace_requests "$m0" "$m1" "$m2" "${members[$sample]}")
  done
  bench_server_start
  echo "per member (Zarn: wineserver requests, the most frequent in brackets, and system calls of the program;"
  echo "            clamscan: system calls):"
  for pair in "$@"; do
    sample=${pair%%:*}
    printf '  %-21s (%4d members): Zarn %s, %s system calls; clamscan %s system calls\n' "${titles[$sample]}" \
      "${members[$sample]}" "${requests[$sample]}" "${calls_ours[$sample]}" "${calls_clam[$sample]}"
  done
}
