#!/usr/bin/env bash
# Slow clients against the portal: the time of a normal query
# (the open demo database, a small area; a new connection each, as curl makes them) idle,
# and again beside 300 "slowloris" connections on the loopback that send a request head a
# byte every second and never end it (each one cut by the portal opens again at once), for
# a bounded time. Reports median, 95th percentile and slowest of both, their ratios and the
# target (within 2x the idle time).
# needs: quorlen-portal
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
pid=""
slow=""
cleanup() {
  if [[ -n "$slow" ]]; then kill "$slow" 2>/dev/null || true; wait "$slow" 2>/dev/null || true; fi
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/portal-start.bash"
start_portal --threads 8 "$root/data/stations.sqlite"
query="$url/getStations?latBegin=55.0000&latEnd=56.0000&lonBegin=15.0000&lonEnd=17.0000"
query+="&dateBegin=1990-05-01&dateEnd=1995-09-30&timeWindow=152&verbose&printTypes&database=1"

# Prints "median p95 max" in seconds of 60 queries, one every quarter second or so: 15 s, longer
# than the portal gives a connection for its request, so the slow ones are cut and come back.
times() {
  for _ in $(seq 60); do curl -s -o /dev/null -m 30 -w '%{time_total}\n' "$query"; sleep 0.25; done |
    sort -n | awk '{ a[NR] = $1 } END { printf "%s %s %s\n", a[int((NR + 1) / 2)], a[int(NR * 0.95)], a[NR] }'
}
curl -sf -o /dev/null "$query"
read -r idle idle95 idlemax <<<"$(times)"

python3 - "$url" <<'PY' &
import socket, sys, time, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
head = b"GET /getStations?listOfDatabases HTTP/1.1\r\nHost: portal\r\nX-Slow: " + b"x" * 10000
end = time.time() + 90
def connect():
    s = socket.create_connection((u.hostname, u.port))
    s.setblocking(False)
    return [s, 0]
conns = [connect() for _ in range(300)]
while time.time() < end:
    for c in conns:
        try:
            c[0].send(head[c[1]:c[1] + 1])
            c[1] += 1
        except (BlockingIOError, InterruptedError):
            pass
        except OSError:
            c[0].close()
            c[:] = connect()
    time.sleep(1)
PY
slow=$!
sleep 3
read -r busy busy95 busymax <<<"$(times)"
kill "$slow" 2>/dev/null || true
wait "$slow" 2>/dev/null || true
slow=""
cut=$(grep -c "no complete request" "$work/log" || true)
awk -v a="$idle" -v b="$idle95" -v c="$idlemax" -v d="$busy" -v e="$busy95" -v f="$busymax" 'BEGIN {
  printf "normal query idle:                    median %.4f s, p95 %.4f s, max %.4f s\n", a, b, c
  printf "beside 300 slow connections:          median %.4f s, p95 %.4f s, max %.4f s\n", d, e, f
  printf "ratio (target: at most 2):            median %.2f, p95 %.2f, max %.2f\n", d / a, e / b, f / c }'
echo "slow connections cut at the request limit meanwhile: $cut"
