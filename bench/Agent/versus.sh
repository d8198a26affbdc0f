#!/usr/bin/env bash
# The agent side by side with the usual command-line tools, in one run, runs
# interleaved so that a change in the machine's load hits both sides alike:
#
#   capture-text    vistel agent capture --target screen --out x.png  versus
#   capture-photo   scrot -o x.png, on a 3840x2160 private Xvfb showing a
#                   desktop of windows and text, then a photo desktop
#                   (goal: the agent at most 0.8x scrot's median wall time)
#   annotate        vistel agent annotate of a 6016x3384 screenshot with 50
#                   annotations (five blurs of radius 48)  versus  ImageMagick's
#                   convert drawing the same annotations on the same PNG
#                   (goal: the agent at most 0.25x convert's median wall time)
#
# Every output is checked (agent result documents, PNG sizes). The table goes
# to standard output; the runs, the core count and the load to standard error.
#
# Usage: bench/Agent/versus.sh [build-dir]          (default: build/)
#        VERSUS_RUNS=N bench/Agent/versus.sh        (runs per side, default 7)
#        VERSUS_BASELINE=/path/to/older/vistel      (also times that binary,
#                                                   interleaved, as a third side)
#        VERSUS_ONLY=capture|annotate               (only those cases)
# It runs itself under scripts/xvfb with a 3840x2160 screen; no other display
# is touched. Needs scrot and imagemagick (scripts/install-deps).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/bench/Agent/lib.sh"
if [ -z "${VISTEL_PRIVATE_XVFB:-}" ]; then
  VISTEL_XVFB_SCREEN=3840x2160x24 exec "$root/scripts/xvfb" "$0" "$@"
fi
builddir="$(cd "${1:-$root/build}" && pwd)"
runs="${VERSUS_RUNS:-7}"
vistel="$builddir/bin/vistel"
baseline="${VERSUS_BASELINE:-}"
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
  echo "versus: VERSUS_BASELINE $baseline is no program" >&2
  exit 1
fi
fixture="$builddir/bench/Agent/agent_bench_fixture"
for tool in scrot convert; do
  command -v "$tool" >/dev/null || { echo "versus: $tool missing (scripts/install-deps installs it)" >&2; exit 1; }
done
if [ ! -x "$vistel" ] || [ ! -x "$fixture" ]; then
  cmake --build "$builddir" --target vistel agent_bench_fixture
fi

work="$(mktemp -d /tmp/vistel-versus.XXXXXX)"
show_pid=""
stop_show() {
  if [ -n "$show_pid" ]; then kill "$show_pid" 2>/dev/null || true; wait "$show_pid" 2>/dev/null || true; fi
  show_pid=""
}
cleanup() {
  stop_show
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "versus: FAILED: $*" >&2
  exit 1
}
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# run_timed FILE COMMAND...: appends the wall ms of one run to FILE.
run_timed() {
  local file="$1" start end rc
  shift
  start=$(date +%s%N)
  set +e
  "$@" >"$work/stdout.txt" 2>"$work/stderr.txt"
  rc=$?
  set -e
  end=$(date +%s%N)
  if [ "$rc" -ne 0 ]; then
    cat "$work/stderr.txt" >&2
    fail "$* exited with $rc"
  fi
  echo $(((end - start) / 1000000)) >>"$file"
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

rows=()
# compare NAME GOAL: the medians of $work/NAME.agent and $work/NAME.other
# (and of $work/NAME.base with a baseline).
compare() {
  local name="$1" goal="$2" agent other base=""
  agent=$(median "$work/$name.agent")
  other=$(median "$work/$name.other")
  echo "  $name: agent ms $(tr '\n' ' ' <"$work/$name.agent"); other ms $(tr '\n' ' ' <"$work/$name.other")" >&2
  if [ -n "$baseline" ]; then
    base=$(median "$work/$name.base")
    echo "  $name: baseline ms $(tr '\n' ' ' <"$work/$name.base")" >&2
  fi
  rows+=("$(awk -v n="$name" -v a="$agent" -v o="$other" -v g="$goal" -v b="$base" 'BEGIN {
    r = a / o; printf "%-14s %10d %10d %7.2f %6.2f  %-6s", n, a, o, r, g, (r <= g ? "met" : "MISSED")
    if (b != "") printf " %10d %7.2f", b, b / o }')")
}

echo "versus: $runs runs per side, $(nproc) cores, build $builddir" >&2
echo "load before: $(uptime)" >&2

only="${VERSUS_ONLY:-}"
case "$only" in "" | capture | annotate) ;; *) fail "VERSUS_ONLY must be capture or annotate" ;; esac

