#!/usr/bin/env bash
# The page's frame rate and CPU as the user gets them: the real page in the program's own
# WebKitGTK view (compositing off, software rendering, on a virtual display, as
# tests/support/with-own-display.sh sets it up, where the page draws 30 frames a second), fed
# the instrument's calls at full rate,
# at 1328x747 and 1920x1080; beside it the same page in Chromium, an anchor page that
# decodes the same messages and draws nothing, a repaint reference that paints the whole
# window again every frame and draws nothing else (what any full-window animation costs
# at the least), and the page as it was at BASELINE.
# Screenshots at 1328x747 in WebKit (page-before.png, page-after.png), the figures and
# results.txt go to BUILD_DIR/bench/page.
#
#   bench/page/run.sh [BUILD_DIR]        (default build/release)
#   BASELINE=<revision>|none             the page to compare with
#   BENCH_ROUNDS=<n>                     measurements of each case (3), the best kept
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$repo/build/release}")
# The page before its drawing was split into layers and redrawn only where it changes.
baseline=${BASELINE:-74e19f2}
out=$build/bench/page
mkdir -p "$out"

cmake --build "$build" -j4 --target bench_page_view >/dev/null
[ -d "$repo/tests/web/node_modules/playwright-core" ] || npm ci --prefix "$repo/tests/web" >/dev/null
node "$repo/bench/page/messages.mjs" "$out/messages.json"

pages=("page|$repo|resources/web/index.html" "anchor|$repo|bench/page/anchor.html" "repaint|$repo|bench/page/repaint.html")
if [ "$baseline" != none ]; then
  rm -rf "$out/baseline"
  mkdir -p "$out/baseline"
  git -C "$repo" archive "$baseline" resources/web | tar -x -C "$out/baseline"
  pages+=("before|$out/baseline|resources/web/index.html")
fi

webkit() { # ROOT PAGE SIZE [SCREENSHOT]
  "$repo/tests/support/with-own-display.sh" "$build/bench/page/bench_page_view" "$1/$2" "$1" "$out/messages.json" "$3" ${4:+"$4"} 2>/dev/null | grep '^fps='
}
chromium() { # ROOT PAGE SIZE
  node "$repo/bench/page/chromium.mjs" "$2" "$1" "$out/messages.json" "$3" | grep '^fps='
}

# Every case is measured BENCH_ROUNDS times, the rounds interleaved so that a busy spell of
# the machine does not fall on one case; the round with the most frames a second is kept.
rounds=${BENCH_ROUNDS:-3}
raw=$out/rounds.txt
results=$out/results.txt
: >"$raw"
for ((round = 1; round <= rounds; round++)); do
  for size in 1328x747 1920x1080; do
    for entry in "${pages[@]}"; do
      IFS='|' read -r name root page <<<"$entry"
      shot=""
      if [ "$round" = 1 ] && [ "$size" = 1328x747 ] && { [ "$name" = page ] || [ "$name" = before ]; }; then
        shot=$out/page-$([ "$name" = before ] && echo before || echo after).png
      fi
      echo "webkit $size $name $(webkit "$root" "$page" "$size" "$shot")" | tee -a "$raw" >&2
      echo "chromium $size $name $(chromium "$root" "$page" "$size")" | tee -a "$raw" >&2
    done
  done
done
awk '{ key = $1 " " $2 " " $3; split($4, kv, "="); fps = kv[2] + 0
       if (!(key in best) || fps > best[key]) { best[key] = fps; line[key] = $0 }
       if (!(key in order)) order[key] = n++ }
     END { for (k in order) keys[order[k]] = k; for (i = 0; i < n; i++) print line[keys[i]] }' "$raw" | tee "$results"

# The page's CPU per frame against the anchor's, and the goals, in WebKit.
awk '
  { for (i = 4; i <= NF; i++) { split($i, kv, "="); v[$1, $2, $3, kv[1]] = kv[2] + 0 } }
  END {
    print ""
    for (e = 1; e <= 2; e++) {
      engine = e == 1 ? "webkit" : "chromium"
      for (s = 1; s <= 2; s++) {
        size = s == 1 ? "1328x747" : "1920x1080"
        a = v[engine, size, "anchor", "web_ms_per_frame"]
        if (a <= 0) continue
        printf "%s %s: web process CPU per frame %.1f times the anchor'"'"'s", engine, size, v[engine, size, "page", "web_ms_per_frame"] / a
        if (v[engine, size, "before", "web_ms_per_frame"] > 0) printf " (before: %.1f)", v[engine, size, "before", "web_ms_per_frame"] / a
        printf "\n"
      }
    }
    # Painting in software, the page draws 30 frames a second; the page and the program that
    # shows it (here this bench) should stay within 0.6 of a core at the usual size.
    fps = v["webkit", "1328x747", "page", "fps"]
    core = v["webkit", "1328x747", "page", "web_core"] + v["webkit", "1328x747", "page", "host_core"]
    printf "goals in WebKit: %s 30 fps at 1328x747 (%.1f), %s 60%% of a core for the web process and its view at 1328x747 (%d%%)\n",
      (fps >= 29 ? "meets" : "misses"), fps, (core <= 60 ? "meets" : "misses"), core
  }' "$results" | tee -a "$results"
echo "screenshots and figures in $out"
