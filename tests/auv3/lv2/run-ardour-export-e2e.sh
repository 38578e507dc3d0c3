#!/usr/bin/env bash
# Ardour's headless tools on the JACK server of with-own-jack.sh: a session whose plug-in state
# names a sample, with the granular voice raised and the chord voice silent, exports audio with
# grains in it (the editor never opens); so does the same session after its folder has moved
# one level deeper, which breaks a link from the session to the sample that is relative.
# Usage: run-ardour-export-e2e.sh PRESET_MAKER LV2_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
maker=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export LV2_PATH="$2:$dir/presets:/usr/lib/lv2"
# Ardour keeps its settings under the home folder: give it one of the test's own.
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config"
mkdir -p "$HOME" "$dir/samples" "$dir/presets" "$dir/sessions"
export SESSION_DIR="$dir/sessions/session" SCRIPTS_DIR="$here"
trap '' PIPE

fail() {
  echo "$1" >&2
  [ -f "$dir/log" ] && cat "$dir/log" >&2
  exit 1
}

# A sample of two tones; the preset that names it, in a bundle of its own.
sox -n -r 48000 -c 1 -b 16 "$dir/samples/tones.wav" synth 1 sine 330 sine 495 vol 0.8 ||
  fail "sox cannot make the sample"
"$maker" "$dir/samples/tones.wav" "$dir/presets/grains.lv2" || fail "no preset"

ardour7-lua "$here/ardour-save-grains.lua" >"$dir/log" 2>&1 </dev/null
grep -q '^saved$' "$dir/log" || fail "the session was not saved"
# ardour7-export renders the session range, which a script cannot set: the range marker the
# script added becomes it.
sed -i 's/flags="IsRangeMarker"/flags="IsSessionRange"/' "$SESSION_DIR/ondavel.ardour"

# export SESSION_FOLDER: the session exported, and its peak amplitude above the silence of a
# 16-bit file: grains, as the chord voice is silent. ardour7-export now and then hangs in its
# own butler or aborts in its own shutdown, before or after it wrote the file, whatever plug-in
# the session holds: a run that does not finish is tried again, up to three times.
export_has_grains() {
  local attempt
  for attempt in 1 2 3; do
    rm -f "$dir/export.wav"
    timeout -k 5 60 ardour7-export -o "$dir/export.wav" "$1" ondavel >"$dir/log" 2>&1 </dev/null &&
      [ -f "$dir/export.wav" ] && break
  done
  [ -f "$dir/export.wav" ] || fail "ardour7-export wrote nothing for $1"
  local peak
  peak=$(sox "$dir/export.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
  awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "no grains in the export of $1 (peak $peak)"
}

export_has_grains "$SESSION_DIR"
mkdir -p "$dir/sessions/archive"
mv "$SESSION_DIR" "$dir/sessions/archive/session"
export_has_grains "$dir/sessions/archive/session"
