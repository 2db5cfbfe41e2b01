#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds a release and runs the main job on bundled
# samples: three pictures interlaced for a 40 lpi lens, 4 x 4 inches, the
# differing one cropped to the output's shape; then shows what was written.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build build
mkdir -p out
build/bin/vexa-cli interlace \
  tests/samples/tiff/hopper.tif tests/samples/png/sdl-sample.png tests/samples/bmp/sdl-sample.bmp \
  -o out/sample.tif --settings out --lpi 40 --width 4 --height 4 --aspect quick --crop 5 --quiet
build/bin/vexa-cli info out/sample.tif
