#!/usr/bin/env bash
# The portal's PostgreSQL back end against its station-file back end on the same synthetic
# archive: $QUORLEN_BENCH_ROWS rows (default 10,000,000: a tenth as many stations, ten
# depths each, spread over 40 years and the whole Baltic), made by SQL on both sides with
# the same formulas. Reports, side by side:
#  1. a typical seasonal request over a sea area (about 100,000 rows at full size): time to
#     first and to last byte for each back end, and whether the answers are identical;
#  2. wrk with 32 connections for $QUORLEN_BENCH_SECONDS s (default 60; 0 skips 2 and 3) on
#     the primary plus one replica made with pg_basebackup -R, asking for a smaller area
#     over ten summers: requests/s, rows/s, p99, errors, memory;
#  3. the same run with the replica stopped a third of the way in and started again at two
#     thirds: the errors clients saw and when the portal took the replica back.
# needs: quorlen-portal
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
rows="${QUORLEN_BENCH_ROWS:-10000000}"
seconds="${QUORLEN_BENCH_SECONDS:-60}"
pgbin=/usr/lib/postgresql/15/bin
work="$(mktemp -d /tmp/quorlen-bench-pg.XXXXXX)"
pids=()
as_pg() { if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  for d in "$work"/primary "$work"/replica; do
    [[ -f "$d/postmaster.pid" ]] && as_pg "$pgbin/pg_ctl" stop -m immediate -D "$d" >/dev/null 2>&1
  done
  rm -rf "$work"
}
trap cleanup EXIT
[[ $(id -u) -eq 0 ]] && chown postgres: "$work"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
start_pg() { # folder port
  as_pg "$pgbin/pg_ctl" start -w -t 120 -D "$work/$1" -l "$work/$1.log" -o \
    "-p $2 -k $work -c listen_addresses=127.0.0.1 -c shared_buffers=1GB -c work_mem=64MB -c fsync=off -c synchronous_commit=off -c max_connections=200" >/dev/null
}
pport="$(free_port)"
as_pg "$pgbin/initdb" -D "$work/primary" -A trust -U postgres -E UTF8 --locale=C --no-sync >/dev/null
start_pg primary "$pport"
conn="host=127.0.0.1 port=$pport user=postgres dbname=postgres"
psql_() { "$pgbin/psql" -X -q -A -t -v ON_ERROR_STOP=1 "$@"; }

stations=$(( rows / 10 ))
echo "archive:         $rows rows, $stations stations over 40 years"
# The same row k*10+d (station k, depth d) on both sides; ObsDate text and its julian day
# come out bit for bit as SQLite's date functions give them.
t0=$(date +%s.%N)
sqlite3 "$work/archive.sqlite" "$(sqlite3 "$root/data/stations.sqlite" .schema | grep -i 'create table hydrochem')"
# An empty station file makes the table and its indexes; the rows go in without indexes.
"$bin/quorlen-portal" --import "$work/archive.sqlite" --into "$conn" >/dev/null
psql_ "$conn" -c "drop index hydrochem_server_seq, hydrochem_obsdate, hydrochem_position, hydrochem_sample"
psql_ "$conn" <<SQL
insert into hydrochem (seq, server_id, id, latitude, longitude, obsdate, obstime, ship, obsdep,
                       temp, qtemp, salin, qsalin, totoxy, qtotoxy, obsjulian)
select * from (
select k * 10 + d + 1, 1 server_id, 'S' || k, 53.5 + (k * 7919 % 12000) / 1000.0::float8 latitude,
       9.5 + (k * 104729 % 20000) / 1000.0::float8 longitude,
       to_char(date '1980-01-01' + (k * 7907 % 14610)::int, 'YYYY-MM-DD') || ' ' ||
         lpad((k % 24)::text, 2, '0') || ':' || lpad((k * 7 % 60)::text, 2, '0') || ':00' obsdate,
       lpad((k % 24)::text, 2, '0') || ':' || lpad((k * 7 % 60)::text, 2, '0'),
       'Ship ' || (k % 50), d * 10.0::float8,
       2 + ((k * 13 + d * 7) % 200) / 10.0::float8, 1,
       5 + ((k * 17 + d) % 300) / 10.0::float8, 1,
       case when d < 5 then 4 + ((k + d) % 50) / 10.0::float8 end, case when d < 5 then 1 else 0 end,
       ((2444239.5::float8 + (k * 7907 % 14610)) * 86400000::float8 +
        (((k % 24) * 3600 + (k * 7 % 60) * 60) * 1000)::float8) / 86400000::float8
from generate_series(0::bigint, $stations - 1) k, generate_series(0, 9) d) r
order by server_id, floor(latitude * 2), floor(longitude * 2), obsdate; -- as --import stores rows
SQL
t1=$(date +%s.%N)
"$bin/quorlen-portal" --import "$work/archive.sqlite" --into "$conn" >/dev/null # the indexes
t2=$(date +%s.%N)
sqlite3 "$work/archive.sqlite" <<SQL
pragma synchronous = off;
with recursive s(k) as (select 0 union all select k + 1 from s where k < $stations - 1),
     dd(d) as (select 0 union all select d + 1 from dd where d < 9)
