#!/usr/bin/env bash
# Fails when the plug-in's binary loads a toolkit (GTK, GDK, WebKit, GLib's object system, Qt),
# directly or through another library: hosts that run without one, or with another GTK, must
# be able to load it.
set -uo pipefail
binary=$1
libraries=$(ldd "$binary") || { echo "ldd cannot read $binary" >&2; exit 1; }
if toolkits=$(grep -Ei 'lib(gtk|gdk|webkit|javascriptcore|gobject|glib|qt)' <<<"$libraries"); then
  echo "$binary loads a toolkit:" >&2
  echo "$toolkits" >&2
  exit 1
fi
