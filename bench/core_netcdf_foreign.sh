#!/usr/bin/env bash
# Opening model output of another tool as the region: a file laid out as Copernicus Marine
# writes its 1/12-degree products (float32 lat/lon, 50 depth levels positive down, one time
# step, thetao as int16 packed with scale_factor/add_offset, so as float32, both with a
# _FillValue on land, zlib level 1 with shuffle, chunks of 1 x 1 x 256 x 256), about
# 100 MB on disk, once with a deptho variable and once without (then the sea depth comes
# from the deepest level holding a value). Quorlen runs `quorlen -b` on a script holding
# `open FILE.nc`; a run of an empty script is subtracted, so what is timed is the open alone
# (reading, unpacking, building the region and the fields), not starting the program.
# xarray times open_dataset(FILE).load() (netCDF4 engine) inside its process. Processor and
# wall seconds; the two sides run in alternating rounds and the median of the per-round
# ratios (processor time) counts.
# needs: quorlen
set -euo pipefail
bin="${QUORLEN_BENCH_BIN:?run me through bench/run}"
rounds="${QUORLEN_BENCH_ROUNDS:-5}"
work="$(mktemp -d /tmp/quorlen-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
import netCDF4

w = sys.argv[1]
# A North-east Atlantic box at 1/12 degree: 1200 x 600 points, 50 levels.
lon = (-60 + np.arange(1200) / 12).astype(np.float32)
lat = (30 + np.arange(600) / 12).astype(np.float32)
depth = np.array([0.494, 1.54, 2.65, 3.82, 5.08, 6.44, 7.93, 9.57, 11.4, 13.5, 15.8, 18.5,
                  21.6, 25.2, 29.4, 34.4, 40.3, 47.4, 55.8, 65.8, 77.9, 92.3, 109.7, 130.7,
                  155.9, 186.1, 222.5, 266.0, 318.1, 380.2, 453.9, 541.1, 643.6, 763.3, 902.3,
                  1062.4, 1245.3, 1452.3, 1684.3, 1941.9, 2225.1, 2533.3, 2865.7, 3220.8,
                  3597.0, 3992.5, 4405.2, 4833.3, 5274.8, 5727.9], dtype=np.float32)
rng = np.random.default_rng(7)
la, lo = np.meshgrid(lat, lon, indexing="ij")
# Sea floor from a smooth shelf-and-slope shape, land to the east where it rises above the
# surface.
floor = 2500 - 3000 * np.tanh((lo - 20 + 4 * np.sin(la / 3)) / 6) + 300 * np.sin(la * 2) * np.cos(lo)
floor = np.where(floor < 5, np.nan, np.clip(floor, 5, 5500))
bnds = np.concatenate([[0], (depth[1:] + depth[:-1]) / 2, [depth[-1] * 2 - depth[-2]]])

