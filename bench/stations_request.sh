#!/usr/bin/env bash
# Duplicate removal on 10,000 and 100,000 stations (5 % duplicates), and a local station
# file of 1,000,000 rows requested into the store (selection, loading, indexes, duplicate
# removal) side by side with the sqlite3 shell doing the same selection with "attach" and
# "insert ... select" and creating the same indexes.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
get() { sed -n "s/^$2=//p" <<<"$1"; }

dup="$("$bin/bench_stations_request" duplicates "$work")"
a="$(get "$dup" stations_10000_seconds)"; b="$(get "$dup" stations_100000_seconds)"
echo "duplicates 10,000:    $a s ($(get "$dup" stations_10000_removed) removed)"
echo "duplicates 100,000:   $b s ($(get "$dup" stations_100000_removed) removed)"
awk -v a="$a" -v b="$b" 'BEGIN { printf "growth:               %.1fx the time for 10x the stations\n", b / a }'

ours="$("$bin/bench_stations_request" request "$work" 1000000)"
sqlite3 "$work/local.sqlite" .schema | grep -i "create table" >"$work/schema.sql"
rm -f "$work/shell.sqlite"
sqlite3 "$work/shell.sqlite" <"$work/schema.sql"
cat "$work/local.sqlite" >/dev/null
t0=$(date +%s.%N)
sqlite3 "$work/shell.sqlite" <<SQL
attach '$work/local.sqlite' as l;
begin;
insert into HydroChem select * from l.Hydrochem where (Latitude between 50.00000 and 70.00000) and (Longitude between 5.00000 and 35.00000) and (ObsDate between '1985-01-01' and '2030-12-31') and (mod(julianday(ObsDate) - julianday('1985-01-01'), 365.0) <= 364);
commit;
create index if not exists i1 on HydroChem(server_id);
create index if not exists i2 on HydroChem(id);
create index if not exists i3 on HydroChem(Latitude);
create index if not exists i4 on HydroChem(Longitude);
create index if not exists i5 on HydroChem(ObsDate);
SQL
t1=$(date +%s.%N)
shell_rows="$(sqlite3 "$work/shell.sqlite" 'select count(*) from HydroChem')"
q="$(get "$ours" request_seconds)"
s="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')"
echo "request 1M rows:      $q s ($(get "$ours" rows) rows kept after duplicate removal)"
echo "sqlite3 shell:        $s s ($shell_rows rows)"
awk -v q="$q" -v s="$s" 'BEGIN { printf "ratio:                quorlen runs at %.2f of the shell'"'"'s speed (target: at least 0.5)\n", s / q }'
echo "  of which indexes:   $(get "$ours" split_indexes_seconds) s"
echo "  duplicate scan:     $(get "$ours" split_duplicate_scan_seconds) s"
echo "  copy and counts:    $(get "$ours" split_copy_and_counts_seconds) s"
echo "station list (window, at the end of a request): $(get "$ours" station_list_seconds) s"
