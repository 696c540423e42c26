# The matplotlib side of the colour drawing benchmark: the same single-precision values
# moved to their colour-band middles, the same 256 colours, the same image size, saved as
# PNG. Prints the least processor seconds of imshow and of pcolormesh over the repeats.
import sys
import time

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.colors import ListedColormap, Normalize

n, width, height, table, out, repeat = (int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]),
                                        sys.argv[4], sys.argv[5], int(sys.argv[6]))
vmin, vmax, step = float(sys.argv[7]), float(sys.argv[8]), float(sys.argv[9])
colours = np.loadtxt(table) / 255.0
cmap = ListedColormap(colours)
i = np.arange(1, n + 1, dtype=np.float64)
values = (15.0 + 10.0 * np.sin(i[None, :] / 50.0) * np.cos(i[:, None] / 70.0)).astype(np.float32)
v = values.astype(np.float64)
banded = np.where(v > 0, (np.trunc(v / step) + 0.5) * step, (np.trunc(v / step) - 0.5) * step)
dpi = 100


def draw(kind):
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    norm = Normalize(vmin=vmin, vmax=vmax)
    if kind == "imshow":
        ax.imshow(banded, cmap=cmap, norm=norm, interpolation="nearest", origin="lower",
                  aspect="auto")
    else:
        ax.pcolormesh(banded, cmap=cmap, norm=norm, shading="flat")
    fig.savefig(out, dpi=dpi)
    plt.close(fig)


for kind in ("imshow", "pcolormesh"):
    draw(kind)  # warm-up: font cache, first-use imports
    times = []
    for _ in range(repeat if kind == "imshow" else max(1, repeat // 3)):
        t0 = time.process_time()
        draw(kind)
        times.append(time.process_time() - t0)
    print(kind, "%.4f" % min(times))
