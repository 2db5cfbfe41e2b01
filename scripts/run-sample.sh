#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds a release and runs the main job: six frames made
# at build time interlaced for a 40 lpi lens sheet, 4 x 3 inches; prints
# where the TIFF is and the processing record it carries.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build build
mkdir -p out
build/bin/vexa-cli interlace build/sample-frames/frame0*.tif -o out/sample.tif \
  --settings out --lpi 40 --width 4 --height 3
build/bin/vexa-cli info out/sample.tif
