#!/usr/bin/env python3
"""Rewrites a packing file as an iterative program would while a viewer
watches it: WRITES times at HZ writes a second, each with more circles (and
a mesh over their centres) than the last. Every tenth write is left cut in
half for 300 ms before the rest follows; one write deletes the file and
makes it again, one writes a new file beside it and renames it over.

usage: rewrite_packing.py PATH FIRST_COUNT WRITES HZ
"""
import os
import sys
import time


def packing(count):
    cols = 10
    lines = [f"{count} circles"]
    centres = [((j % cols) * 0.2, (j // cols) * 0.2) for j in range(count)]
    lines += [f"{x!r} {y!r} 0.09" for x, y in centres]
    triangles = []
    for j in range(count):
        if j % cols + 1 < cols and j + cols + 1 < count:
            triangles.append((j + 1, j + 2, j + cols + 1))
            triangles.append((j + 2, j + cols + 2, j + cols + 1))
    lines.append(f"{len(centres)} {len(triangles)}")
    lines += [f"{x!r} {y!r}" for x, y in centres]
    lines += [f"{a} {b} {c}" for a, b, c in triangles]
    return ("\n".join(lines) + "\n").encode("ascii")


def main():
    path, first, writes, hz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    for i in range(writes):
        data = packing(first + i)
        if i == writes // 3:
            os.remove(path)
            time.sleep(1 / hz)
        if i == 2 * writes // 3:
            with open(path + ".new", "wb") as out:
                out.write(data)
            os.replace(path + ".new", path)
        elif i % 10 == 5:
            with open(path, "wb") as out:
                out.write(data[: len(data) // 2])
                out.flush()
                time.sleep(0.3)
                out.write(data[len(data) // 2:])
        else:
            with open(path, "wb") as out:
                out.write(data)
        time.sleep(1 / hz)


if __name__ == "__main__":
    main()
