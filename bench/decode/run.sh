#!/usr/bin/env bash
# Decode throughput and peak memory of ondavel-decode beside sox, on 10-minute stereo 48 kHz
# WAV, FLAC and MP3 files. Both write the mono result as float32 to /dev/null; each run is
# repeated, the least CPU time and the largest peak kept. The file is read in pieces, so the
# memory budget per file is the mono result plus 8 MB.
#
#   run.sh ONDAVEL_DECODE FILES_DIR
set -euo pipefail

decode=$(realpath "$1")
dir=$2
minutes=${BENCH_MINUTES:-10}
runs=${BENCH_RUNS:-3}
budget_slack_kb=$((8 * 1024))
mkdir -p "$dir"
cd "$dir"

seconds=$((minutes * 60))
if [ ! -f long.mp3 ] || [ "$(soxi -D long.wav | cut -d. -f1)" != "$seconds" ]; then
  echo "Making ${minutes}-minute test files in $dir ..." >&2
  sox -n -r 48000 -c 2 -b 16 long.wav synth "$seconds" pinknoise sine 330 vol 0.5
  flac --silent --force -o long.flac long.wav 2>/dev/null
  lame --quiet -b 192 long.wav long.mp3
fi

timing=$(mktemp)
trap 'rm -f "$timing"' EXIT

# measure CMD...: prints "cpu_seconds peak_kb": the least CPU time (user + system, steadier
# than wall time on a busy machine) and the largest peak resident size of $runs runs.
measure() {
  local best_time="" best_mem=0 line t m i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$timing" -f "%U %S %M" "$@" >/dev/null 2>&1
    line=$(tail -n 1 "$timing")
    t=$(awk '{ printf "%.2f", $1 + $2 }' <<<"$line")
    m=${line##* }
    if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
      best_time=$t
    fi
    if [ "$m" -gt "$best_mem" ]; then best_mem=$m; fi
  done
  echo "$best_time $best_mem"
}

printf '%-5s %9s %9s %10s %10s %9s %13s %12s %10s  %s\n' format file_MB mono_MB ours_cpu_s sox_cpu_s ours/sox ours_peak_MB sox_peak_MB budget_MB verdict
for file in long.wav long.flac long.mp3; do
  file_kb=$(($(stat -c %s "$file") / 1024))
  frames=$("$decode" "$file" | sed -E 's/.*frames=([0-9]+).*/\1/')
  mono_kb=$((frames * 4 / 1024))
  budget_kb=$((mono_kb + budget_slack_kb))
  read -r ours_s ours_kb < <(measure "$decode" "$file" --out /dev/null)
  read -r sox_s sox_kb < <(measure sox "$file" -t raw -e floating-point -b 32 /dev/null remix -)
  verdict=ok
  if awk -v a="$ours_s" -v b="$sox_s" 'BEGIN { exit !(a > b) }'; then verdict="slower than sox"; fi
  if [ "$ours_kb" -gt "$budget_kb" ]; then verdict="$verdict, over the memory budget"; fi
  awk -v f="${file##*.}" -v fk="$file_kb" -v mk="$mono_kb" -v ot="$ours_s" -v st="$sox_s" -v ok="$ours_kb" \
    -v sk="$sox_kb" -v bk="$budget_kb" -v v="$verdict" \
    'BEGIN { printf "%-5s %9.1f %9.1f %10s %10s %9.2f %13.1f %12.1f %10.1f  %s\n", f, fk/1024, mk/1024, ot, st, (st > 0 ? ot/st : 0), ok/1024, sk/1024, bk/1024, v }'
done
