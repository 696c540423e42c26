#!/usr/bin/env bash
# Laying a 1/12-degree source of 50 levels over the Baltic onto the bundled region made four
# times finer (512 x 584 x 15), side by side with xarray's interp (linear, pointwise) of the
# same variable at the same wet layer-cells; both sides read the file. The two sides run in
# alternating rounds and the median ratio counts. Where xarray's eight neighbours all hold
# water the values must agree; elsewhere it gives nothing, while the program keeps land out.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:?run me through bench/run}"
rounds="${QUORLEN_BENCH_ROUNDS:-5}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

xarray() {
  /usr/bin/python3 - "$work" "$1" <<'PY'
import sys, time
import numpy as np
import xarray as xr
w, check = sys.argv[1], sys.argv[2] == "check"
p = np.fromfile(w + "/points.bin").reshape(-1, 4)
best = 1e30
for _ in range(1 if check else 3):
    t0 = time.perf_counter()
    with xr.open_dataset(w + "/source.nc") as ds:
        v = ds["thetao"].interp(lat=xr.DataArray(p[:, 0], dims="p"),
                                lon=xr.DataArray(p[:, 1], dims="p"),
                                depth=xr.DataArray(p[:, 2], dims="p")).values
    best = min(best, time.perf_counter() - t0)
print(f"seconds={best:.4f}")
if check:
    both = ~np.isnan(v) & (p[:, 3] > -500)
    print(f"compared={both.sum()}")
    print(f"max_difference={np.abs(v[both] - p[both, 3]).max():.3g}")
PY
}
get() { sed -n "s/^$2=//p" <<<"$1"; }

"$bin/bench_analysis_regrid" "$root/data/bs9260.rgn" "$work"
c="$(xarray check)"
ratios=() ours=() theirs=()
for ((r = 1; r <= rounds; r++)); do
  o="$(get "$("$bin/bench_analysis_regrid" "$root/data/bs9260.rgn" "$work" time)" seconds)"
  x="$(get "$(xarray time)" seconds)"
  ours+=("$o") theirs+=("$x")
  ratios+=("$(awk -v q="$o" -v p="$x" 'BEGIN { printf "%.3f", q / p }')")
  echo "round $r:        quorlen $o s, xarray $x s, ratio ${ratios[-1]}"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "quorlen regrid: median $(median "${ours[@]}") s"
echo "xarray interp:  median $(median "${theirs[@]}") s"
echo "ratio:          median of $rounds rounds: quorlen takes $(median "${ratios[@]}")x xarray's time (target: at most 1x)"
echo "agreement:      $(get "$c" compared) layer-cells where xarray has all eight neighbours in water, largest difference $(get "$c" max_difference)"
