#!/usr/bin/env python3
"""Renders the mesh of an input file with matplotlib's triplot, as a user might
without the viewer: a 689 by 657 PNG at 150 pixels per unit around (1, 0).

Prints the seconds spent reading, plotting and saving (imports not counted)."""
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main(path, out):
    start = time.perf_counter()
    with open(path) as f:
        lines = f.read().split("\n")
    circles = int(lines[0].split()[0])
    row = 1 + circles
    n, m = (int(v) for v in lines[row].split()[:2])
    nodes = np.loadtxt(lines[row + 1 : row + 1 + n], ndmin=2)
    triangles = np.loadtxt(lines[row + 1 + n : row + 1 + n + m], dtype=np.int64, ndmin=2) - 1
    fig = plt.figure(figsize=(6.89, 6.57), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    ax.set_xlim(1 - 344 / 150, 1 + 345 / 150)
    ax.set_ylim(-329 / 150, 328 / 150)
    ax.triplot(nodes[:, 0], nodes[:, 1], triangles, color="black", linewidth=1)
    fig.savefig(out, dpi=100)
    print(f"{time.perf_counter() - start:.6f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
