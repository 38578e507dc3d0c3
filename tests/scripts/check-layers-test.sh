#!/usr/bin/env bash
# scripts/check-layers on a fixture tree that breaks each of its rules once, beside includes
# the rules allow: it fails and names exactly the offending lines, each with its rule's words.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
report=$("$here/../../scripts/check-layers" "$here/layers-fixture" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 1 ]; then
  echo "check-layers exited with $status on the fixture tree, not 1" >&2
  exit 1
fi
diff -u "$here/layers-expected.txt" <(sort <<<"$report")
