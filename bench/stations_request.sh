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

# The two sides alternate for $QUORLEN_BENCH_ROUNDS rounds (3 by default) on a fresh store
# each; medians count. Processor time is shown beside the wall clock, since on a shared
# machine the wall clock also measures the others' use of the disk.
rounds="${QUORLEN_BENCH_ROUNDS:-3}"
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
qs=() qcs=() ss=() scs=() ratios=() ix=() dp=() cc=()
for ((r = 1; r <= rounds; r++)); do
  rm -f "$work"/embed.sqlite*
  ours="$("$bin/bench_stations_request" request "$work" 1000000)"
  if [[ ! -f "$work/schema.sql" ]]; then
    sqlite3 "$work/local.sqlite" .schema | grep -i "create table" >"$work/schema.sql"
  fi
  rm -f "$work/shell.sqlite"
  sqlite3 "$work/shell.sqlite" <"$work/schema.sql"
  cat "$work/local.sqlite" >/dev/null
  TIMEFORMAT='%R %U %S'
  shell_time="$( { time sqlite3 "$work/shell.sqlite" <<SQL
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
} 2>&1 )"
  read -r s su ssy <<<"$shell_time"
  q="$(get "$ours" request_seconds)" qc="$(get "$ours" request_cpu_seconds)"
  qs+=("$q") qcs+=("$qc") ss+=("$s") scs+=("$(awk -v a="$su" -v b="$ssy" 'BEGIN { printf "%.3f", a + b }')")
  ix+=("$(get "$ours" split_indexes_seconds)") dp+=("$(get "$ours" split_duplicate_scan_seconds)")
  cc+=("$(get "$ours" split_copy_and_deletions_seconds)")
  ratios+=("$(awk -v q="$q" -v s="$s" 'BEGIN { printf "%.3f", q / s }')")
  echo "round $r:              quorlen $q s (processor $qc s), shell $s s (processor ${scs[-1]} s), ratio ${ratios[-1]}"
done
shell_rows="$(sqlite3 "$work/shell.sqlite" 'select count(*) from HydroChem')"
echo "request 1M rows:      median $(median "${qs[@]}") s, processor $(median "${qcs[@]}") s ($(get "$ours" rows) rows kept after duplicate removal)"
echo "sqlite3 shell:        median $(median "${ss[@]}") s, processor $(median "${scs[@]}") s ($shell_rows rows)"
echo "ratio:                median of $rounds rounds: quorlen takes $(median "${ratios[@]}")x the shell's time (target: at most 1.2x)"
awk -v q="$(median "${qcs[@]}")" -v s="$(median "${scs[@]}")" 'BEGIN { printf "processor time:       %.2fx the shell'"'"'s\n", q / s }'
echo "  of which indexes:   $(median "${ix[@]}") s"
echo "  station scan:       $(median "${dp[@]}") s"
echo "  copy and deletions: $(median "${cc[@]}") s"
echo "station list (window, at the end of a request): $(get "$ours" station_list_seconds) s"
