#!/usr/bin/env bash
# The bundle in console jalv on the JACK server of with-own-jack.sh: silent at first (both
# volumes start at 0), then, after "set volume 100" on jalv's console, the chord in the
# recording of its outputs; jalv exits cleanly when its console closes.
# Usage: run-jalv-e2e.sh CHECKER LV2_DIR
set -uo pipefail
checker=$1
export LV2_PATH="$2:/usr/lib/lv2"
client="ondavel_e2e_$$"
dir=$(mktemp -d)
mkfifo "$dir/console"
jalv -x -n "$client" urn:tarnwick:ondavel <"$dir/console" >"$dir/jalv.log" 2>&1 &
jalv_pid=$!
# jalv exits when its console reaches its end: keep it open until the test is done.
exec 3>"$dir/console"
cleanup() {
  exec 3>&-
  kill "$jalv_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "$1" >&2
  cat "$dir/jalv.log" >&2
  exit 1
}

"$checker" silence "$client" 0.5 || fail "the plug-in is not silent before its volume is raised"
echo "set volume 100" >&3
sleep 0.5
"$checker" chord "$client" 2 || fail "no chord after the volume was raised"
exec 3>&-
for _ in $(seq 50); do
  kill -0 "$jalv_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$jalv_pid"
status=$?
[ "$status" -eq 0 ] || fail "jalv exited with status $status"
