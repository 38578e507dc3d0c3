#!/usr/bin/env bash
# Runs a program beside a PulseAudio server of its own that has one null sink,
# "ondavel_test", and no other device; the server is ended afterwards.
set -uo pipefail
dir=$(mktemp -d)
export XDG_RUNTIME_DIR="$dir"
export PULSE_RUNTIME_PATH="$dir/pulse"
export PULSE_SERVER="unix:$dir/pulse/native"
pulseaudio -D -n --exit-idle-time=-1 --use-pid-file=yes \
  --load="module-null-sink sink_name=ondavel_test" --load=module-native-protocol-unix \
  2>"$dir/pulse.log"
cleanup() {
  if [ -s "$PULSE_RUNTIME_PATH/pid" ]; then
    kill "$(cat "$PULSE_RUNTIME_PATH/pid")" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
  echo "PulseAudio did not start:" >&2
  cat "$dir/pulse.log" >&2
  exit 1
fi
"$@"
