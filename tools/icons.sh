#!/usr/bin/env bash
# Renders the program's icon (resources/icons/velmora.svg) at the sizes that
# desktops ask for, into resources/icons/. Needs rsvg-convert (librsvg2-bin).
# The 48-pixel icon the program itself shows, resources/velmora.png, is kept
# as it is.
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../resources/icons" && pwd)"
for size in 16 32 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/velmora.svg" -o "$icons/velmora-$size.png"
done
