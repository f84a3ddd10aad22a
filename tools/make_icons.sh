#!/usr/bin/env bash
# Regenerates the installed icon sizes from app/icon.png (run after changing the icon; the results are
# committed so a build needs no image tool). Needs ImageMagick (Debian: imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."

for size in 16 22 24 32 48 64 128; do
  convert app/icon.png -filter Lanczos -resize "${size}x${size}" -strip "PNG32:packaging/icons/${size}.png"
done
