#!/usr/bin/env bash
# Runs an end-to-end test program of the application with private home and settings folders,
# on a virtual display of its own beside a PulseAudio server of its own whose null sink
# "ondavel_test" is the only audio device. The test program finds Ondavel through
# ONDAVEL_PROGRAM.
set -uo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config"
mkdir -p "$XDG_CONFIG_HOME"
support="$(dirname "$0")/../support"
"$support/with-own-display.sh" "$support/with-own-pulse.sh" "$@"
