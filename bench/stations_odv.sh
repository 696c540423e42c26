#!/usr/bin/env bash
# Importing a 1,000,000-sample ODV generic spreadsheet (written by Quorlen's export: metadata
# on every line, 12 parameters with their quality columns, a quarter of the values empty):
# Quorlen's conversion (read, split on tabs, map columns and flags, insert in one
# transaction, then the five indexes) against pandas.read_csv (C engine, tab-separated, the
# two comment lines skipped) of the same file into a DataFrame, side by side in one run with
# the file in the page cache; best of three each.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
rows="${STATIONS_ODV_ROWS:-1000000}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

made="$("$bin/bench_stations_odv" make "$work/odv.txt" "$rows")"
cat "$work/odv.txt" >/dev/null
ours="$("$bin/bench_stations_odv" convert "$work/odv.txt" "$work/ours.sqlite" 3)"
pandas="$(/usr/bin/python3 - "$work/odv.txt" <<'PY'
import sys, time
import pandas as pd
path = sys.argv[1]
best = best_cpu = 1e30
for _ in range(3):
    t0, c0 = time.perf_counter(), time.process_time()
    frame = pd.read_csv(path, sep="\t", skiprows=2, engine="c")
    best = min(best, time.perf_counter() - t0)
    best_cpu = min(best_cpu, time.process_time() - c0)
print(f"rows={len(frame)}")
print(f"seconds={best:.3f}")
print(f"cpu_seconds={best_cpu:.3f}")
PY
)"
get() { sed -n "s/^$2=//p" <<<"$1"; }

echo "spreadsheet:     $(get "$ours" rows) samples (pandas $(get "$pandas" rows) rows), $(du -m "$work/odv.txt" | cut -f1) MB; written by saveodv's export in $(get "$made" export_seconds) s"
echo "quorlen import:  $(get "$ours" convert_seconds) s (processor $(get "$ours" convert_cpu_seconds) s), into a station file with indexes"
echo "pandas read_csv: $(get "$pandas" seconds) s (processor $(get "$pandas" cpu_seconds) s), into a DataFrame in memory"
awk -v q="$(get "$ours" convert_seconds)" -v p="$(get "$pandas" seconds)" \
  -v qc="$(get "$ours" convert_cpu_seconds)" -v pc="$(get "$pandas" cpu_seconds)" \
  'BEGIN { printf "ratio:           quorlen takes %.2f of pandas'"'"' time (processor %.2f)\n", q / p, qc / pc }'

# The same number of samples as a SeaDataNet download (mapping block, metadata on a station's
# first line only, padded numbers, SeaDataNet flags, pressure, oxygen per kilogram through the
# in-situ density): Quorlen's conversion against pandas.read_csv of the file plus an SQLite
# insert of its rows (one transaction, a table of as many columns), best of three each.
"$bin/bench_stations_odv" make-sdn "$work/sdn.txt" "$rows"
cat "$work/sdn.txt" >/dev/null
heads="$(grep -c '^//' "$work/sdn.txt")"
ours="$("$bin/bench_stations_odv" convert "$work/sdn.txt" "$work/sdn.sqlite" 3)"
pandas="$(/usr/bin/python3 - "$work/sdn.txt" "$heads" "$work/pandas.sqlite" <<'PY'
import os, sqlite3, sys, time
import pandas as pd
path, heads, db = sys.argv[1], int(sys.argv[2]), sys.argv[3]
best = best_cpu = 1e30
for _ in range(3):
    if os.path.exists(db):
        os.remove(db)
    t0, c0 = time.perf_counter(), time.process_time()
    frame = pd.read_csv(path, sep="\t", skiprows=heads, engine="c")
    con = sqlite3.connect(db)
    cols = ", ".join(f"c{i}" for i in range(frame.shape[1]))
    con.execute(f"create table t({cols})")
    with con:
        con.executemany(f"insert into t values ({', '.join('?' * frame.shape[1])})",
                        frame.itertuples(index=False, name=None))
    con.close()
    best = min(best, time.perf_counter() - t0)
    best_cpu = min(best_cpu, time.process_time() - c0)
print(f"rows={len(frame)}")
print(f"seconds={best:.3f}")
print(f"cpu_seconds={best_cpu:.3f}")
PY
)"
echo "SeaDataNet download: $(get "$ours" rows) samples (pandas $(get "$pandas" rows) rows), $(du -m "$work/sdn.txt" | cut -f1) MB"
echo "quorlen import:      $(get "$ours" convert_seconds) s (processor $(get "$ours" convert_cpu_seconds) s), into a station file with indexes"
echo "pandas + SQLite:     $(get "$pandas" seconds) s (processor $(get "$pandas" cpu_seconds) s), read_csv and an insert of the rows"
awk -v q="$(get "$ours" convert_seconds)" -v p="$(get "$pandas" seconds)" \
  -v qc="$(get "$ours" convert_cpu_seconds)" -v pc="$(get "$pandas" cpu_seconds)" \
  'BEGIN { printf "ratio:               quorlen takes %.2f of their time (processor %.2f)\n", q / p, qc / pc }'
