#!/usr/bin/env bash
# The longest UI-thread call and the peak memory of a restore that names a large sample:
# a 1 GiB 16-bit stereo WAV and a file of 2^31-1 bytes that is not audio (both sparse, so they
# cost no disk).
#
#   run.sh BENCH_SAMPLE_LOAD FILES_DIR
set -euo pipefail
bench=$(realpath "$1")
dir=$2
mkdir -p "$dir"
wav="$dir/one-gib.wav"
junk="$dir/not-audio.bin"
if [ ! -f "$wav" ]; then
  data=$((1024 * 1024 * 1024 - 44))
  python3 - "$wav" "$data" <<'PY'
import struct, sys
path, data = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVE")
    f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 48000, 48000 * 4, 4, 16))
    f.write(b"data" + struct.pack("<I", data))
    f.truncate(44 + data)
PY
fi
[ -f "$junk" ] || truncate -s $((2 ** 31 - 1)) "$junk"
for file in "$wav" "$junk"; do
  printf '%-14s ' "$(basename "$file")"
  (cd "$(dirname "$bench")" && "$bench" "$file") || true
done
