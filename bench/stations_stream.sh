#!/usr/bin/env bash
# Client memory against the length of the portal's answer: a stand-in portal on the
# loopback sends 10^5, 10^6 and 10^7 station rows, each requested into a fresh store (as
# the station window does) through the real HTTP client, with duplicate removal and the
# indexes; then 10^6 rows twice into the same store (as `build` does after an earlier
# request). Prints each run's peak resident memory and the ratio
# peak(10^7) / peak(10^5) beside its target of 1.2. QUORLEN_STREAM_MAX_ROWS lowers the
# largest answer for a quicker run.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
get() { sed -n "s/^$2=//p" <<<"$1"; }
max="${QUORLEN_STREAM_MAX_ROWS:-10000000}"

declare -A peak
run() { # ROWS REQUESTS
  rm -f "$work"/embed.sqlite*
  local out
  out="$("$bin/bench_stations_stream" "$1" "$work" "$2")"
  peak[$1x$2]="$(get "$out" peak_rss_kb)"
  printf '%9s rows x %s: %s rows stored, %8s s, peak %7.1f MB\n' "$1" "$2" "$(get "$out" rows)" \
    "$(get "$out" seconds)" "$(awk -v k="${peak[$1x$2]}" 'BEGIN { print k / 1024 }')"
}
for rows in 100000 1000000 10000000; do
  ((rows <= max)) && run "$rows" 1
done
run 1000000 2
last=100000
for rows in 1000000 10000000; do ((rows <= max)) && last=$rows; done
awk -v a="${peak[100000x1]}" -v b="${peak[${last}x1]}" -v n="$last" 'BEGIN {
  printf "ratio:     peak(%d rows) / peak(100000 rows) = %.2f (target: at most 1.2)\n", n, b / a }'
awk -v a="${peak[1000000x1]}" -v b="${peak[1000000x2]}" 'BEGIN {
  printf "again:     a second request of 1000000 rows into the same store: %.2fx the peak of one\n", b / a }'
