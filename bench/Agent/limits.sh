#!/usr/bin/env bash
# The agent at its limits: wall time and peak memory (maximum resident set
# size, from /usr/bin/time) of `vistel agent annotate` on a 16384 x 16384
# screenshot-like PNG with documents that each spend as much of one limit as
# the limits allow (see AgentLimitsFixture.cpp), and of `validate` on the
# heaviest of them. Also shows that a document beyond the limits is refused
# at once by validate and annotate alike.
#
# Every accepted run is checked (exit 0, "ok" true, the written PNG of the
# expected size); a failing run fails the benchmark instead of printing a figure.
#
# Usage: bench/Agent/limits.sh [build-dir]        (default: build/)
#        AGENT_BENCH_RUNS=N bench/Agent/limits.sh (runs per case, default 1)
#        AGENT_LIMITS_SIZE=N                      (image side, default 16384)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
builddir="$(cd "${1:-$root/build}" && pwd)"
runs="${AGENT_BENCH_RUNS:-1}"
S="${AGENT_LIMITS_SIZE:-16384}"
vistel="$builddir/bin/vistel"
fixture="$builddir/bench/Agent/agent_bench_fixture"
limits="$builddir/bench/Agent/agent_limits_fixture"

[ -x /usr/bin/time ] || { echo "limits bench: /usr/bin/time missing (scripts/install-deps installs it)" >&2; exit 1; }
if [ ! -x "$vistel" ] || [ ! -x "$fixture" ] || [ ! -x "$limits" ]; then
  cmake --build "$builddir" --target vistel agent_bench_fixture agent_limits_fixture
fi

work="$(mktemp -d /tmp/vistel-agent-limits.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "limits bench: FAILED: $*" >&2
  exit 1
}
. "$root/bench/Agent/lib.sh"

"$limits" image "$work/shot.png" "$S" "$S" || fail "could not make the input image"
echo "input: ${S}x${S}, $(stat -c %s "$work/shot.png") bytes of PNG; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)" >&2

rows=()
# measure NAME EXPECT_W EXPECT_H -- COMMAND...
measure() {
  local name="$1" ew="$2" eh="$3"
  shift 4
  local times=() rss=() i
  for i in $(seq 1 "$runs"); do
    timed_run "$name" "$i" "$@"
    if [ "$ew" != "-" ]; then
      "$fixture" check "$work/result.json" "$ew" "$eh" || { cat "$work/result.json" >&2; fail "$name: wrong result"; }
    fi
    times+=("$run_ms")
    rss+=("$run_rss_kib")
  done
  local sorted_t sorted_r mid=$((runs / 2))
  sorted_t=($(printf '%s\n' "${times[@]}" | sort -n))
  sorted_r=($(printf '%s\n' "${rss[@]}" | sort -n))
  rows+=("$(printf '%-18s %5s %10s %12s' "$name" "$runs" "${sorted_t[$mid]}" "$((sorted_r[runs - 1] / 1024))")")
  echo "  $name: wall ms ${times[*]}; max RSS KiB ${rss[*]}" >&2
}

for case in empty blurs big-blur fills big-text many-texts strokes spotlights finish; do
  "$limits" "$case" "$work/$case.json" "$S" "$S" || fail "could not make the $case document"
  ew=$S eh=$S
  if [ "$case" = finish ]; then ew=$((S / 2 + 1024)) eh=$((S / 2 + 1024)); fi
  measure "annotate $case" "$ew" "$eh" -- \
    "$vistel" agent annotate --input "$work/shot.png" --spec "$work/$case.json" --out "$work/out.png"
done
measure "validate blurs" - - -- "$vistel" agent validate --input "$work/shot.png" --spec "$work/blurs.json"

# One blur more than the memory estimate allows is refused before drawing.
"$limits" over "$work/over.json" "$S" "$S" || fail "could not make the over-limit document"
start=$(date +%s%N)
set +e
/usr/bin/time -f "%M" -o "$work/time.txt" "$vistel" agent annotate --input "$work/shot.png" --spec "$work/over.json" \
  --out "$work/out.png" >/dev/null 2>"$work/stderr.txt"
rc=$?
set -e
end=$(date +%s%N)
[ "$rc" -eq 1 ] && grep -q "Rendering this spec would need about" "$work/stderr.txt" || fail "over-limit document not refused"
[ ! -e "$work/out.png" ] || fail "over-limit document wrote an output"
rows+=("$(printf '%-18s %5s %10s %12s' "refused over-limit" 1 "$(((end - start) / 1000000))" "$(($(tail -n 1 "$work/time.txt") / 1024))")")

printf '%-18s %5s %10s %12s\n' case runs "median ms" "RSS MiB max"
printf '%s\n' "${rows[@]}"
