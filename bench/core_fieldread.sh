#!/usr/bin/env bash
# Reading a large text field file (400 x 400 cells, 30 layers): Quorlen's reader against
# pandas.read_csv (C engine) reading the same layer numbers as a whitespace-separated
# table, side by side in one run, both files in the page cache; best of three each.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$bin/bench_core_fieldread" make "$work/big.fld" "$work/big.txt" 400 400 30
cat "$work/big.fld" "$work/big.txt" >/dev/null

ours="$("$bin/bench_core_fieldread" read "$work/big.fld" 3)"
pandas="$(/usr/bin/python3 - "$work/big.txt" <<'PY'
import os, sys, time
import pandas as pd
path = sys.argv[1]
best = 1e30
for _ in range(3):
    t0 = time.perf_counter()
    frame = pd.read_csv(path, sep=r"\s+", header=None, engine="c")
    best = min(best, time.perf_counter() - t0)
print(f"rows={len(frame)}")
print(f"file_mb={os.path.getsize(path) / 1e6:.1f}")
print(f"seconds={best:.3f}")
PY
)"
get() { sed -n "s/^$2=//p" <<<"$1"; }

echo "field file:      $(get "$ours" file_mb) MB (pandas table $(get "$pandas" file_mb) MB, $(get "$pandas" rows) rows)"
echo "quorlen read:    $(get "$ours" seconds) s, $(get "$ours" mb_per_s) MB/s"
echo "pandas read_csv: $(get "$pandas" seconds) s"
awk -v q="$(get "$ours" seconds)" -v p="$(get "$pandas" seconds)" \
  'BEGIN { printf "ratio:           quorlen takes %.2f of pandas'"'"' time (%.1fx faster)\n", q / p, p / q }'
awk -v peak="$(get "$ours" peak_mb)" -v raw="$(get "$ours" raw_float_mb)" -v base="$(get "$ours" baseline_mb)" \
  'BEGIN { printf "memory:          peak %.1f MB (process before reading %.1f MB) for %.1f MB of float values: %.2fx\n", peak, base, raw, peak / raw }'
