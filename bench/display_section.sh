#!/usr/bin/env bash
# Section of the Baltic grid four times finer (512 x 584 x 15) along five vertices at the
# highest quality into 1600 x 900 pixels, and a zoomed colour drawing of 40 x 40 cells at
# 1600 x 1200. Processor seconds, the best of several repeats; target for the section:
# under 0.05 s.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}/bench_display_section"
root="${QUORLEN_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
echo "== Cross section and zoomed drawing (processor time, best of 7)"
"$bin" "$root/data/bs9260.rgn" 7 | sed 's/^/  /'
