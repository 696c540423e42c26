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
rounds=3

"$bin" table >"$work/table.txt"
# The palette range and step of the field, for the matplotlib side.
read -r vmin vmax step < <("$bin" colour 1000 1000 1000 "$work/probe.png" fast 1 2>&1 >/dev/null |
                           awk '/^range/ {print $2, $3, $5}')

echo "== Colour drawing of 1000 x 1000 cells into a 1000 x 1000 PNG (processor time, best of $rounds rounds of $repeat)"
# Rounds alternate between the two sides, so that a busy spell of the machine does not
# fall on one side only.
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
fast="" smart="" imshow="" pcolor=""
for ((r = 0; r < rounds; r++)); do
  read -r t fastdraw fastmem < <("$bin" colour 1000 1000 1000 "$work/ours_fast.png" fast $repeat 2>/dev/null)
  fast=$(best "$t" "$fast")
  read -r t smartdraw smartmem < <("$bin" colour 1000 1000 1000 "$work/ours_smart.png" smart $repeat 2>/dev/null)
  smart=$(best "$t" "$smart")
  mpl=$(/usr/bin/python3 "$root/bench/display_matplotlib.py" 1000 1000 1000 "$work/table.txt" \
        "$work/mpl.png" $repeat "$vmin" "$vmax" "$step")
  imshow=$(best "$(awk '/^imshow/ {print $2}' <<<"$mpl")" "$imshow")
  pcolor=$(best "$(awk '/^pcolormesh/ {print $2}' <<<"$mpl")" "$pcolor")
done
printf '  quorlen fast colour + PNG   %7.3f s (peak %d MiB)\n' "$fast" $((fastmem / 1024))
printf '  quorlen smart colour + PNG  %7.3f s (peak %d MiB)\n' "$smart" $((smartmem / 1024))
printf '  matplotlib imshow + PNG     %7.3f s\n' "$imshow"
printf '  matplotlib pcolormesh + PNG %7.3f s\n' "$pcolor"
awk -v a="$fast" -v b="$imshow" -v c="$pcolor" -v s="$smart" 'BEGIN {
  printf "  ratio fast colour / imshow      %.2f (target <= 0.5)\n", a / b
  printf "  ratio smart colour / imshow     %.2f\n", s / b
  printf "  ratio fast colour / pcolormesh  %.2f\n", a / c }'

echo "== Baltic region (bs9260.rgn) at 1600 x 1200, smooth temperature (processor time, best of $repeat)"
for cmd in colour surface; do
  read -r t mem < <("$bin" region "$region" $cmd 1600 1200 $repeat)
  printf '  %-8s %7.4f s, peak %d MiB\n' "$cmd" "$t" $((mem / 1024))
done

echo "== Start-up default drawing of the Baltic region (region load + depth, 638 x 450)"
printf '  %s s\n' "$("$bin" startup "$region")"

echo "== Facet depth order: n x n surface, facets, seconds, ns per facet*log2(facets)"
"$bin" sort | awk '{printf "  %5d %9d %8.4f %6.2f\n", $1, $2, $3, $4}'