insert into HydroChem (server_id, id, Latitude, Longitude, ObsDate, ObsTime, Ship, ObsDep,
                       TEMP, qTEMP, SALIN, qSALIN, TOTOXY, qTOTOXY)
select 1, 'S' || k, 53.5 + (k * 7919 % 12000) / 1000.0, 9.5 + (k * 104729 % 20000) / 1000.0,
       date('1980-01-01', '+' || (k * 7907 % 14610) || ' days') || ' ' ||
         printf('%02d:%02d:00', k % 24, k * 7 % 60),
       printf('%02d:%02d', k % 24, k * 7 % 60), 'Ship ' || (k % 50), d * 10.0,
       2 + ((k * 13 + d * 7) % 200) / 10.0, 1, 5 + ((k * 17 + d) % 300) / 10.0, 1,
       case when d < 5 then 4 + ((k + d) % 50) / 10.0 end, case when d < 5 then 1 else 0 end
from s, dd order by k, d;
SQL
t3=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" 'BEGIN {
  printf "made in:         PostgreSQL %.0f s rows + %.0f s indexes; SQLite %.0f s\n", b - a, c - b, d - c }'
echo "sizes:           PostgreSQL $(psql_ "$conn" -c "select pg_size_pretty(pg_total_relation_size('hydrochem'))"), SQLite $(du -h "$work/archive.sqlite" | cut -f1)"

portal() { # name config -> url in $url_<name>
  "$bin/quorlen-portal" --config "$2" >"$work/$1.out" 2>"$work/$1.log" &
  pids+=($!)
  eval "pid_$1=$!"
  for _ in $(seq 300); do grep -q "listening on" "$work/$1.out" && break; sleep 0.1; done
  eval "url_$1=\"$(sed -n 's/.*listening on //p' "$work/$1.out")\""
}
cat >"$work/sqlite.conf" <<EOF2
listen = 127.0.0.1:0
threads = 32
[database 1]
name = Archive
file = $work/archive.sqlite
EOF2
cat >"$work/pg.conf" <<EOF2
listen = 127.0.0.1:0
threads = 32
[database 1]
name = Archive
connection = $conn
EOF2
portal sqlite "$work/sqlite.conf"
portal pg "$work/pg.conf"

keys="latBegin=55.0000&latEnd=58.0000&lonBegin=15.0000&lonEnd=21.4000&dateBegin=1995-06-01"
keys+="&dateEnd=2014-08-31&timeWindow=91&verbose&printTypes&noRestriction&database=1"
timing() { curl -sf -o "$work/$1.body" -w '%{time_starttransfer} %{time_total}' "$2/getStations?$keys"; }
best() { # name url -> "first last" of the best of three (the first run also warms caches)
  local b="" t
  for _ in 1 2 3; do
    t="$(timing "$1" "$2")"
    if [[ -z "$b" ]] || awk -v x="${t#* }" -v y="${b#* }" 'BEGIN { exit !(x < y) }'; then b="$t"; fi
  done
  echo "$b"
}
ts="$(best sqlite "$url_sqlite")"
tp="$(best pg "$url_pg")"
answer_rows=$(( $(awk '/^\*\*\* The end \*\*\*/ { m++; next } m == 1' "$work/pg.body" | wc -l) - 2 ))
same="differ"
cmp -s "$work/sqlite.body" "$work/pg.body" && same="are byte-identical"
echo "typical request: $answer_rows rows, $(( $(stat -c %s "$work/pg.body") / 1024 )) KiB; the two answers $same"
awk -v s="$ts" -v p="$tp" 'BEGIN { split(s, a, " "); split(p, b, " ");
  printf "  first byte:    SQLite %.3f s, PostgreSQL %.3f s (PostgreSQL / SQLite %.3f)\n", a[1], b[1], b[1] / a[1];
  printf "  last byte:     SQLite %.3f s, PostgreSQL %.3f s (PostgreSQL / SQLite %.3f)\n", a[2], b[2], b[2] / a[2] }'

