# Sourced by the benchmark scripts that run Zarnkit4.dll under Wine against a Linux peer
# (bench/engine, bench/archives, bench/cabinets, bench/mail/scan_run.sh), from the checkout's root:
#   . bench/common/wine_bench.sh NAME
# Each bench runs in a Wine prefix of its own, build/win/bench-NAME-prefix, whose wineserver it
# starts and ends itself: bench_end (called from the script's EXIT trap) ends the prefix with
# `wineserver -k`, waits for it and checks that no process of it is left.
#
# Counts per member (item, file), each from a run on a sample and one on an empty folder (the
# difference is the sample's):
#   - server requests of our side: a wineserver started with -d1 traces every request and its
#     reply to its standard error; the replies of each run are counted by request name;
#   - system calls: `strace -f -c` over the process and every process it starts (ours: the
#     program under Wine, not its wineserver, whose work is its requests; the peer: clamscan).

bench_root=$(pwd)
. tools/wine-env.sh "$bench_root/build/win/bench-$1-prefix"
bench_server_pid=
bench_server_log=/dev/null

# The prefix, made once.
tuvora_ensure_prefix null

# Processes of this prefix (Wine's own programs, with its WINEPREFIX), one "PID COMMAND LINE" a line.
bench_prefix_processes() {
  local dir pid exe
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    exe=$(readlink "$dir/exe" 2>/dev/null) || continue
    case "$exe" in */wine*) ;; *) continue ;; esac
    tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "$pid $(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null)"
  done
}

# Ends the prefix's wineserver and every program of the prefix, then checks that none is left.
bench_server_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "$bench_server_pid" ]; then
    wait "$bench_server_pid" 2>/dev/null || true
    bench_server_pid=
  fi
  local left tries=0
  while left=$(bench_prefix_processes) && [ -n "$left" ] && [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ -n "$left" ]; then
    echo "processes of $WINEPREFIX still running:" >&2
    echo "$left" >&2
    return 1
  fi
}

# Starts the prefix's wineserver (persistent, so that each program starts fast); with "trace",
# every request is written to $bench_server_log (bench_server_start trace LOG). The prefix's
# background services are started here with no pipe: started by a measured program they would
# inherit its output pipe and hold it open.
bench_server_start() {
  bench_server_stop
  local debug=()
  if [ "${1:-}" = trace ]; then
    bench_server_log=$2
    debug=(-d1)
  else
    bench_server_log=/dev/null
  fi
  wineserver -f -p "${debug[@]}" >/dev/null 2>"$bench_server_log" </dev/null &
  bench_server_pid=$!
  local tries=0
  until [ -S "$(readlink "/proc/$bench_server_pid/cwd" 2>/dev/null)/socket" ]; do
    kill -0 "$bench_server_pid" 2>/dev/null || { echo "wineserver of $WINEPREFIX did not start" >&2; return 1; }
    [ $tries -lt 100 ] || { echo "wineserver of $WINEPREFIX did not open its socket" >&2; return 1; }
    sleep 0.1
    tries=$((tries + 1))
  done
  "$TUVORA_WINE" wineboot </dev/null >/dev/null 2>&1 || true
}

# Processor seconds (user + system) the prefix's wineserver has used so far.
bench_server_cpu() {
  awk -v tick="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print ($12 + $13) / tick }' "/proc/$bench_server_pid/stat"
}

# The number of lines the server's trace holds so far: a mark between two runs.
bench_trace_mark() { wc -l <"$bench_server_log"; }

# Server requests per unit between three marks: the run from MARK0 to MARK1 on an empty
# folder, the one from MARK1 to MARK2 on a sample of UNITS units. A request is the program's
# when the thread that made it started in the run, else it is one of the prefix's services'
# (the device requests of winedevice.exe that the program's device calls cause, for one).
# Prints the requests per unit, the program's and the services' part, and the six most
# frequent requests per unit.
#   bench_trace_requests MARK0 MARK1 MARK2 UNITS
bench_trace_requests() {
  awk -v m0="$1" -v m1="$2" -v m2="$3" -v units="$4" '
    NR > m0 && NR <= m2 && match($0, /^[0-9a-f]+: [a-z0-9_]+\(\) = /) {
      split($2, name, "(")
      if (name[1] == "init_first_thread" || name[1] == "init_thread") started[$1] = 1
      sign = NR <= m1 ? -1 : 1
      count[name[1]] += sign; all += sign
      if ($1 in started) program += sign; else services += sign
    }
    END {
      printf "%.1f (program %.1f, services %.1f; most frequent:", all / units, program / units, services / units
      n = 0
      for (k in count) keys[++n] = k
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (count[keys[j]] > count[keys[i]]) { t = keys[i]; keys[i] = keys[j]; keys[j] = t }
      for (i = 1; i <= n && i <= 6; i++) printf "%s %s %.1f", (i > 1 ? "," : ""), keys[i], count[keys[i]] / units
      printf ")\n"
    }' "$bench_server_log"
}

# System calls of one command and every process it starts (strace -f -c); its output is dropped.
bench_syscalls() {
  local summary
  summary=$(mktemp)
  strace -f -c -o "$summary" "$@" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $4 }' "$summary"
  rm -f "$summary"
}

# System calls per unit: a command run on an empty folder, then on a sample of UNITS units;
# FOLDER in the command stands for the folder (or file) scanned.
#   bench_syscalls_per_unit EMPTY SAMPLE UNITS COMMAND... (with the word FOLDER in it)
bench_syscalls_per_unit() {
  local empty=$1 sample=$2 units=$3
  shift 3
  command -v strace >/dev/null || { echo "n/a (no strace)"; return; }
  local a b
  a=$(bench_syscalls "${@/#FOLDER/$empty}")
  b=$(bench_syscalls "${@/#FOLDER/$sample}")
  awk -v a="$a" -v b="$b" -v u="$units" 'BEGIN { printf "%.0f\n", (b - a) / u }'
}

# Seconds of wall time and processor time (user + system, with children) of one command,
# "WALL CPU"; its output goes to the file named first.
bench_time() {
  local out=$1
  shift
  local TIMEFORMAT='%R %U %S'
  { time "$@" >"$out" 2>&1 || true; } 2>&1 | awk '{ print $1, $2 + $3 }'
}

# For the EXIT trap: ends the prefix, prints the load, and keeps the script's own status
# (a prefix left running fails the run).
bench_end() {
  local status=$?
  bench_server_stop || status=1
  echo "load after: $(uptime)"
  return $status
}
