#!/usr/bin/env bash
# Runs the application's end-to-end test on a virtual display of its own, with a PulseAudio
# server of its own whose null sink "ondavel_test" is the only audio device, and private
# settings and runtime folders. The test program gets the path of Ondavel as its argument.
set -uo pipefail
dir=$(mktemp -d)
xvfb=""
cleanup()
{
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  PULSE_RUNTIME_PATH="$dir/pulse" pulseaudio --kill 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$dir/display")"

mkdir -p "$dir/runtime" "$dir/pulse" "$dir/config"
chmod 700 "$dir/runtime" "$dir/pulse"
export XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/pulse" XDG_CONFIG_HOME="$dir/config"
export HOME="$dir"
pulseaudio -D -n --exit-idle-time=-1 --load="module-null-sink sink_name=ondavel_test" \
  --load=module-native-protocol-unix 2>"$dir/pulse.log"
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
  echo "PulseAudio did not start:" >&2
  cat "$dir/pulse.log" >&2
  exit 1
fi

export WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
if ! bwrap --ro-bind / / --unshare-all --die-with-parent true >/dev/null 2>&1; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
fi
"$@"
