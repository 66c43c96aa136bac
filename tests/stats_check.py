#!/usr/bin/env python3
"""Checks `velmora --stats` and `--stats --json` against the same statistics
computed here on their own, with numpy and plain all-pairs loops: on the
examples, on packings of the packing tool (tangent circles, which must not
count as overlapping), on random meshes with planted faults and on random
packings with planted overlaps. A broken file must print the error box's
two lines on standard error, nothing on standard output, and exit 1.

    stats_check.py VELMORA PACKING_TOOL EXAMPLES_DIR
"""
import collections
import json
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np

velmora, packing, examples = sys.argv[1:4]
failures = []
work = tempfile.mkdtemp()
environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}

TEXT_LINES = ["circles", "nodes", "triangles", "bounding box", "radius", "smallest angle",
              "zero-area triangles", "clockwise triangles", "unused nodes", "duplicate nodes",
              "overlapping circles"]


def parse(path):
    """Circles, the node count, the nodes held and the triangles of a file
    whose records are one a line; nodes the file no longer holds are left to
    the caller (at (0, 0))."""
    with open(path, "rb") as f:
        lines = [line.split() for line in f.read().split(b"\n")]
    row = iter(lines)
    count = int(next(row)[0])
    circles = [tuple(float(v) for v in next(row)[:3]) for _ in range(count)]
    header = next(row, [])
    n, m = (int(header[0]), int(header[1])) if len(header) >= 2 else (0, 0)
    nodes = []
    for _ in range(n):
        fields = next(row, [])
        if not fields:
            break
        nodes.append((float(fields[0]), float(fields[1])))
    triangles = [tuple(int(v) for v in next(row)[:3]) for _ in range(m)]
    return circles, n, nodes, triangles


def median(values):
    return float(np.median(np.array(values))) if len(values) else None


def smallest_angle(a, b, c):
    """All three angles, the smallest in degrees; 0 when (b-a) x (c-a) is 0."""
    cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    if cross == 0:
        return 0.0
    angles = []
    for p, q, r in ((a, b, c), (b, c, a), (c, a, b)):
        u = (q[0] - p[0], q[1] - p[1])
        v = (r[0] - p[0], r[1] - p[1])
        angles.append(math.degrees(math.atan2(abs(u[0] * v[1] - u[1] * v[0]),
                                              u[0] * v[0] + u[1] * v[1])))
    return min(angles)


def expected(path):
    circles, n, held, triangles = parse(path)
    nodes = held + [(0.0, 0.0)] * (n - len(held))
    stats = {"circles": len(circles), "nodes": n, "triangles": len(triangles)}
    xs = [x - abs(r) for x, _, r in circles] + [x for x, _ in nodes]
    ys = [y - abs(r) for _, y, r in circles] + [y for _, y in nodes]
    xe = [x + abs(r) for x, _, r in circles] + [x for x, _ in nodes]
    ye = [y + abs(r) for _, y, r in circles] + [y for _, y in nodes]
    stats["bounding_box"] = [min(xs), min(ys), max(xe), max(ye)] if xs else None
    radii = [r for _, _, r in circles]
    stats["radius"] = {"min": min(radii) if radii else None, "median": median(radii),
                       "max": max(radii) if radii else None}
    angles, zero, clockwise, used = [], 0, 0, set()
    for t in triangles:
        a, b, c = (nodes[k - 1] for k in t)
        used.update(t)
        cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        zero += cross == 0
        clockwise += cross < 0
        angles.append(smallest_angle(a, b, c))
    stats["smallest_angle"] = {"min": min(angles) if angles else None, "median": median(angles)}
    stats["zero_area_triangles"] = zero
    stats["clockwise_triangles"] = clockwise
    stats["unused_nodes"] = n - len(used)
    groups = collections.Counter((x + 0.0, y + 0.0) for x, y in nodes)
    stats["duplicate_nodes"] = sum(k * (k - 1) // 2 for k in groups.values())
    overlaps = 0
    if circles:
        c = np.array(circles)
        for i in range(len(c) - 1):
            d = np.hypot(c[i, 0] - c[i + 1:, 0], c[i, 1] - c[i + 1:, 1])
            overlaps += int(np.sum(c[i, 2] + c[i + 1:, 2] - d >
                                   1e-9 * np.minimum(c[i, 2], c[i + 1:, 2])))
    stats["overlapping_circles"] = overlaps
    return stats


def close(a, b):
    return a is None and b is None or (a is not None and b is not None and
                                       math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-12))


