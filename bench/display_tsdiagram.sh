#!/usr/bin/env bash
# The T–S diagram side by side with matplotlib: 100,000 samples with their potential
# temperatures, coloured by depth, over labelled σ0 isopycnals, drawn into a 1000 x 800 PNG
# (processor time, best of the repeats). Usage: bench/display_tsdiagram.sh [build dir].
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QUORLEN_BENCH_BIN:+$QUORLEN_BENCH_BIN/..}}"
build="${build:-$root/build-bench}"
bin="$build/bin/bench_display_tsdiagram"
[[ -x "$bin" ]] || { echo "display_tsdiagram.sh: $bin not built" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/quorlen-rt.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
work="$(mktemp -d /tmp/quorlen-bench-ts.XXXXXX)"
trap 'rm -rf "$work"' EXIT
repeat=3

echo "== T-S diagram of 100,000 samples into a 1000 x 800 PNG (best of $repeat, processor time)"
ours=$("$bin" 100000 1000 800 "$work/ours.png" $repeat)
mpl=$(/usr/bin/python3 "$root/bench/display_tsdiagram.py" 100000 1000 800 "$work/mpl.png" $repeat)
printf '  quorlen T-S diagram + PNG          %7.3f s\n' "$ours"
printf '  matplotlib scatter + contour + PNG %7.3f s\n' "$mpl"
awk -v a="$ours" -v b="$mpl" 'BEGIN { printf "  ratio quorlen / matplotlib         %.2f (target <= 1)\n", a / b }'
