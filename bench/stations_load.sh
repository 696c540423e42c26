#!/usr/bin/env bash
# Loading 1,000,000 station rows: Quorlen's loader (consumeHTTPdata: split each line, bind,
# insert in one transaction, then the five indexes) against the sqlite3 shell's
# ".import --csv" of the same lines into the same schema (followed by the same indexes),
# side by side in one run on the same disk; best of three each. Quorlen's time includes
# reading the file and splitting it into lines, as the shell's does; its store is made the
# way the station window makes it.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
rows="${STATIONS_LOAD_ROWS:-1000000}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$bin/bench_stations_load" make "$work/rows.csv" "$rows"
cat "$work/rows.csv" >/dev/null

ours="$("$bin/bench_stations_load" load "$work/rows.csv" "$work/ours.sqlite" 3)"

schema="$("$bin/bench_stations_load" schema)"
indexes="create index server_id on HydroChem(server_id); create index id on HydroChem(id);
create index Latitude on HydroChem(Latitude); create index Longitude on HydroChem(Longitude);
create index ObsDate on HydroChem(ObsDate);"
best_import=1e30 best_index=1e30
for _ in 1 2 3; do
  rm -f "$work/shell.sqlite"
  sqlite3 "$work/shell.sqlite" "$schema"
  t0=$(date +%s.%N)
  sqlite3 "$work/shell.sqlite" ".import --csv $work/rows.csv HydroChem"
  t1=$(date +%s.%N)
  sqlite3 "$work/shell.sqlite" "$indexes"
  t2=$(date +%s.%N)
  best_import=$(awk -v b="$best_import" -v t="$(awk -v a="$t0" -v c="$t1" 'BEGIN{print c-a}')" 'BEGIN{print (t<b)?t:b}')
  best_index=$(awk -v b="$best_index" -v t="$(awk -v a="$t1" -v c="$t2" 'BEGIN{print c-a}')" 'BEGIN{print (t<b)?t:b}')
done
shell_rows="$(sqlite3 "$work/shell.sqlite" "select count(*) from HydroChem")"
get() { sed -n "s/^$2=//p" <<<"$1"; }
q_ins="$(get "$ours" insert_seconds)" q_idx="$(get "$ours" index_seconds)"
q_read="$(get "$ours" read_seconds)"

echo "rows:            $(get "$ours" rows) (shell $shell_rows), $(du -m "$work/rows.csv" | cut -f1) MB of text"
awk -v n="$rows" -v qr="$q_read" -v qi="$q_ins" -v qx="$q_idx" -v si="$best_import" -v sx="$best_index" 'BEGIN {
  printf "quorlen insert:  %.2f s, %.0f rows/s   (+ indexes %.2f s: %.0f rows/s)\n", qi, n / qi, qx, n / (qi + qx)
  printf "                 of which reading the file and splitting it into lines %.2f s\n", qr
  printf "sqlite3 .import: %.2f s, %.0f rows/s   (+ indexes %.2f s: %.0f rows/s)\n", si, n / si, sx, n / (si + sx)
  printf "ratio:           %.2f of the shell'"'"'s rows/s on the inserts, %.2f with the indexes (target 0.8)\n", si / qi, (si + sx) / (qi + qx)
}'
