#!/usr/bin/env bash
# Wrong passwords against the portal: the median time of a normal query (the open
# database, a small area) idle, and again while 16 clients send wrong passwords for the
# account database (PBKDF2 at 600,000 rounds) as fast as they are answered, on the
# loopback for a bounded time. Reports both medians and their ratio.
# needs: quorlen-portal
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
pid=""
flood=()
cleanup() {
  for p in "${flood[@]}"; do kill "$p" 2>/dev/null || true; done
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

hash="$(printf 'right horse\n' | "$bin/quorlen-portal" --hash-password)"
cat >"$work/portal.conf" <<CONF
threads = 8
[database 1]
name = Open
file = $root/data/stations.sqlite
serverId = 1
[database 2]
name = Closed
file = $root/data/stations.sqlite
serverId = 2
user = ann
$hash
CONF
source "$(dirname "$0")/portal-start.bash"
start_portal --config "$work/portal.conf"
base="$url/getStations?latBegin=55.0000&latEnd=56.0000&lonBegin=15.0000&lonEnd=17.0000"
base+="&dateBegin=1990-05-01&dateEnd=1995-09-30&timeWindow=152&verbose&printTypes&noRestriction"

median() {
  for _ in $(seq 40); do curl -s -o /dev/null -m 20 -w '%{time_total}\n' "$base&database=1"; done |
    sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
idle="$(median)"
# One process with 16 threads on kept-alive connections, so that the flood costs the
# machine little besides what it costs the portal.
python3 - "$base" <<'PY' &
import http.client, sys, threading, time, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
def client(n):
    end = time.time() + 60
    c = http.client.HTTPConnection(u.hostname, u.port, timeout=20)
    k = 0
    while time.time() < end:
        k += 1
        try:
            c.request("GET", f"{u.path}?{u.query}&database=2,ann,wrong{n}-{k}")
            c.getresponse().read()
        except Exception:
            c.close()
            c = http.client.HTTPConnection(u.hostname, u.port, timeout=20)
for n in range(16):
    threading.Thread(target=client, args=(n,), daemon=True).start()
time.sleep(61)
PY
flood+=($!)
sleep 1
busy="$(median)"
refused=$(grep -c "refused for database 2" "$work/log" || true)
echo "normal query median: idle ${idle} s, with 16 wrong-password clients ${busy} s" \
  "(ratio $(awk -v a="$busy" -v b="$idle" 'BEGIN { printf "%.2f", a / b }'))"
echo "password hashes computed for wrong passwords: $refused (the rest refused by the back-off)"
