#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks every valid sample picture against a decoder nobody here wrote: the picture
# `vexa-cli info SAMPLE --dump OUT.tif` writes must hold the same pixels as ImageMagick's
# decoding of SAMPLE. Both sides are expanded by ImageMagick itself (palette to RGB(A), grey
# to RGB), so only what the reader decided can differ.
#
# usage: reference_decode.sh VEXA_CLI [SAMPLES_DIR]
# Prints one line per sample (MATCH, REFUSED (expected), DIFFER ...) and exits 0 when nothing
# differs, 1 when something does, 77 when ImageMagick is not installed. No tolerance is allowed,
# JPEG included: Debian's ImageMagick decodes with the same libjpeg-turbo, so even the IDCT
# rounding agrees.
set -u

cli=${1:?usage: reference_decode.sh VEXA_CLI [SAMPLES_DIR]}
samples=${2:-$(cd "$(dirname "$0")/../samples" && pwd)}

# The Debian ImageMagick 6 binary by its own name first, plain convert otherwise.
convert=""
for candidate in ${IMAGEMAGICK_CONVERT:-} convert-im6.q16 convert; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
    convert=$candidate
    break
  fi
done
if [ -z "$convert" ]; then
  echo "SKIPPED: ImageMagick (package imagemagick) is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Values as 16-bit samples, one a line: ImageMagick's own -depth 8 truncates some 16-bit
# values where the readers round (value x 255 / 65535), so the reduction is done below.
samples16() {  # FILE MAP [convert options...]
  local file=$1 map=$2
  shift 2
  "$convert" "$file" "$@" -depth 16 -endian LSB "$map:-" 2>/dev/null | od -An -v -tu2 -w2
}

# Compares two streams of 16-bit samples pixel by pixel after reducing both to 8 bits
# (rounded, or truncated where the reader truncates). channels: samples per pixel; compare: how
# many of them count (3 leaves alpha out); premultiply: multiply the reference's colour by its
# alpha first. Prints "pixels max"; pixels is "size" when the streams differ in length.
compare_streams() {  # REF OUR CHANNELS COMPARE PREMULTIPLY HALF
  paste "$1" "$2" | awk -v n="$3" -v used="$4" -v pre="$5" -v half="$6" '
    function eight(v) { return int(v * 255 / 65535 + half) }
    {
      if (NF < 2) short = 1
      ref[k] = $1; our[k] = $2; k++
      if (k < n) next
      k = 0; bad = 0
      for (c = 0; c < used; c++) {
        r = ref[c]
        if (pre && c < n - 1) r = r * ref[n - 1] / 65535
        d = eight(r) - eight(our[c]); if (d < 0) d = -d
        if (d > max) max = d
        if (d > 0) bad = 1
      }
      pixels += bad
    }
    END { printf "%s %d\n", (short || k) ? "size" : pixels + 0, max + 0 }'
}

