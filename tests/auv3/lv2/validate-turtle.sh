#!/usr/bin/env bash
# Validates the bundle's Turtle together with every schema installed in /usr/lib/lv2:
# sord_validate fails on any error.
set -euo pipefail
bundle=$1
shopt -s nullglob
schemas=(/usr/lib/lv2/*/*.ttl)
exec sord_validate "$bundle"/*.ttl "${schemas[@]}"
