#!/usr/bin/env bash
# Runs a program on a virtual display of its own. The X server picks a free display number
# itself (-displayfd), so tests started side by side never race for one. It never resets
# (-noreset): a reset when the last client leaves drops a client that connects just then.
# WebKit draws there without compositing, as the program's views choose where no GPU render
# node exists (so do the views tests make themselves, through the environment), and without
# the DMA-BUF renderer there; where this machine cannot create bubblewrap's sandbox, the web
# process runs without it (tests only: the program never decides that itself).
set -uo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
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
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory WEBKIT_DISABLE_COMPOSITING_MODE=1
if ! ls /dev/dri/renderD* >/dev/null 2>&1; then
  export WEBKIT_DISABLE_DMABUF_RENDERER=1
fi
if ! bwrap --ro-bind / / --unshare-all --die-with-parent true >/dev/null 2>&1; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
fi
"$@"