differ=0
while IFS= read -r path; do
  sample=${path#"$samples"/}
  format=${sample%%/*}
  dump="$work/dump.tif"
  rm -f "$dump"

  # What this sample needs; every exception carries the reason it is one.
  may_refuse="" map=rgba channels=4 compare=4 premultiply=0 note="" reference=im
  options=()
  case "$format" in
    png) options=(-set colorspace sRGB) ;;  # gAMA 1.0 would make ImageMagick convert linear to sRGB
    tga) options=(-auto-orient) ;;          # ImageMagick keeps bottom-up rows and only tags them
  esac
  case "$sample" in
    bmp/rgb24png.bmp) may_refuse="BI_PNG (embedded PNG) compression" ;;
    jpeg/12-bit.jpg) may_refuse="12-bit samples; the 8-bit libjpeg cannot decode them" ;;
    tga/rgba16.tga)
      compare=3 note="RGB only: 16-bit colour read without its attribute bit (alpha-bits field 8 does not fit 16 bpp)" ;;
    tga/200x32_la_bl_raw.tga)
      reference=graya note="reference: the grey/alpha byte pairs taken straight from the file (ImageMagick 6 reads them as 5-5-5 colour)" ;;
    pcx/pil184.pcx)
      options+=(-negate)
      note="reference negated: ImageMagick 6 shows bit 1 as black; the header palette says entry 1 is white" ;;
    tiff/32bpp-None.tif)
      premultiply=1 note="associated alpha compared as stored (premultiplied); ImageMagick divides it out" ;;
    tiff/minisblack-2c-8b-alpha.tif)
      reference=tiff2rgba premultiply=1
      note="reference: libtiff's tiff2rgba (ImageMagick 6 misreads planar grey + alpha); associated alpha compared as stored" ;;
    tiff/ojpeg_*)
      reference=tiff2rgba note="reference: libtiff's tiff2rgba (ImageMagick 6 leaves old-style JPEG in YCbCr)" ;;
  esac

  if ! "$cli" info "$path" --dump "$dump" >/dev/null 2>&1 || [ ! -s "$dump" ]; then
    if [ -n "$may_refuse" ]; then
      echo "REFUSED (expected)  $sample: $may_refuse"
    else
      echo "REFUSED (unexpected)  $sample"
      differ=1
    fi
    continue
  fi

  reference_file="${path}[0]"  # the first frame or page, as a still reader sees it
  suffix=""
  case "$reference" in
    graya)
      # An uncompressed grey + alpha Targa: 18-byte header, ID field, then bottom-up rows.
      read -r id_length _ < <(od -An -tu1 -N1 "$path")
      read -r width height < <(od -An -tu2 -j12 -N4 --endian=little "$path")
      tail -c +$((19 + id_length)) "$path" | head -c $((width * height * 2)) |
        "$convert" -size "${width}x${height}" -depth 8 graya:- -flip "$work/reference.png"
      reference_file="$work/reference.png" options=() ;;
    tiff2rgba)
      if ! command -v tiff2rgba >/dev/null 2>&1; then
        echo "DIFFER  $sample: tiff2rgba (package libtiff-tools) is missing for its reference"
        differ=1
        continue
      fi
      tiff2rgba "$path" "$work/reference.tif" 2>/dev/null
      reference_file="$work/reference.tif" ;;
  esac

  half=0.5
  if [ "$format" = tiff ] && [ "$("$convert" "$reference_file" -format '%[tiff:photometric]' info: 2>/dev/null)" = palette ]; then
    # The reader scales a 16-bit ColorMap by value x 255 / 65535 truncated (samples it rounds).
    half=0
    suffix=" [ColorMap truncated to 8 bits]"
  fi
  if [ "$("$convert" "$dump" -format '%[colorspace]' info: 2>/dev/null)" = CMYK ]; then
    map=cmyk  # the CMYK samples themselves, no conversion to RGB
  fi
  ref_size=$("$convert" "$reference_file" "${options[@]}" -format '%wx%h' info: 2>/dev/null)
  our_size=$("$convert" "$dump" -format '%wx%h' info: 2>/dev/null)
  if [ -z "$ref_size" ] || [ "$ref_size" != "$our_size" ]; then
    echo "DIFFER  $sample: size ${our_size:-unreadable} against ${ref_size:-undecodable} in the reference"
    differ=1
    continue
  fi
  samples16 "$reference_file" "$map" "${options[@]}" >"$work/reference.txt"
  samples16 "$dump" "$map" >"$work/ours.txt"
  read -r pixels max < <(compare_streams "$work/reference.txt" "$work/ours.txt" "$channels" \
    "$compare" "$premultiply" "$half")
  [ "$map" = cmyk ] && suffix=" [CMYK samples]"
  [ -n "$note" ] && suffix="$suffix [$note]"
  if [ "$pixels" = 0 ]; then
    echo "MATCH  $sample$suffix"
  else
    echo "DIFFER $pixels of $ref_size pixels (largest difference $max)  $sample$suffix"
    differ=1
  fi
done < <(find "$samples" -mindepth 2 -maxdepth 2 -type f | LC_ALL=C sort)

exit "$differ"