for name, with_deptho in (("deptho", True), ("levels", False)):
    nc = netCDF4.Dataset(f"{w}/{name}.nc", "w", format="NETCDF4")
    nc.Conventions = "CF-1.6"
    nc.title = "synthetic daily mean fields on a 1/12 degree grid"
    for dim, n in (("time", 1), ("depth", len(depth)), ("latitude", len(lat)), ("longitude", len(lon))):
        nc.createDimension(dim, n)
    t = nc.createVariable("time", "f8", ("time",))
    t.units, t.standard_name, t.calendar, t.axis = "hours since 1950-01-01", "time", "standard", "T"
    t[:] = [640572.0]
    d = nc.createVariable("depth", "f4", ("depth",))
    d.units, d.standard_name, d.positive, d.axis = "m", "depth", "down", "Z"
    d[:] = depth
    for vname, values, sn, units, axis in (("latitude", lat, "latitude", "degrees_north", "Y"),
                                           ("longitude", lon, "longitude", "degrees_east", "X")):
        v = nc.createVariable(vname, "f4", (vname,))
        v.units, v.standard_name, v.axis = units, sn, axis
        v[:] = values
    # Potential temperature packed into int16 as the older products, salinity as float32.
    for vname, sn, units, base, spread, packing in (
            ("thetao", "sea_water_potential_temperature", "degrees_C", 12.0, 8.0, (0.001, 10.0)),
            ("so", "sea_water_salinity", "1e-3", 35.0, 1.5, None)):
        kind, fill = ("i2", np.int16(-32767)) if packing else ("f4", np.float32(np.nan))
        v = nc.createVariable(vname, kind, ("time", "depth", "latitude", "longitude"), zlib=True,
                              complevel=1, shuffle=True, chunksizes=(1, 1, 256, 256),
                              fill_value=fill)
        v.set_auto_maskandscale(False)
        v.units, v.standard_name = units, sn
        if packing:
            v.scale_factor, v.add_offset = np.float32(packing[0]), np.float32(packing[1])
        for k in range(len(depth)):
            field = (base - spread * (la - 30) / 50 - depth[k] / 1500 + 0.5 * np.sin(lo / 2)
                     + rng.normal(0, 0.05, la.shape))
            field[~(floor > bnds[k])] = np.nan
            if packing:
                field = np.where(np.isnan(field), fill, np.round((field - packing[1]) / packing[0]))
            v[0, k, :, :] = field.astype(kind)
    if with_deptho:
        v = nc.createVariable("deptho", "f4", ("latitude", "longitude"), zlib=True, complevel=1,
                              shuffle=True, fill_value=np.float32(1e20))
        v.units, v.standard_name = "m", "sea_floor_depth_below_sea_surface"
        v[:, :] = np.ma.masked_invalid(floor.astype(np.float32))
    nc.close()
PY

touch "$work/empty.qs"
for name in deptho levels; do printf 'open "%s"\r\n' "$work/$name.nc" >"$work/$name.qs"; done

# Processor and wall seconds of one child process, as python's resource module sees them.
run() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys, time
t0 = time.perf_counter()
r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
wall = time.perf_counter() - t0
if r.returncode != 0:
    sys.exit(f"failed ({r.returncode}): {' '.join(sys.argv[1:])}\n{r.stderr}")
u = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{u.ru_utime + u.ru_stime:.4f} {wall:.4f}")
PY
}
xarray() {
  /usr/bin/python3 - "$1" <<'PY'
import sys, time
import xarray as xr
c0, w0 = time.process_time(), time.perf_counter()
ds = xr.open_dataset(sys.argv[1]).load()
print(f"{time.process_time() - c0:.4f} {time.perf_counter() - w0:.4f}")
PY
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for name in deptho levels; do
  file="$work/$name.nc"
  echo "file:           $name.nc, $(($(stat -c %s "$file") / 1048576)) MiB ($([[ $name == deptho ]] && echo "with deptho" || echo "no deptho: depth from the deepest level"))"
  qc=() qw=() xc=() xw=() ratios=()
  for ((r = 1; r <= rounds; r++)); do
    read -r bc bw <<<"$(run "$bin/quorlen" -b "$work/empty.qs")"
    read -r oc ow <<<"$(run "$bin/quorlen" -b "$work/$name.qs")"
    read -r pc pw <<<"$(xarray "$file")"
    c="$(awk -v a="$oc" -v b="$bc" 'BEGIN { printf "%.4f", a - b }')"
    w="$(awk -v a="$ow" -v b="$bw" 'BEGIN { printf "%.4f", a - b }')"
    qc+=("$c") qw+=("$w") xc+=("$pc") xw+=("$pw")
    ratios+=("$(awk -v q="$c" -v p="$pc" 'BEGIN { printf "%.3f", q / p }')")
    echo "round $r:        quorlen $c s cpu ($w s wall), xarray $pc s cpu ($pw s wall), ratio ${ratios[-1]}"
  done
  echo "quorlen open:   median $(median "${qc[@]}") s cpu, $(median "${qw[@]}") s wall (empty script subtracted)"
  echo "xarray load:    median $(median "${xc[@]}") s cpu, $(median "${xw[@]}") s wall"
  echo "ratio:          median of $rounds rounds: quorlen takes $(median "${ratios[@]}")x xarray's processor time (target: at most 1x)"
done
