# The matplotlib side of the T–S diagram benchmark: the same samples, their potential
# temperatures and σ0 from gsw, a scatter coloured by depth with a colour bar, σ0 contours
# over a 96 x 96 grid with their labels, saved as PNG of the same size.
# Prints the least processor seconds over the repeats.
import sys

import gsw
import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt

from peer_timing import print_least_processor_time

n, width, height, out, repeat = (int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]),
                                 sys.argv[4], int(sys.argv[5]))
dpi = 100


def draw():
    k = np.arange(n)
    station, level = k // 100, k % 100
    depth = 2.0 * level
    t = 4 + 12 * np.exp(-depth / 40.0) + 2 * np.sin(station * 0.37)
    s = 7 + 10 * depth / 200.0 + np.cos(station * 0.21)
    lat = 55 + (station % 100) * 0.1
    p = gsw.p_from_z(-depth, lat)
    sa = gsw.SR_from_SP(s)
    pt = gsw.pt0_from_t(sa, t, p)
    gs = np.linspace(s.min(), s.max(), 96)
    gt = np.linspace(pt.min(), pt.max(), 96)
    S, T = np.meshgrid(gs, gt)
    SA = gsw.SR_from_SP(S)
    sig = gsw.sigma0(SA, gsw.CT_from_pt(SA, T))
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_subplot(1, 1, 1)
    cs = ax.contour(S, T, sig, levels=15, colors="grey", linewidths=0.5)
    ax.clabel(cs, fontsize=7)
    sc = ax.scatter(s, pt, c=depth, s=4, marker="s", linewidths=0, cmap="jet")
    fig.colorbar(sc, ax=ax, label="Depth (m)")
    ax.set_xlabel("Salinity")
    ax.set_ylabel("Potential temperature (°C)")
    fig.savefig(out, dpi=dpi)
    plt.close(fig)


print_least_processor_time(draw, repeat)
