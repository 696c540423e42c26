# The gsw side of the derived-field benchmark: the same 512 x 584 x 15 arrays (single
# precision values, as the fields keep them), σ0 and N² with gsw on numpy. "conservative"
# gives gsw conservative temperature and absolute salinity, as its functions take them;
# "insitu" adds the conversion from in-situ temperature and practical salinity.
# Prints the least processor seconds over the repeats.
import sys

import gsw
import numpy as np

from peer_timing import print_least_processor_time

mode, repeat = sys.argv[1], int(sys.argv[2])
ni, nj, nl = 512, 584, 15
i = np.arange(1, ni + 1, dtype=np.float64)[:, None, None]
j = np.arange(1, nj + 1, dtype=np.float64)[None, :, None]
k = np.arange(1, nl + 1, dtype=np.float64)[None, None, :]
t = (16.0 - 0.8 * k + np.sin(i / 40.0) * np.cos(j / 60.0)).astype(np.float32).astype(np.float64)
s = (7.0 + 0.6 * k + 0.5 * np.cos(i / 30.0) * np.sin(j / 50.0)).astype(np.float32).astype(np.float64)
z = np.where(k < nl, 10.0 * k - 5.0, 170.0)  # layer middles, the last down to 200 m
lat = 54.0 + (j - 1) * 1852.0 / 111120.0
p = gsw.p_from_z(-z * np.ones((1, nj, 1)), lat * np.ones((1, 1, nl)))
p = np.broadcast_to(p, t.shape)
latb = np.broadcast_to(lat, t.shape)


def derive():
    if mode == "conservative":
        sa, ct = s, t
    else:
        sa = gsw.SA_from_SP(s, p, 15.0, latb)
        ct = gsw.CT_from_t(sa, t, p)
    gsw.sigma0(sa, ct)
    gsw.Nsquared(sa, ct, p, lat=latb, axis=2)


print_least_processor_time(derive, repeat)
