#!/usr/bin/env bash
# Derived fields side by side with gsw on numpy: σ0 and N² over 512 x 584 cells and 15
# layers, from conservative temperature and absolute salinity, then from in-situ
# temperature and practical salinity (processor time, best of the repeats).
# Usage: bench/analysis_derive.sh [build dir].
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QUORLEN_BENCH_BIN:+$QUORLEN_BENCH_BIN/..}}"
build="${build:-$root/build-bench}"
bin="$build/bin/bench_analysis_derive"
[[ -x "$bin" ]] || { echo "analysis_derive.sh: $bin not built" >&2; exit 1; }
repeat=3
for mode in conservative insitu; do
  echo "== sigma0 + N2, 512 x 584 x 15, from $mode temperature (best of $repeat, processor time)"
  ours=$("$bin" $mode $repeat)
  gsw=$(/usr/bin/python3 "$root/bench/analysis_derive.py" $mode $repeat)
  printf '  quorlen derive sigma0 + n2  %7.3f s\n' "$ours"
  printf '  gsw sigma0 + Nsquared       %7.3f s\n' "$gsw"
  awk -v a="$ours" -v b="$gsw" 'BEGIN { printf "  ratio quorlen / gsw         %.2f (target <= 1)\n", a / b }'
done
