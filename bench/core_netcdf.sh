#!/usr/bin/env bash
# netCDF-CF fields of the Baltic four times finer (512 x 584 cells, 15 layers, temperature
# and salinity): Quorlen's writer and reader against xarray's to_netcdf and
# open_dataset(...).load() (netCDF4 engine) on the same file content (every variable of the
# file, deflate level 4 with shuffle, one chunk per layer), in alternating rounds; processor
# seconds of the operation alone (with the child process in which Quorlen's reader reads the
# header first), median of the per-round ratios.
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
root="${QUORLEN_ROOT:?run me through bench/run}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
rounds=5

"$bin/bench_core_netcdf" make "$root/data/bs9260.rgn" "$work/source.nc" >/dev/null
py() {
  /usr/bin/python3 - "$@" <<'PY'
import sys, time
import xarray as xr
cmd, src, out = sys.argv[1], sys.argv[2], sys.argv[3]
if cmd == "write":
    ds = xr.open_dataset(src, decode_cf=True).load()
    enc = {}
    for name, v in ds.variables.items():
        e = {"zlib": True, "complevel": 4, "shuffle": True}
        if v.ndim >= 2 and name not in ("depth_bnds",):
            e["chunksizes"] = (1,) * (v.ndim - 2) + v.shape[-2:]
        if v.ndim >= 1:
            enc[name] = e
    t0 = time.process_time()
    ds.to_netcdf(out, format="NETCDF4_CLASSIC", encoding=enc)
    print(f"seconds={time.process_time() - t0:.4f}")
else:
    t0 = time.process_time()
    ds = xr.open_dataset(src).load()
    print(f"seconds={time.process_time() - t0:.4f}")
PY
}
get() { sed -n "s/^seconds=//p" <<<"$1"; }

wq=() wp=() rq=() rp=()
for ((r = 0; r < rounds; r++)); do
  wq+=("$(get "$("$bin/bench_core_netcdf" write "$work/source.nc" "$work/ours.nc")")")
  wp+=("$(get "$(py write "$work/source.nc" "$work/xarray.nc")")")
  rq+=("$(get "$("$bin/bench_core_netcdf" read "$work/ours.nc")")")
  rp+=("$(get "$(py read "$work/xarray.nc" -)")")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() { local -n a=$1 b=$2; for ((k = 0; k < ${#a[@]}; k++)); do awk -v x="${a[k]}" -v y="${b[k]}" 'BEGIN { print x / y }'; done; }

echo "files:          ours $(($(stat -c %s "$work/ours.nc") / 1024)) KiB, xarray's $(($(stat -c %s "$work/xarray.nc") / 1024)) KiB"
echo "write:          quorlen $(median "${wq[@]}") s, xarray $(median "${wp[@]}") s (medians of $rounds rounds)"
echo "read:           quorlen $(median "${rq[@]}") s, xarray $(median "${rp[@]}") s"
mapfile -t wr < <(ratios wq wp)
mapfile -t rr < <(ratios rq rp)
awk -v w="$(median "${wr[@]}")" -v r="$(median "${rr[@]}")" 'BEGIN {
  printf "ratio write:    quorlen takes %.2f of xarray'"'"'s time\n", w
  printf "ratio read:     quorlen takes %.2f of xarray'"'"'s time\n", r }'
