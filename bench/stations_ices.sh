#!/usr/bin/env bash
# Converting a 1,000,000-line ICES export (the provider's column titles shuffled, a quarter of
# the values empty): Quorlen's conversion (read, split on tabs, find the columns, derive,
# insert in one transaction, then the five indexes) against the sqlite3 shell's
# ".import --csv" of the same rows into the same table (then the same indexes), side by side
# in one run on the same disk; best of three each, in wall-clock and in processor time. The
# shell's CSV is the converted table itself, so both load exactly the same rows.
# needs: bench_stations_load
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
rows="${STATIONS_ICES_ROWS:-1000000}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$bin/bench_stations_ices" make "$work/export.txt" "$rows"
cat "$work/export.txt" >/dev/null
ours="$("$bin/bench_stations_ices" convert "$work/export.txt" "$work/ours.sqlite" 3)"
sqlite3 -csv "$work/ours.sqlite" "select * from HydroChem" >"$work/rows.csv"
cat "$work/rows.csv" >/dev/null

schema="$("$bin/bench_stations_load" schema)"
indexes="create index server_id on HydroChem(server_id); create index id on HydroChem(id);
create index Latitude on HydroChem(Latitude); create index Longitude on HydroChem(Longitude);
create index ObsDate on HydroChem(ObsDate);"
min() { awk -v a="$1" -v b="$2" 'BEGIN{print (a<b)?a:b}'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN{print a+b}'; }
TIMEFORMAT='%R %U %S'
best_import=1e30 best_all=1e30 cpu_import=1e30 cpu_all=1e30
for _ in 1 2 3; do
  rm -f "$work/shell.sqlite"
  sqlite3 "$work/shell.sqlite" "$schema"
  read -r wi ui si < <({ time sqlite3 "$work/shell.sqlite" ".import --csv $work/rows.csv HydroChem" >/dev/null; } 2>&1)
  read -r wx ux sx < <({ time sqlite3 "$work/shell.sqlite" "$indexes" >/dev/null; } 2>&1)
  best_import=$(min "$best_import" "$wi")
  best_all=$(min "$best_all" "$(sum "$wi" "$wx")")
  cpu_import=$(min "$cpu_import" "$(sum "$ui" "$si")")
  cpu_all=$(min "$cpu_all" "$(sum "$(sum "$ui" "$si")" "$(sum "$ux" "$sx")")")
done
shell_rows="$(sqlite3 "$work/shell.sqlite" "select count(*) from HydroChem")"
get() { sed -n "s/^$2=//p" <<<"$1"; }
q="$(get "$ours" convert_seconds)" qc="$(get "$ours" convert_cpu_seconds)"

echo "lines:           $(get "$ours" rows) (shell $shell_rows); export $(du -m "$work/export.txt" | cut -f1) MB, CSV $(du -m "$work/rows.csv" | cut -f1) MB"
awk -v n="$rows" -v q="$q" -v qc="$qc" -v si="$best_import" -v sa="$best_all" -v ci="$cpu_import" -v ca="$cpu_all" 'BEGIN {
  printf "quorlen convert: %.2f s, %.0f lines/s (rows and indexes); processor %.2f s\n", q, n / q, qc
  printf "sqlite3 .import: %.2f s, %.0f lines/s; processor %.2f s\n", si, n / si, ci
  printf "  with indexes:  %.2f s, %.0f lines/s; processor %.2f s\n", sa, n / sa, ca
  printf "ratio:           %.2f of the shell'"'"'s lines/s with the indexes on both sides (processor %.2f),\n", sa / q, ca / qc
  printf "                 %.2f against its bare .import (processor %.2f); target 0.8\n", si / q, ci / qc
}'
