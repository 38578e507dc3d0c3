#!/usr/bin/env bash
# Makes fuzz seeds with extreme chunk sizes from the short files in SEEDDIR/all: each container's
# size fields set to the largest values their width holds and to the smallest negative ones
# when read as signed (0x80..., 0xFF...), so the decoders meet them in every run.
#
#   make_extreme_seeds.sh SEEDDIR
set -euo pipefail
cd "$1/all"

# patch FILE OFFSET HEX: overwrites the bytes at OFFSET with HEX (two digits a byte).
patch() {
  local file=$1 offset=$2 hex=$3 escaped="" i
  for ((i = 0; i < ${#hex}; i += 2)); do escaped+="\\x${hex:i:2}"; done
  printf "$escaped" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# at FILE ID: offset of the first occurrence of ID in FILE.
at() { grep -obUa -- "$2" "$1" | head -n 1 | cut -d: -f1; }

# variant SOURCE NAME OFFSET-EXPRESSION HEX...: a copy of SOURCE with each HEX written at the
# offset of its pair ("OFFSET:HEX").
variant() {
  local source=$1 name=$2 pair; shift 2
  [ -f "$source" ] || return 0
  cp -- "$source" "$name"
  for pair in "$@"; do patch "$name" "${pair%%:*}" "${pair#*:}"; done
}

for size in ffffffff 00000080 ffffff7f; do
  f=wav_s16_2ch_44100.wav
  variant $f extreme_riff_form_$size.wav "4:$size"
  variant $f extreme_riff_data_$size.wav "$(($(at $f data) + 4)):$size"
  variant $f extreme_riff_fmt_$size.wav "$(($(at $f 'fmt ') + 4)):$size"
  f=rifx_s16_2ch_44100.wav   # big-endian sizes: the same bytes read the other way round
  variant $f extreme_rifx_data_$size.wav "$(($(at $f data) + 4)):$size"
  for f in aiff_s16_2ch_44100.aiff aifc_sowt_2ch_44100.aifc; do
    variant $f "extreme_${f%%_*}_ssnd_$size.${f##*.}" "$(($(at $f SSND) + 4)):$size"
    variant $f "extreme_${f%%_*}_comm_$size.${f##*.}" "$(($(at $f COMM) + 4)):$size"
    variant $f "extreme_${f%%_*}_ssnd_offset_$size.${f##*.}" "$(($(at $f SSND) + 8)):$size"
  done
done

for size in ffffffffffffffff 0000000000000080 ffffffffffffff7f f0ffffffffffffff; do
  # Wave64: 64-bit sizes after each 16-byte identifier, counting the 24-byte header.
  f=w64_s24_2ch_48000.w64
  variant $f extreme_w64_riff_$size.w64 "16:$size"
  variant $f extreme_w64_fmt_$size.w64 "$(($(at $f fmt) + 16)):$size"
  variant $f extreme_w64_data_$size.w64 "$(($(at $f data) + 16)):$size"
  # RF64: the ds64 chunk's sizes of the whole file, of the data and of the sample count.
  f=rf64_s16_2ch_48000.wav
  ds64=$(($(at $f ds64) + 8))
  variant $f extreme_rf64_riff_$size.wav "$ds64:$size"
  variant $f extreme_rf64_data_$size.wav "$((ds64 + 8)):$size"
  variant $f extreme_rf64_frames_$size.wav "$((ds64 + 16)):$size"
done

# FLAC: a metadata block of the largest length, and a stream that claims the most samples.
f=flac_s16_2ch_44100.flac
variant $f extreme_flac_block.flac "5:ffffff"
variant $f extreme_flac_samples.flac "22:ffffffff"
# MP3: an ID3 tag of the largest (synchsafe) size.
variant mp3_id3_1ch_22050.mp3 extreme_mp3_id3.mp3 "6:7f7f7f7f"
