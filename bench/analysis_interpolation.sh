#!/usr/bin/env bash
# Interpolation of the bundled Baltic region from the demo stations, and of the same block
# means on a grid four times finer in each direction, side by side in one run with scipy's
# griddata (linear) interpolating the block means layer by layer onto the same wet cells;
# griddata's own calls are timed, not Python's start-up.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:?run me through bench/run}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

ours="$("$bin/bench_analysis_interpolation" "$root/data/bs9260.rgn" "$root/data/stations.sqlite" "$work")"
scipy="$(/usr/bin/python3 - "$work" <<'PY'
import sys, time
import numpy as np
from scipy.interpolate import griddata
w = sys.argv[1]
pts = np.loadtxt(w + "/points.txt")
wet = np.loadtxt(w + "/wet.txt", dtype=np.int64)
best = best_cpu = 1e30
for _ in range(5):
    total = cpu = 0.0
    for k in np.unique(wet[:, 2]):
        p = pts[pts[:, 2] == k]
        t = wet[wet[:, 2] == k][:, :2].astype(float)
        if len(p) < 3:
            continue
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
)"
get() { sed -n "s/^$2=//p" <<<"$1"; }
bs="$(get "$ours" baltic_seconds)"; bss="$(get "$ours" baltic_serial_seconds)"
fs="$(get "$ours" fine_seconds)"; fss="$(get "$ours" fine_serial_seconds)"
sp="$(get "$scipy" seconds)"
echo "block means:          $(get "$ours" block_means) (TEMP, 3 x 3 cell blocks)"
echo "Baltic 128 x 146:     $bs s (serial passes $bss s)"
echo "finer 512 x 584:      $fs s (serial passes $fss s), $(get "$scipy" targets) wet layer-cells"
echo "scipy griddata:       $sp s"
awk -v q="$fs" -v p="$sp" 'BEGIN { printf "ratio:                quorlen takes %.2fx griddata'"'"'s time (target: at most 3x)\n", q / p }'
awk -v q="$(get "$ours" fine_serial_cpu_seconds)" -v p="$(get "$scipy" cpu_seconds)" \
  'BEGIN { printf "processor time:       %.3f s against %.3f s: %.2fx (serial passes)\n", q, p, q / p }'
awk -v v="$(get "$ours" fine_visits)" -v t="$fss" 'BEGIN { printf "cell visits:          %.3g per second (serial, finer grid)\n", v / t }'
awk -v a="$bs" -v b="$fs" 'BEGIN { printf "growth:               %.1fx the Baltic time for 16x the cells\n", b / a }'
