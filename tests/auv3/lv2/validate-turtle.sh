#!/usr/bin/env bash
# Validates the bundle's Turtle together with the LV2 schemas (the Turtle files of Debian's
# lv2-dev) and nothing else: other plug-ins installed beside them have errors of their own.
# sord_validate fails on any error.
set -euo pipefail
bundle=$1
mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$')
if [ "${#schemas[@]}" -eq 0 ]; then
  echo "validate-turtle: lv2-dev lists no Turtle files" >&2
  exit 1
fi
exec sord_validate "$bundle"/*.ttl "${schemas[@]}"