def compare(name, got, want):
    if list(got) != list(want):
        failures.append(f"{name}: keys {list(got)}, expected {list(want)}")
        return
    for key, value in want.items():
        if key == "smallest_angle":
            # Computed another way here (all three angles): equal to rounding.
            if not all(close(got[key][k], value[k]) for k in value):
                failures.append(f"{name}: {key} {got[key]}, expected {value}")
        elif got[key] != value:
            failures.append(f"{name}: {key} {got[key]}, expected {value}")


def text_values(text):
    """The text's lines as the JSON's values, with their names checked."""
    lines = text.split("\n")
    if lines[-1] != "" or len(lines) != len(TEXT_LINES) + 1:
        raise ValueError(f"{len(lines) - 1} lines")
    values = []
    for line, name in zip(lines, TEXT_LINES):
        head, _, rest = line.partition(": ")
        if head != name:
            raise ValueError(f"line {line!r}, expected {name}")
        words = [None if w == "-" else (int(w) if w.lstrip("-").isdigit() else float(w))
                 for w in rest.split(" ")]
        values.append(words)
    return values


def json_as_text_values(stats):
    box = stats["bounding_box"] or [None] * 4
    r, a = stats["radius"], stats["smallest_angle"]
    return [[stats["circles"]], [stats["nodes"]], [stats["triangles"]], box,
            [r["min"], r["median"], r["max"]], [a["min"], a["median"]],
            [stats["zero_area_triangles"]], [stats["clockwise_triangles"]],
            [stats["unused_nodes"]], [stats["duplicate_nodes"]], [stats["overlapping_circles"]]]


def check(name, path):
    runs = [subprocess.run([velmora, "--stats"] + extra + [path], capture_output=True, text=True,
                           env=environment) for extra in ([], ["--json"])]
    for run in runs:
        if run.returncode != 0 or run.stderr:
            failures.append(f"{name}: exit {run.returncode}: {run.stderr}")
            return
    try:
        got = json.loads(runs[1].stdout)
    except ValueError as error:
        failures.append(f"{name}: not JSON ({error}): {runs[1].stdout!r}")
        return
    compare(name, got, expected(path))
    try:
        if text_values(runs[0].stdout) != json_as_text_values(got):
            failures.append(f"{name}: the text and the JSON differ:\n{runs[0].stdout}{runs[1].stdout}")
    except ValueError as error:
        failures.append(f"{name}: text: {error}: {runs[0].stdout!r}")


def write(name, circles, n, nodes, triangles):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(f"{len(circles)}\n")
        f.writelines(f"{x!r} {y!r} {r!r}\n" for x, y, r in circles)
        f.write(f"{n} {len(triangles)}\n")
        f.writelines(f"{x!r} {y!r}\n" for x, y in nodes)
        f.writelines(f"{a} {b} {c}\n" for a, b, c in triangles)
    return path


def random_mesh(rng, name):
    """Random nodes and triangles, with planted faults: nodes on one line,
    two corners the same, clockwise corners, coincident nodes (three at one
    place: three pairs), nodes of no triangle, and -0 beside 0."""
    nodes = [(rng.uniform(-5, 5), rng.uniform(-5, 5)) for _ in range(60)]
    nodes += [(0.0, 0.0), (1.0, 1.0), (2.0, 2.0), (3.0, 3.0)]  # 61..64 on one line
    nodes += [nodes[3], nodes[3], nodes[7], (-0.0, 0.0)]  # 65..68: duplicates
    nodes += [(rng.uniform(-5, 5), rng.uniform(-5, 5)) for _ in range(5)]  # 69..73: unused
    triangles = [tuple(rng.sample(range(1, 61), 3)) for _ in range(80)]
    triangles += [(61, 62, 63), (62, 64, 61), (1, 1, 2), (5, 65, 3), (4, 66, 4), (8, 67, 9)]
    triangles += [(c, b, a) for a, b, c in triangles[:10]]  # both ways round
    return write(name, [], len(nodes), nodes, triangles)


