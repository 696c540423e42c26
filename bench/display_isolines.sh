#!/usr/bin/env bash
# Isolines side by side with matplotlib in one run: 30 levels over a smooth 500 x 500 field,
# drawn into a 1000 x 1000 image and saved as PNG (processor time, best of the repeats);
# then the writing speed of colour drawings as Encapsulated PostScript (facet colour of the
# Baltic region, fast colour of a million cells). Usage: bench/display_isolines.sh [build dir].
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QUORLEN_BENCH_BIN:+$QUORLEN_BENCH_BIN/..}}"
build="${build:-$root/build-bench}"
bin="$build/bin/bench_display_isolines"
[[ -x "$bin" ]] || { echo "display_isolines.sh: $bin not built" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/quorlen-rt.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
work="$(mktemp -d /tmp/quorlen-bench-isolines.XXXXXX)"
trap 'rm -rf "$work"' EXIT
repeat=7

echo "== Isolines, 30 levels over 500 x 500 cells into a 1000 x 1000 PNG (best of $repeat, processor time)"
ours=$("$bin" isolines 500 1000 1000 "$work/ours.png" $repeat)
mpl=$(/usr/bin/python3 "$root/bench/display_isolines.py" 500 1000 1000 "$work/mpl.png" $repeat)
printf '  quorlen isolines + PNG      %7.3f s\n' "$ours"
printf '  matplotlib contour + PNG    %7.3f s\n' "$mpl"
awk -v a="$ours" -v b="$mpl" 'BEGIN { printf "  ratio quorlen / matplotlib  %.2f (target <= 1)\n", a / b }'

eps() { # title, source, drawing
  echo "== Encapsulated PostScript of $1 at 1600 x 1200 (best of 3)"
  read -r t mb plain < <("$bin" eps "$2" "$3" 1600 1200 "$work/ours.eps" 3)
  awk -v t="$t" -v mb="$mb" -v p="$plain" 'BEGIN {
    printf "  file %.1f MB, drawing with PostScript %.3f s, drawing alone %.3f s\n", mb, t, p
    printf "  %.0f MB/s overall, %.0f MB/s for the PostScript part\n", mb / t, mb / (t - p) }'
}
eps "facet colour, Baltic region (bs9260.rgn)" "$root/data/bs9260.rgn" colour
eps "fast colour, 1000 x 1000 cells" square:1000 fastcolour
