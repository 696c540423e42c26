#!/usr/bin/env bash
# "Calculate" with two isosurfaces over the Baltic four times finer (512 x 584 x 15) beside a
# full selection and a bare pass over the same layer-cells; a new region grid with lake
# removal and Tukey smoothing of a 4000 x 4000 synthetic region, beside scipy doing the same
# steps (ndimage.label for the lakes, a masked 3 x 3 correlation for the smoothing) on the
# same depths. Only the computing calls are timed on the scipy side; both sides report
# processor seconds.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:?run me through bench/run}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

ours="$("$bin/bench_analysis_calculate" "$root/data/bs9260.rgn" "$work")"
scipy="$(/usr/bin/python3 - "$work" <<'PY'
import sys, time
import numpy as np
from scipy import ndimage
w = sys.argv[1]
n = 4000
D0 = np.fromfile(w + "/depth.f32", dtype=np.float32).reshape(n, n)
W = np.array([[.05, .13, .05], [.13, .28, .13], [.05, .13, .05]])
t0 = time.process_time()
D = np.where(D0 > 1e-6, D0, np.float32(0))
t1 = time.process_time()
labels, _ = ndimage.label(D >= 0.01)  # side neighbours only
D[labels != labels[99, 99]] = 0
t2 = time.process_time()
mask = (D > 1e-6).astype(np.float64)
G = D.astype(np.float64)
num = ndimage.correlate(G * mask, W, mode="constant", cval=0.0)
wsum = ndimage.correlate(mask, W, mode="constant", cval=0.0)
S = np.where(mask > 0, num + (1 - wsum) * G, G).astype(np.float32)
t3 = time.process_time()
print(f"average_seconds={t1 - t0:.3f}")
print(f"lakes_seconds={t2 - t1:.3f}")
print(f"smooth_seconds={t3 - t2:.3f}")
print(f"wet_kept={int((S > 0).sum())}")
PY
)"
get() { sed -n "s/^$2=//p" <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ci="$(get "$ours" calc_iso_seconds)"; cf="$(get "$ours" calc_full_seconds)"
cb="$(get "$ours" calc_bare_seconds)"
echo "calculate, 512 x 584 cells, $(get "$ours" calc_layer_cells) layer-cells:"
echo "  two isosurfaces:    $ci s ($(get "$ours" calc_iso_volume_km3) km^3 selected)"
echo "  full selection:     $cf s ($(get "$ours" calc_full_volume_km3) km^3 of water)"
echo "  bare pass:          $cb s (sum of thickness x area only)"
echo "  ratios:             isosurfaces $(ratio "$ci" "$cb")x and full selection $(ratio "$cf" "$cb")x the bare pass"
ga="$(get "$ours" grid_average_seconds)"; gl="$(get "$ours" grid_lakes_seconds)"
gs="$(get "$ours" grid_smooth_seconds)"
sa="$(get "$scipy" average_seconds)"; sl="$(get "$scipy" lakes_seconds)"
ss="$(get "$scipy" smooth_seconds)"
echo "new grid, 4000 x 4000 cells, lakes removed and smoothed:"
echo "  whole command:      $(get "$ours" grid_seconds) s, writing included (plain n = 1: $(get "$ours" grid_plain_seconds) s)"
echo "  peak memory:        $(get "$ours" grid_peak_mib) MiB (the region's depths alone: $(get "$ours" grid_region_mib) MiB)"
echo "  averaging:          $ga s against scipy $sa s: $(ratio "$ga" "$sa")x"
echo "  lake removal:       $gl s against scipy $sl s: $(ratio "$gl" "$sl")x"
echo "  smoothing:          $gs s against scipy $ss s: $(ratio "$gs" "$ss")x"
echo "  wet cells kept:     $(get "$ours" grid_wet_kept) (scipy $(get "$scipy" wet_kept))"
