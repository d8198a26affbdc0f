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
