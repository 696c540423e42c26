#!/usr/bin/env bash
# The portal under load: quorlen-portal serving the demo station file, asked by wrk with 8
# concurrent connections for a typical request (the Baltic proper, summers of 1985-2004,
# both databases, duplicate removal on) for two bounded rounds of 10 s on the loopback.
# Reports requests/s, rows/s, latency percentiles, errors, and the portal's resident
# memory before, between and after the rounds.
# needs: quorlen-portal
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/portal-start.bash"
start_portal --threads 8 "$root/data/stations.sqlite"

query="$url/getStations?latBegin=54.0000&latEnd=60.0000&lonBegin=13.0000&lonEnd=22.0000"
query+="&dateBegin=1985-05-01&dateEnd=2004-09-30&timeWindow=152&verbose&printTypes&noRestriction"
query+="&removeDuplicates=1,1&database=1&database=2"
body="$(curl -sf "$query")"
rows=$(( $(awk '/^\*\*\* The end \*\*\*/ { m++; next } m == 1' <<<"$body" | wc -l) - 2 ))
rss() { awk '/VmRSS/ { print $2 / 1024 }' "/proc/$pid/status"; }

rss0="$(rss)"
round() { wrk -t2 -c8 -d10s --timeout 10s --latency "$query"; }
r1="$(round)"
rss1="$(rss)"
r2="$(round)"
rss2="$(rss)"

source "$(dirname "$0")/wrk-report.bash"
for n in 1 2; do
  r="r$n"
  rps="$(sed -n 's/^Requests\/sec: *//p' <<<"${!r}")"
  echo "round $n:         $rps requests/s, $(awk -v a="$rps" -v n="$rows" 'BEGIN{printf "%.0f", a * n}') rows/s ($rows rows per answer, $(( ${#body} / 1024 )) KiB)"
  echo "  latency:       p50 $(field "${!r}" 50%), p90 $(field "${!r}" 90%), p99 $(field "${!r}" 99%); $(errors "${!r}")"
done
awk -v a="$rss0" -v b="$rss1" -v c="$rss2" 'BEGIN {
  printf "memory:          %.1f MB before, %.1f MB after round 1, %.1f MB after round 2 (round 2 / round 1: %.2f)\n", a, b, c, c / b }'
