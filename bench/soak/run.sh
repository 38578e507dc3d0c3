#!/usr/bin/env bash
# The memory of the running instrument over time: starts the real program (or the plug-in's
# editor in jalv.gtk3) on a virtual display of its own, beside a PulseAudio null sink (or a
# JACK dummy server for the plug-in), with private home and settings folders, and samples the
# resident (RSS) and proportional (PSS) size of each of its processes: the program or host, the
# editor helper, WebKit's web process and its network process. Prints each process's size at
# the reference time (5 minutes), its maximum after it, and at the end, and whether the web
# process stayed within 100 MB of its size at the reference time. The samples go to a CSV.
#
#   bench/soak/run.sh [BUILD_DIR]            (default build/release)
#   SOAK_HOST=program|jalv.gtk3              what runs the page (program)
#   SOAK_MINUTES=<n>                         length of the run (45)
#   SOAK_INTERVAL=<seconds>                  time between samples (10)
#   SOAK_REFERENCE=<seconds>                 the reference time (300)
#   SOAK_CSV=<file>                          where the samples go (BUILD_DIR/bench/soak/HOST.csv)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
support=$repo/tests/support
inside=false
if [ "${1:-}" = --inside ]; then
  inside=true
  shift
fi
build=$(realpath "${1:-$repo/build/release}")
host=${SOAK_HOST:-program}
minutes=${SOAK_MINUTES:-45}
interval=${SOAK_INTERVAL:-10}
reference=${SOAK_REFERENCE:-300}
out=$build/bench/soak
csv=${SOAK_CSV:-$out/$host.csv}
bound_kb=$((100 * 1024))

# The part that runs inside the virtual display and the audio server.
if $inside; then
  case $host in
    program) "$build/app/Ondavel" >"$out/$host.log" 2>&1 & ;;
    *) LV2_PATH="$build/lv2:/usr/lib/lv2" "$host" urn:tarnwick:ondavel >"$out/$host.log" 2>&1 & ;;
  esac
  top=$!
  trap 'kill "$top" 2>/dev/null; wait "$top" 2>/dev/null' EXIT

  # descendants PID: every process below PID.
  descendants() {
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
      echo "$child"
      descendants "$child"
    done
  }
  # size PID: "rss_kb pss_kb", or "0 0" once the process is gone.
  size() {
    awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { print (r ? r : 0), (p ? p : 0) }' \
      /proc/"$1"/smaps_rollup 2>/dev/null || echo "0 0"
  }

  echo "seconds,process,rss_kb,pss_kb" >"$csv"
  start=$(date +%s)
  end=$((start + minutes * 60))
  while now=$(date +%s) && [ "$now" -le "$end" ]; do
    kill -0 "$top" 2>/dev/null || { echo "$host ended early; its output is in $out/$host.log" >&2; exit 1; }
    elapsed=$((now - start))
    echo "$elapsed,$host,$(size "$top" | tr ' ' ,)" >>"$csv"
    for pid in $(descendants "$top"); do
      # The kernel keeps the first 15 characters of a process's name.
      case $(cat /proc/"$pid"/comm 2>/dev/null) in
        WebKitWebProces) name=web ;;
        WebKitNetworkPr) name=network ;;
        ondavel-editor) name=editor ;;
        *) continue ;;
      esac
      echo "$elapsed,$name,$(size "$pid" | tr ' ' ,)" >>"$csv"
    done
    sleep "$((interval - ($(date +%s) - now) % interval))"
  done
  exit 0
fi

case $host in
  program) cmake --build "$build" -j4 --target Ondavel >/dev/null ;;
  *) cmake --build "$build" -j4 --target ondavel_lv2_bundle >/dev/null ;;
esac
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config"
wrappers=("$support/with-own-display.sh")
case $host in
  program) wrappers+=("$support/with-own-pulse.sh") ;;
  *) wrappers+=("$support/with-own-jack.sh") ;;
esac
echo "soak of $host for $minutes minutes, a sample every $interval s, into $csv" >&2
HOME=$home XDG_CONFIG_HOME=$home/config SOAK_HOST=$host SOAK_MINUTES=$minutes SOAK_INTERVAL=$interval \
  SOAK_CSV=$csv "${wrappers[@]}" "$0" --inside "$build"

# Per process: the size at the reference time (the first sample at or after it), the largest
# after it and the last; for the web process also the bound.
awk -F, -v reference="$reference" -v bound="$bound_kb" '
  NR == 1 { next }
  { t = $1; p = $2; rss = $3; pss = $4
    if (!(p in order)) { order[p] = n++; names[order[p]] = p }
    if (t >= reference && !(p in refRss)) { refRss[p] = rss; refPss[p] = pss; refT[p] = t }
    if (p in refRss) {
      if (rss > maxRss[p]) { maxRss[p] = rss; maxT[p] = t }
      if (pss > maxPss[p]) maxPss[p] = pss
    }
    endRss[p] = rss; endPss[p] = pss; endT = t }
  END {
    printf "RSS / PSS in MB   %15s %15s %15s\n", "at " reference " s", "largest after", "at " endT " s"
    for (i = 0; i < n; i++) {
      p = names[i]
      if (!(p in refRss)) { printf "%-17s no sample after %d s\n", p, reference; continue }
      printf "%-17s %9.0f / %3.0f %9.0f / %3.0f %9.0f / %3.0f\n", p, refRss[p] / 1024, refPss[p] / 1024,
        maxRss[p] / 1024, maxPss[p] / 1024, endRss[p] / 1024, endPss[p] / 1024
    }
    if ("web" in refRss) {
      growth = maxRss["web"] - refRss["web"]
      printf "web process: at most %+.0f MB over its size at %d s (at %d s): %s the bound of %d MB\n",
        growth / 1024, reference, maxT["web"], growth <= bound ? "within" : "over", bound / 1024
    }
  }' "$csv"
