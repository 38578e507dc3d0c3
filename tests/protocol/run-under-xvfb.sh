#!/bin/sh
# Runs a program that shows a WebKitGTK view on a virtual display of its own, with the
# settings WebKit needs there: no compositing, no DMA-BUF renderer without a GPU render node,
# and no bubblewrap sandbox where this machine cannot create one (tests only).
set -eu
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export NO_AT_BRIDGE=1
export GSETTINGS_BACKEND=memory
if ! ls /dev/dri/renderD* >/dev/null 2>&1; then
  export WEBKIT_DISABLE_DMABUF_RENDERER=1
fi
if ! bwrap --ro-bind / / --unshare-all --die-with-parent true >/dev/null 2>&1; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"
