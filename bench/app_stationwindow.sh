#!/usr/bin/env bash
# The station window with 100,000 stations (1,000,000 rows) in the store: the first
# screenful of the station list, sorted by Ship, one station's rows, and the map with land
# only and with all stations. Each should stay below what a person notices (about 0.1 s).
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:?run me through bench/run}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$bin/bench_app_stationwindow" "$work" "$root/data/bs9260.rgn" "${STATIONS:-100000}"
