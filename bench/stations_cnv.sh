#!/usr/bin/env bash
# Importing 1000 raw Sea-Bird casts of 2000 scans each (NMEA header, seven columns): Quorlen's
# import (parse every file, downcast, 1 m bins, depth from pressure through TEOS-10, one
# station file with indexes) against pandas.read_csv (C engine, whitespace-separated) of the
# same casts' data lines into DataFrames, side by side in one run; best of three each.
# Target: at most twice pandas' time.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
casts="${STATIONS_CNV_CASTS:-1000}"
scans="${STATIONS_CNV_SCANS:-2000}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$bin/bench_stations_cnv" make "$work/casts" "$casts" "$scans"
cat "$work"/casts/*.cnv >/dev/null
ours="$("$bin/bench_stations_cnv" convert "$work/casts" "$work/ours.sqlite" 3)"
pandas="$(/usr/bin/python3 - "$work/casts" <<'PY'
import glob, sys, time
import pandas as pd
paths = sorted(glob.glob(sys.argv[1] + "/*.cnv"))
# Where each file's data lines start, found once: the benchmark times the reading of numbers.
starts = []
for p in paths:
    with open(p, "rb") as f:
        starts.append(next(i for i, l in enumerate(f) if l.strip() == b"*END*") + 1)
best = best_cpu = 1e30
for _ in range(3):
    t0, c0 = time.perf_counter(), time.process_time()
    rows = sum(len(pd.read_csv(p, sep=r"\s+", header=None, skiprows=s, engine="c"))
               for p, s in zip(paths, starts))
    best = min(best, time.perf_counter() - t0)
    best_cpu = min(best_cpu, time.process_time() - c0)
print(f"rows={rows}")
print(f"seconds={best:.3f}")
print(f"cpu_seconds={best_cpu:.3f}")
PY
)"
get() { sed -n "s/^$2=//p" <<<"$1"; }

echo "casts:           $(get "$ours" casts) of $scans scans ($(get "$pandas" rows) data lines), $(du -sm "$work/casts" | cut -f1) MB; $(get "$ours" rows) binned samples stored"
echo "quorlen import:  $(get "$ours" convert_seconds) s (processor $(get "$ours" convert_cpu_seconds) s), into a station file with indexes"
echo "pandas read_csv: $(get "$pandas" seconds) s (processor $(get "$pandas" cpu_seconds) s), the data lines into DataFrames"
awk -v q="$(get "$ours" convert_seconds)" -v p="$(get "$pandas" seconds)" \
  -v qc="$(get "$ours" convert_cpu_seconds)" -v pc="$(get "$pandas" cpu_seconds)" \
  'BEGIN { printf "ratio:           quorlen takes %.2f of pandas'"'"' time (processor %.2f); target at most 2\n", q / p, qc / pc }'
