# Shell helpers shared by the agent benchmark scripts (sourced, not run).

# wait_shown READY_FILE PID: waits until the fixture's picture window (process
# PID) has been painted and has touched READY_FILE; fails otherwise.
wait_shown() {
  local ready="$1" pid="$2"
  for _ in $(seq 1 200); do
    [ -e "$ready" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the desktop picture window did not start"
    sleep 0.05
  done
  [ -e "$ready" ] || fail "the desktop picture window was not painted"
}

# timed_run NAME RUN COMMAND...: runs COMMAND once under /usr/bin/time, its
# standard output in $work/result.json; fails unless it exits with 0. Sets
# run_ms (wall time) and run_rss_kib (maximum resident set size).
timed_run() {
  local name="$1" i="$2" start end rc
  shift 2
  rm -f "$work/out.png"
  start=$(date +%s%N)
  set +e
  /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >"$work/result.json" 2>"$work/stderr.txt"
  rc=$?
  set -e
  end=$(date +%s%N)
  if [ "$rc" -ne 0 ]; then
    cat "$work/stderr.txt" >&2
    fail "$name run $i exited with $rc"
  fi
  run_ms=$(((end - start) / 1000000))
  run_rss_kib="$(tail -n 1 "$work/time.txt")"
}
