#!/usr/bin/env bash
# Ardour's headless Lua session tool on the JACK server of with-own-jack.sh: a session with the
# plug-in on a MIDI track is made, run and saved with the plug-in's state, then loaded again
# with the same values, and run.
# Usage: run-ardour-e2e.sh LV2_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export LV2_PATH="$1:/usr/lib/lv2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Ardour keeps its settings under the home folder: give it one of the test's own.
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config"
mkdir -p "$HOME"
export SESSION_DIR="$dir/session" SCRIPTS_DIR="$here"
# Closing a session can write to the JACK server's socket after the server let the client go;
# the write must fail, not end the tool before it has reported.
trap '' PIPE

run() {
  ardour7-lua "$here/$1" >"$dir/log" 2>&1 </dev/null
  local status=$?
  if [ "$status" -ne 0 ] || ! grep -q "^$2\$" "$dir/log"; then
    echo "$1 failed (status $status):" >&2
    cat "$dir/log" >&2
    exit 1
  fi
}

run ardour-save-session.lua saved
# The plug-in's own state went into the session beside Ardour's record of its ports.
if ! grep -rqs "urn:tarnwick:ondavel#state" "$SESSION_DIR/plugins"; then
  echo "the session holds no state of the plug-in" >&2
  exit 1
fi
run ardour-load-session.lua restored
