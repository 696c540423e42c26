#!/usr/bin/env bash
# Drawing benchmarks, side by side with matplotlib in one run: fast and smart colour of a
# 1000 x 1000-cell field into a 1000 x 1000 PNG; facet colour and 3D surface of the Baltic
# region at 1600 x 1200 (time and peak memory); the default drawing at start-up; growth of
# the facet depth order. Times are processor seconds, the best of several repeats.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}/bench_display_drawing"
root="${QUORLEN_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
work="$(mktemp -d /tmp/quorlen-bench-display.XXXXXX)"
trap 'rm -rf "$work"' EXIT
region="$root/data/bs9260.rgn"
repeat=9

"$bin" table >"$work/table.txt"
# The palette range and step of the field, for the matplotlib side.
read -r vmin vmax step < <("$bin" colour 1000 1000 1000 "$work/probe.png" fast 1 2>&1 >/dev/null |
                           awk '/^range/ {print $2, $3, $5}')

echo "== Colour drawing of 1000 x 1000 cells into a 1000 x 1000 PNG (best of $repeat, processor time)"
read -r fast fastdraw fastmem < <("$bin" colour 1000 1000 1000 "$work/ours_fast.png" fast $repeat)
read -r smart smartdraw smartmem < <("$bin" colour 1000 1000 1000 "$work/ours_smart.png" smart $repeat)
mpl=$(/usr/bin/python3 "$root/bench/display_matplotlib.py" 1000 1000 1000 "$work/table.txt" \
      "$work/mpl.png" $repeat "$vmin" "$vmax" "$step")
imshow=$(awk '/^imshow/ {print $2}' <<<"$mpl")
pcolor=$(awk '/^pcolormesh/ {print $2}' <<<"$mpl")
printf '  quorlen fast colour + PNG   %7.3f s (drawing %.3f s, peak %d MiB)\n' "$fast" "$fastdraw" $((fastmem / 1024))
printf '  quorlen smart colour + PNG  %7.3f s (drawing %.3f s, peak %d MiB)\n' "$smart" "$smartdraw" $((smartmem / 1024))
printf '  matplotlib imshow + PNG     %7.3f s\n' "$imshow"
printf '  matplotlib pcolormesh + PNG %7.3f s\n' "$pcolor"
awk -v a="$fast" -v b="$imshow" -v c="$pcolor" -v s="$smart" 'BEGIN {
  printf "  ratio fast colour / imshow      %.2f (target <= 0.5)\n", a / b
  printf "  ratio smart colour / imshow     %.2f\n", s / b
  printf "  ratio fast colour / pcolormesh  %.2f\n", a / c }'

echo "== Baltic region (bs9260.rgn) at 1600 x 1200, smooth temperature (best of $repeat, processor time)"
for cmd in colour surface; do
  read -r t mem < <("$bin" region "$region" $cmd 1600 1200 $repeat)
  printf '  %-8s %7.4f s, peak %d MiB\n' "$cmd" "$t" $((mem / 1024))
done

echo "== Start-up default drawing of the Baltic region (region load + depth, 638 x 450)"
printf '  %s s\n' "$("$bin" startup "$region")"

echo "== Facet depth order: n x n surface, facets, seconds, ns per facet*log2(facets)"
"$bin" sort | awk '{printf "  %5d %9d %8.4f %6.2f\n", $1, $2, $3, $4}'
