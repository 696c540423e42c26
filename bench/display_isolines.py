# The matplotlib side of the isoline benchmark: contour lines of the same single-precision
# field at the same 30 levels, drawn into an image of the same size and saved as PNG.
# Prints the least processor seconds over the repeats.
import sys

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt

from peer_timing import print_least_processor_time

n, width, height, out, repeat = (int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]),
                                 sys.argv[4], int(sys.argv[5]))
i = np.arange(1, n + 1, dtype=np.float64)
values = (15.0 + 10.0 * np.sin(i[:, None] / 50.0) * np.cos(i[None, :] / 70.0)).astype(np.float32)
z = values.T.astype(np.float64)  # rows are grid rows (j), columns grid columns (i)
levels = 5.5 + 0.65 * np.arange(30)
dpi = 100


def draw():
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    ax.contour(i, i, z, levels=levels, colors="black", linewidths=1.0, antialiased=False)
    ax.set_aspect("equal")
    fig.savefig(out, dpi=dpi)
    plt.close(fig)


print_least_processor_time(draw, repeat)
