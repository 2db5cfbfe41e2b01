#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds a release and runs the main job: six frames made
# at build time interlaced for a 40 lpi lens sheet, 4 x 3 inches; prints
# where the TIFF is and the processing record it carries. Then the 3D sample:
# five layers made at build time (alpha channel, mask file, key colour, depth
# map) composed into six views for the same sheet, out/sample3d.tif.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build build
mkdir -p out
build/bin/vexa-cli interlace build/sample-frames/frame0*.tif -o out/sample.tif \
  --settings out --lpi 40 --width 4 --height 3
build/bin/vexa-cli info out/sample.tif

layers=build/sample-layers
build/bin/vexa-cli compose "$layers/back.tif" --alpha "$layers/hills.png" --mask "$layers/tree.tif" \
  --key 00FF00 "$layers/sign.tif" --key FF00FF --depth-map "$layers/ball.tif" \
  -o out/sample3d.tif --settings out --lpi 40 --width 4 --height 3 \
  --views 6 --forward 0.2 --rear 0.2
build/bin/vexa-cli info out/sample3d.tif