def random_packing(rng, name, count, spread):
    """Random circles over radii spanning `spread` decades, with planted
    overlaps (a circle inside another, a pair overlapping a little, one
    giant circle) and touching pairs that must not count."""
    circles = []
    for _ in range(count):
        r = 10 ** rng.uniform(-spread, 0)
        circles.append((rng.uniform(-20, 20), rng.uniform(-20, 20), r))
    circles += [(100.0, 100.0, 1.0), (102.0, 100.0, 1.0),   # touching
                (100.0, 103.0, 0.5), (100.0, 104.0, 0.5),   # touching
                (-100.0, -100.0, 3.0), (-100.0, -100.0, 1e-6),  # one inside
                (50.0, 50.0, 1.0), (51.999, 50.0, 1.0),     # a little over
                (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)]           # two points: no area to share
    return write(name, circles, 0, [], [])


def main():
    for name in sorted(os.listdir(examples)):
        path = os.path.join(examples, name)
        if name.startswith("broken"):
            continue
        check(name, path)

    # The packing tool's circles are tangent: rounded to its digits, a few
    # overlap by more than the tolerance, and most must not count.
    for rows, cols, extra in ((7, 9, []), (12, 5, ["--radius", "0.125"]), (3, 40, ["--radius", "1e-7"])):
        path = os.path.join(work, f"packing-{rows}x{cols}.ini")
        subprocess.run([packing, "--rows", str(rows), "--cols", str(cols), "-o", path] + extra,
                       check=True)
        check(os.path.basename(path), path)

    rng = random.Random(29)
    for k in range(3):
        check(f"random mesh {k}", random_mesh(rng, f"mesh-{k}.ini"))
    for k, (count, spread) in enumerate(((300, 0.3), (400, 6), (200, 12))):
        check(f"random packing {k}", random_packing(rng, f"packing-{k}.ini", count, spread))
    # A giant circle over many small ones.
    circles = [(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(1e-4, 1e-3)) for _ in range(300)]
    circles.append((0.5, 0.5, 1e6))
    check("giant circle", write("giant.ini", circles, 0, [], []))
    # Nodes beyond the file's end read as (0, 0): three of them, and one
    # held there; with an even count of circles.
    path = write("missing.ini", [(0.0, 0.0, 1.0), (3.0, 0.0, 2.0)], 3, [(0.0, 0.0), (2.0, 5.0)], [])
    with open(path, "r+") as f:
        text = f.read().replace("3 0\n", "5 0\n")
        f.seek(0)
        f.write(text)
        f.truncate()
    check("missing nodes", path)
    want = expected(path)
    if (want["nodes"], want["unused_nodes"], want["duplicate_nodes"]) != (5, 5, 6):
        failures.append(f"missing nodes: the check's own figures are {want}")
    check("empty", write("empty.ini", [], 0, [], []))

    # A broken file: the error box's two lines, nothing else.
    broken = os.path.join(examples, "broken-record.ini")
    for extra in ([], ["--json"]):
        run = subprocess.run([velmora, "--stats"] + extra + [broken], capture_output=True,
                             text=True, env=environment)
        lines = run.stderr.split("\n")
        if (run.returncode != 1 or run.stdout or len(lines) != 3 or lines[2] != ""
                or lines[0] != "Invalid numeric input." or not lines[1].startswith("Line 5")):
            failures.append(f"broken file {extra}: exit {run.returncode}, out {run.stdout!r}, "
                            f"err {run.stderr!r}")

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


sys.exit(main())