# --- screen capture versus scrot ---------------------------------------------
SW=3840 SH=2160
desktops="text photo"
[ "$only" = annotate ] && desktops=""
for desktop in $desktops; do
  if [ "$desktop" = photo ]; then
    "$fixture" image "$work/desktop.png" $SW $SH photo || fail "could not make the photo desktop"
  else
    "$fixture" image "$work/desktop.png" $SW $SH || fail "could not make the text desktop"
  fi
  rm -f "$work/shown"
  "$fixture" show "$work/desktop.png" "$work/shown" &
  show_pid=$!
  wait_shown "$work/shown" "$show_pid"
  for i in $(seq 1 "$runs"); do
    rm -f "$work/agent.png" "$work/scrot.png"
    run_timed "$work/capture-$desktop.agent" env -u WAYLAND_DISPLAY "$vistel" agent capture --target screen \
      --out "$work/agent.png"
    cp "$work/stdout.txt" "$work/result.json"
    "$fixture" check "$work/result.json" $SW $SH || fail "capture-$desktop run $i: wrong agent result"
    run_timed "$work/capture-$desktop.other" scrot -o "$work/scrot.png"
    if [ -n "$baseline" ]; then
      rm -f "$work/agent.png"
      run_timed "$work/capture-$desktop.base" env -u WAYLAND_DISPLAY "$baseline" agent capture --target screen \
        --out "$work/agent.png"
      cp "$work/stdout.txt" "$work/result.json"
      "$fixture" check "$work/result.json" $SW $SH || fail "capture-$desktop run $i: wrong baseline result"
    fi
    "$fixture" size "$work/scrot.png" $SW $SH || fail "capture-$desktop run $i: wrong scrot result"
  done
  echo "  capture-$desktop: agent PNG $(stat -c %s "$work/agent.png") bytes, scrot PNG $(stat -c %s "$work/scrot.png") bytes" >&2
  stop_show
  compare "capture-$desktop" 0.80
done

# --- annotate versus ImageMagick -----------------------------------------------
if [ "$only" != capture ]; then
  W=6016 H=3384
  "$fixture" image "$work/screenshot.png" $W $H || fail "could not make the input image"
  "$fixture" spec "$work/plain.json" $W $H || fail "could not make the spec"
  mapfile -d '' magick < <("$fixture" magick "$work/plain.json" "$work/screenshot.png" "$work/magick.png")
  [ "${#magick[@]}" -gt 50 ] || fail "could not make the ImageMagick command"
  for i in $(seq 1 "$runs"); do
    rm -f "$work/agent.png" "$work/magick.png"
    run_timed "$work/annotate.agent" "$vistel" agent annotate --input "$work/screenshot.png" --spec "$work/plain.json" \
      --out "$work/agent.png"
    cp "$work/stdout.txt" "$work/result.json"
    "$fixture" check "$work/result.json" $W $H 50 || fail "annotate run $i: wrong agent result"
    run_timed "$work/annotate.other" convert "${magick[@]}"
    if [ -n "$baseline" ]; then
      rm -f "$work/agent.png"
      run_timed "$work/annotate.base" "$baseline" agent annotate --input "$work/screenshot.png" \
        --spec "$work/plain.json" --out "$work/agent.png"
      cp "$work/stdout.txt" "$work/result.json"
      "$fixture" check "$work/result.json" $W $H 50 || fail "annotate run $i: wrong baseline result"
    fi
    "$fixture" size "$work/magick.png" $W $H || fail "annotate run $i: wrong ImageMagick result"
  done
  compare annotate 0.25
fi

echo "load after: $(uptime)" >&2
if [ -n "$baseline" ]; then
  printf '%-14s %10s %10s %7s %6s  %-6s %10s %7s\n' case "agent ms" "other ms" ratio goal "" "base ms" ratio
else
  printf '%-14s %10s %10s %7s %6s\n' case "agent ms" "other ms" ratio goal
fi
printf '%s\n' "${rows[@]}"
