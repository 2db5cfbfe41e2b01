#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's mark (resources/icons/vexa.svg) into the PNG sizes the
# program shows as its window icon; Qt reads PNG without any plug-in. Run it
# after changing the SVG and commit the PNGs. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" vexa.svg -o "vexa-$size.png"
done
