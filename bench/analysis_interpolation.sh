#!/usr/bin/env bash
# Interpolation of the bundled Baltic region from the demo stations, and of the same block
# means on a grid four times finer in each direction, side by side with scipy's griddata
# (linear) interpolating the block means layer by layer onto the same wet cells; griddata's
# own calls are timed, not Python's start-up. On a shared machine the two sides run in
# alternating rounds and the median ratio counts; a plain copy of 256 MB in the same rounds
# gives the memory bandwidth the sweeps can at best use.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:?run me through bench/run}"
rounds="${QUORLEN_BENCH_ROUNDS:-5}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

scipy() {
  /usr/bin/python3 - "$work" <<'PY'
import sys, time
import numpy as np
from scipy.interpolate import griddata
w = sys.argv[1]
pts = np.loadtxt(w + "/points.txt")
wet = np.loadtxt(w + "/wet.txt", dtype=np.int64)
layers = []
for k in np.unique(wet[:, 2]):
    p = pts[pts[:, 2] == k]
    if len(p) >= 3:
        layers.append((p, wet[wet[:, 2] == k][:, :2].astype(float)))
best = best_cpu = 1e30
for _ in range(3):
    total = cpu = 0.0
    for p, t in layers:
        t0, c0 = time.perf_counter(), time.process_time()
        griddata(p[:, :2], p[:, 3], t, method="linear")
        total += time.perf_counter() - t0
        cpu += time.process_time() - c0
    best = min(best, total)
    best_cpu = min(best_cpu, cpu)
print(f"seconds={best:.4f}")
print(f"cpu_seconds={best_cpu:.4f}")
print(f"targets={len(wet)}")
PY
}
get() { sed -n "s/^$2=//p" <<<"$1"; }

ours="$("$bin/bench_analysis_interpolation" "$root/data/bs9260.rgn" "$root/data/stations.sqlite" "$work")"
ratios=() fines=() sps=() copies=()
for ((r = 1; r <= rounds; r++)); do
  o="$("$bin/bench_analysis_interpolation" "$root/data/bs9260.rgn" "$root/data/stations.sqlite" "$work" fine)"
  s="$(scipy)"
  f="$(get "$o" fine_seconds)" p="$(get "$s" seconds)"
  fines+=("$f") sps+=("$p") copies+=("$(get "$o" copy_gb_per_second)")
  ratios+=("$(awk -v q="$f" -v p="$p" 'BEGIN { printf "%.3f", q / p }')")
  echo "round $r:              quorlen $f s, griddata $p s, ratio ${ratios[-1]}"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mf="$(median "${fines[@]}")" mr="$(median "${ratios[@]}")" mc="$(median "${copies[@]}")"
bs="$(get "$ours" baltic_seconds)"; bss="$(get "$ours" baltic_serial_seconds)"
fss="$(get "$ours" fine_serial_seconds)"
echo "block means:          $(get "$ours" block_means) (TEMP, 3 x 3 cell blocks)"
echo "Baltic 128 x 146:     $bs s (serial passes $bss s)"
echo "finer 512 x 584:      median $mf s (serial passes $fss s), $(get "$ours" fine_wet) wet layer-cells"
echo "scipy griddata:       median $(median "${sps[@]}") s"
echo "ratio:                median of $rounds rounds: quorlen takes ${mr}x griddata's time (target: at most 1x)"
awk -v q="$(get "$ours" fine_serial_cpu_seconds)" -v p="$(get "$s" cpu_seconds)" \
  'BEGIN { printf "processor time:       %.3f s against %.3f s: %.2fx (serial passes)\n", q, p, q / p }'
v="$(get "$ours" fine_visits)"
awk -v v="$v" -v t="$mf" -v ts="$fss" -v c="$mc" 'BEGIN {
  printf "cell visits:          %.3g per second (both cores), %.3g serial (sweeps x 3 x wet cells)\n", v / t, v / ts
  printf "memory:               copy %.1f GB/s; a visit reading and writing one 4-byte value at that rate: %.3g per second, %.0f%% reached\n", c, c * 1e9 / 8, 100 * (v / t) / (c * 1e9 / 8) }'
echo "field hash:           $(get "$ours" fine_field_hash) (the same bits from one build to the next)"
