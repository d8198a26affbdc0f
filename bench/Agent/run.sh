#!/usr/bin/env bash
# Benchmarks of the agent command line: wall time (median of several runs)
# and peak memory (maximum resident set size, from /usr/bin/time) of
#
#   annotate-plain   vistel agent annotate on a 6016x3384 screenshot-like PNG
#                    with 50 mixed annotations (five blurs of radius 48)
#   annotate-finish  the same with a crop and an ocean-blue beautify
#                    (padding 512, shadow)
#   capture-screen   vistel agent capture --target screen of a 3840x2160
#                    display showing a screenshot-like picture, encoded as PNG
#
# The capture runs against a private Xvfb (one 3840x2160x24 screen) that
# scripts/xvfb starts and stops around this script; no other display is ever
# touched.
#
# Every run's exit code and result document are checked ("ok" true, image
# sizes as expected, the written PNG really of that size): a broken agent
# makes the benchmark fail rather than print figures.
#
# Usage: bench/Agent/run.sh [build-dir]      (default: build/)
#        AGENT_BENCH_RUNS=N bench/Agent/run.sh   (runs per case, default 5)
# The table goes to standard output, the runs and the machine load to
# standard error. Its last line tells how long this machine takes to write
# freshly allocated memory: where that is slow, each full image the agent
# allocates costs about that much time per 256 MiB.
# Builds vistel and agent_bench_fixture in the build folder when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ "${VISTEL_PRIVATE_XVFB:-}" != 1 ] || [ "${VISTEL_XVFB_SCREEN:-}" != 3840x2160x24 ]; then
  exec env VISTEL_XVFB_SCREEN=3840x2160x24 "$root/scripts/xvfb" "$0" "$@"
fi
. "$root/bench/Agent/lib.sh"
builddir="$(cd "${1:-$root/build}" && pwd)"
runs="${AGENT_BENCH_RUNS:-5}"
vistel="$builddir/bin/vistel"
fixture="$builddir/bench/Agent/agent_bench_fixture"

[ -x /usr/bin/time ] || { echo "agent bench: /usr/bin/time missing (scripts/install-deps installs it)" >&2; exit 1; }
if [ ! -x "$vistel" ] || [ ! -x "$fixture" ]; then
  cmake --build "$builddir" --target vistel agent_bench_fixture
fi

work="$(mktemp -d /tmp/vistel-agent-bench.XXXXXX)"
show_pid=""
cleanup() {
  if [ -n "$show_pid" ]; then kill "$show_pid" 2>/dev/null || true; wait "$show_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "agent bench: FAILED: $*" >&2
  exit 1
}

# --- fixtures --------------------------------------------------------------
W=6016 H=3384
"$fixture" image "$work/screenshot.png" $W $H || fail "could not make the input image"
"$fixture" spec "$work/plain.json" $W $H || fail "could not make the spec"
"$fixture" spec "$work/finish.json" $W $H finish || fail "could not make the finish spec"
# The finish spec crops 400 px off each side and frames with padding 512.
FW=$((W - 800 + 2 * 512)) FH=$((H - 600 + 2 * 512))

# --- measuring -------------------------------------------------------------
# measure NAME EXPECT_W EXPECT_H EXPECT_ANNOTATIONS|- -- COMMAND...
# Runs COMMAND $runs times; records wall ms and max RSS KiB per run.
rows=()
measure() {
  local name="$1" ew="$2" eh="$3" ea="$4"
  shift 5
  local times=() rss=() i
  for i in $(seq 1 "$runs"); do
    timed_run "$name" "$i" "$@"
    if [ "$ea" = "-" ]; then
      "$fixture" check "$work/result.json" "$ew" "$eh" || { cat "$work/result.json" >&2; fail "$name run $i: wrong result"; }
    else
      "$fixture" check "$work/result.json" "$ew" "$eh" "$ea" || { cat "$work/result.json" >&2; fail "$name run $i: wrong result"; }
    fi
    times+=("$run_ms")
    rss+=("$run_rss_kib")
  done
  local sorted_t sorted_r
  sorted_t=($(printf '%s\n' "${times[@]}" | sort -n))
  sorted_r=($(printf '%s\n' "${rss[@]}" | sort -n))
  local mid=$((runs / 2))
  rows+=("$(printf '%-16s %5s %10s %10s %10s %12s %12s' "$name" "$runs" "${sorted_t[$mid]}" "${sorted_t[0]}" \
    "${sorted_t[$((runs - 1))]}" "$((sorted_r[mid] / 1024))" "$((sorted_r[runs - 1] / 1024))")")
  echo "  $name: wall ms ${times[*]}; max RSS KiB ${rss[*]}" >&2
}

echo "agent bench: $runs runs per case, build $builddir" >&2
echo "load before: $(uptime)" >&2

measure annotate-plain $W $H 50 -- \
  "$vistel" agent annotate --input "$work/screenshot.png" --spec "$work/plain.json" --out "$work/out.png"
measure annotate-finish $FW $FH 50 -- \
  "$vistel" agent annotate --input "$work/screenshot.png" --spec "$work/finish.json" --out "$work/out.png"

# --- the capture, on the private X server ------------------------------------
SW=3840 SH=2160
display="$DISPLAY"

"$fixture" image "$work/desktop.png" $SW $SH || fail "could not make the desktop image"
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" "$fixture" show "$work/desktop.png" "$work/shown" &
show_pid=$!
wait_shown "$work/shown" "$show_pid"

measure capture-screen $SW $SH - -- \
  env -u WAYLAND_DISPLAY DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime" "$vistel" agent capture --target screen --out "$work/out.png"

echo "load after: $(uptime)" >&2
read -r first again _ < <("$fixture" touch)

printf '%-16s %5s %10s %10s %10s %12s %12s\n' case runs "median ms" "min ms" "max ms" "RSS MiB med" "RSS MiB max"
printf '%s\n' "${rows[@]}"
# Much of the time above can be the machine mapping fresh pages, not the work.
echo "fresh memory: first write of 256 MiB ${first} ms, second write ${again} ms"
