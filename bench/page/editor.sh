#!/usr/bin/env bash
# What an open editor costs the user, shown, covered, minimised and hidden, and shown again:
# the CPU of the process that draws the page (the plug-in's editor helper, or the program) and
# of the web processes it started, and the frames painted onto its window a second. Measured
# in jalv.gtk3 (on a JACK dummy server) and in the standalone program (on a PulseAudio null
# sink), each on a virtual display of its own (without a GPU, as tests/support/with-own-display.sh
# sets it up) with openbox as its window manager. Results go to BUILD_DIR/bench/page/editor.txt.
#
#   bench/page/editor.sh [BUILD_DIR]        (default build/release)
#   EDITOR_SECONDS=<n>                      the measurement of each state (30)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$repo/build/release}")
seconds=${EDITOR_SECONDS:-30}
out=$build/bench/page
mkdir -p "$out"
cmake --build "$build" -j4 --target bench_editor_cpu ondavel_lv2_bundle Ondavel >/dev/null

support=$repo/tests/support
bench=$build/bench/page/bench_editor_cpu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# The program starts from its defaults, with settings of its own.
export HOME="$home" XDG_CONFIG_HOME="$home/config" LV2_PATH="$build/lv2:/usr/lib/lv2"
mkdir -p "$XDG_CONFIG_HOME"

# Runs a command under openbox on the current display.
with_manager() {
  openbox >/dev/null 2>&1 &
  local manager=$!
  sleep 1 # openbox takes over the screen
  local status=0
  "$@" || status=$?
  kill "$manager"
  wait "$manager" 2>/dev/null || true
  return "$status"
}
export -f with_manager

results=$out/editor.txt
{
  echo "# jalv.gtk3: editor = the editor helper"
  "$support/with-own-display.sh" "$support/with-own-jack.sh" bash -c \
    'with_manager "$0" "$1" ondavel-editor jalv.gtk3 urn:tarnwick:ondavel' "$bench" "$seconds"
  echo "# standalone: editor = the program"
  "$support/with-own-display.sh" "$support/with-own-pulse.sh" bash -c \
    'with_manager "$0" "$1" Ondavel "$2"' "$bench" "$seconds" "$build/app/Ondavel"
} 2>&1 | tee "$results"
echo "figures in $results"
