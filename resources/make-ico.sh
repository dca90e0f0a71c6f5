#!/usr/bin/env bash
# Packs the icon's PNGs (make-icon.sh draws them) into the Windows icon that
# VT4410.rc builds into the program: 16, 32 and 48 pixels as bitmaps, 256 as
# PNG, all 8 bits a channel, as Windows reads icons.
set -euo pipefail
cd "$(dirname "$0")"
convert VT4410-16.png VT4410-32.png VT4410-48.png VT4410-256.png -depth 8 VT4410.ico
