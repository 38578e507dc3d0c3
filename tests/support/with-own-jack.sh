#!/usr/bin/env bash
# Runs a program beside a JACK server of its own: jackd with the dummy driver, no real-time
# scheduling, under a name of its own (JACK_DEFAULT_SERVER tells the clients), so that no other
# program on the machine that looks for the default server joins it. The server is ended
# afterwards. JACK_RATE and JACK_PERIOD choose the dummy driver's rate and period.
set -uo pipefail
name="ondavel_test_$$"
export JACK_DEFAULT_SERVER="$name"
log=$(mktemp)
jackd -n "$name" --no-realtime -d dummy -r "${JACK_RATE:-48000}" -p "${JACK_PERIOD:-1024}" >"$log" 2>&1 &
jackd_pid=$!
cleanup() {
  kill "$jackd_pid" 2>/dev/null
  wait "$jackd_pid" 2>/dev/null
  rm -f "$log"
}
trap cleanup EXIT
socket="/dev/shm/jack-$(id -u)/$name/jack_0"
for _ in $(seq 100); do
  [ -S "$socket" ] && break
  kill -0 "$jackd_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$socket" ]; then
  echo "jackd did not start:" >&2
  cat "$log" >&2
  exit 1
fi
"$@"