[[ "$seconds" -gt 0 ]] || exit 0 # QUORLEN_BENCH_SECONDS=0: the single request alone

# A replica of the primary and a portal that spreads requests over both.
rport="$(free_port)"
as_pg "$pgbin/pg_basebackup" -D "$work/replica" -R -X stream -c fast --no-sync -h 127.0.0.1 -p "$pport" -U postgres
start_pg replica "$rport"
cat >"$work/pair.conf" <<EOF2
listen = 127.0.0.1:0
threads = 32
backoff = 2
longestBackoff = 8
[database 1]
name = Archive
connection = $conn
connection = host=127.0.0.1 port=$rport user=postgres dbname=postgres
EOF2
portal pair "$work/pair.conf"
rss() { awk '/VmRSS/ { print $2 / 1024 }' "/proc/$pid_pair/status"; }
source "$(dirname "$0")/wrk-report.bash"
report() {
  local rps; rps="$(sed -n 's/^Requests\/sec: *//p' <<<"$1")"
  echo "  throughput:    $rps requests/s, $(awk -v a="$rps" -v n="$answer_rows" 'BEGIN{printf "%.0f", a * n}') rows/s"
  echo "  latency:       p50 $(field "$1" 50%), p99 $(field "$1" 99%); $(errors "$1")"
}
# Under load a lighter request of the same kind: a smaller area over ten summers.
load="latBegin=56.0000&latEnd=57.0000&lonBegin=17.0000&lonEnd=19.0000&dateBegin=2000-06-01"
load+="&dateEnd=2009-08-31&timeWindow=91&verbose&printTypes&noRestriction&database=1"
url="$url_pair/getStations?$load"
curl -sf -o "$work/load.body" "$url"
answer_rows=$(( $(awk '/^\*\*\* The end \*\*\*/ { m++; next } m == 1' "$work/load.body" | wc -l) - 2 ))
echo "load request:    $answer_rows rows, $(( $(stat -c %s "$work/load.body") / 1024 )) KiB"
rss0="$(rss)"
r1="$(wrk -t2 -c32 -d"${seconds}s" --timeout 30s --latency "$url")"
rss1="$(rss)"
echo "wrk, 32 connections, ${seconds} s, primary + replica:"
report "$r1"

# The replica stops a third of the way in and comes back at two thirds.
(
  sleep $(( seconds / 3 ))
  echo "$(date -u +%H:%M:%S) replica stopped" >>"$work/events"
  as_pg "$pgbin/pg_ctl" stop -m immediate -D "$work/replica" >/dev/null
  sleep $(( seconds / 3 ))
  echo "$(date -u +%H:%M:%S) replica starting" >>"$work/events"
  if start_pg replica "$rport"; then
    echo "$(date -u +%H:%M:%S) replica accepts connections" >>"$work/events"
  else
    echo "replica did not start: $(tail -3 "$work/replica.log")" >>"$work/events"
  fi
) &
r2="$(wrk -t2 -c32 -d"${seconds}s" --timeout 30s --latency "$url")"
wait $!
rss2="$(rss)"
echo "the same with the replica stopped at $(( seconds / 3 )) s and started at $(( 2 * seconds / 3 )) s:"
report "$r2"
sed 's/^/  /' "$work/events"
echo "  portal log:    $(grep -c 'taken out' "$work/pair.log") taken-out lines, $(grep -c 'request continued' "$work/pair.log") requests continued on the other server"
grep -E 'taken out|in service again' "$work/pair.log" | sed 's/^/    /' | cut -c1-160 | head -8
awk -v a="$rss0" -v b="$rss1" -v c="$rss2" 'BEGIN {
  printf "memory:          %.1f MB before, %.1f MB after run 1, %.1f MB after run 2\n", a, b, c }'
