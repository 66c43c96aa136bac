#!/usr/bin/env python3
"""Reads files written by `velmora --export` back with VTK's own readers and
compares every point, cell, radius and number with the input file; the reader
must report no error or warning. A .pvtu set is read with the parallel reader:
every triangle and circle once, in its piece's share, with the points of the
nodes it names. A broken input must write nothing and exit 1.

    vtk_check.py VELMORA PACKING_TOOL EXAMPLES_DIR
"""
import os
import subprocess
import sys
import tempfile

import vtk
from vtk.util.numpy_support import vtk_to_numpy

velmora, packing, examples = sys.argv[1:4]
failures = []


def parse(path):
    """The records of a well-formed input file: circles, nodes, triangles."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    row = iter(lines)
    count = int(next(row).split()[0])
    circles = [tuple(float(v) for v in next(row).split()[:3]) for _ in range(count)]
    header = next(row, b"").split()
    n, m = (int(header[0]), int(header[1])) if len(header) >= 2 else (0, 0)
    nodes = [tuple(float(v) for v in next(row).split()[:2]) for _ in range(n)]
    triangles = [tuple(int(v) for v in next(row).split()[:3]) for _ in range(m)]
    return circles, nodes, triangles


class Complaints:
    def __init__(self):
        self.seen = []

    def __call__(self, caller, event):
        self.seen.append(event)


def check(name, path):
    out = os.path.join(tempfile.mkdtemp(), "out.vtu")
    run = subprocess.run([velmora, "--export", path, "-o", out], capture_output=True, text=True,
                         env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
    if run.returncode != 0:
        failures.append(f"{name}: exit {run.returncode}: {run.stderr}")
        return
    circles, nodes, triangles = parse(path)
    reader = vtk.vtkXMLUnstructuredGridReader()
    complaints = Complaints()
    for event in ("ErrorEvent", "WarningEvent"):
        reader.AddObserver(event, complaints)
    reader.SetFileName(out)
    reader.Update()
    grid = reader.GetOutput()
    if complaints.seen:
        failures.append(f"{name}: the reader complained: {complaints.seen}")
        return
    points = vtk_to_numpy(grid.GetPoints().GetData()) if grid.GetNumberOfPoints() else []
    radius = vtk_to_numpy(grid.GetPointData().GetArray("radius"))
    circle = vtk_to_numpy(grid.GetCellData().GetArray("circle"))
    point_number = vtk_to_numpy(grid.GetPointData().GetArray("number")).tolist()
    cell_number = vtk_to_numpy(grid.GetCellData().GetArray("number")).tolist()
    if point_number != list(range(1, len(nodes) + 1)) + list(range(1, len(circles) + 1)):
        failures.append(f"{name}: the points' numbers differ")
    if cell_number != list(range(1, len(triangles) + 1)) + list(range(1, len(circles) + 1)):
        failures.append(f"{name}: the cells' numbers differ")
    expected_points = [(x, y, 0.0) for x, y in nodes] + [(x, y, 0.0) for x, y, _ in circles]
    if len(points) != len(expected_points):
        failures.append(f"{name}: {len(points)} points, expected {len(expected_points)}")
        return
    if any(tuple(p) != e for p, e in zip(points.tolist(), expected_points)):
        failures.append(f"{name}: points differ from the input's numbers")
    if radius.tolist() != [0.0] * len(nodes) + [r for _, _, r in circles]:
        failures.append(f"{name}: radii differ")
    if grid.GetNumberOfCells() != len(triangles) + len(circles):
        failures.append(f"{name}: {grid.GetNumberOfCells()} cells")
        return
    cells = grid.GetCells()
    connectivity = vtk_to_numpy(cells.GetConnectivityArray()).tolist()
    offsets = vtk_to_numpy(cells.GetOffsetsArray()).tolist()
    expected_cells = [[a - 1, b - 1, c - 1] for a, b, c in triangles]
    expected_cells += [[len(nodes) + i] for i in range(len(circles))]
    got = [connectivity[offsets[i]:offsets[i + 1]] for i in range(len(offsets) - 1)]
    if got != expected_cells:
        failures.append(f"{name}: cells differ")
    types = [grid.GetCellType(i) for i in (0, grid.GetNumberOfCells() - 1)] if got else []
    kinds = circle.tolist()
    if kinds != [0] * len(triangles) + [1] * len(circles):
        failures.append(f"{name}: the circle array is wrong")
    if triangles and types[0] != vtk.VTK_TRIANGLE or circles and types[-1] != vtk.VTK_VERTEX:
        failures.append(f"{name}: cell types {types}")
    print(f"{name}: {len(expected_points)} points, {len(got)} cells, read back equal")


def check_pieces(name, path, pieces):
    """The .pvtu set of `pieces` pieces, read back by VTK's parallel reader."""
    folder = tempfile.mkdtemp()
    out = os.path.join(folder, "out.pvtu")
    run = subprocess.run([velmora, "--export", path, "-o", out, "--pieces", str(pieces)],
                         capture_output=True, text=True,
                         env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
    if run.returncode != 0:
        failures.append(f"{name} in pieces: exit {run.returncode}: {run.stderr}")
        return
    written = sorted(os.listdir(os.path.join(folder, "out")))
    if written != sorted(f"out_{k}.vtu" for k in range(pieces)):
        failures.append(f"{name} in pieces: the pieces written are {written}")
        return
    circles, nodes, triangles = parse(path)
    reader = vtk.vtkXMLPUnstructuredGridReader()
    complaints = Complaints()
    for event in ("ErrorEvent", "WarningEvent"):
        reader.AddObserver(event, complaints)
    reader.SetFileName(out)
    reader.Update()
    if complaints.seen:
        failures.append(f"{name} in pieces: the reader complained: {complaints.seen}")
        return
    if reader.GetNumberOfPieces() != pieces:
        failures.append(f"{name} in pieces: {reader.GetNumberOfPieces()} pieces")
        return
    grid = reader.GetOutput()
    points = vtk_to_numpy(grid.GetPoints().GetData()).tolist() if grid.GetNumberOfPoints() else []
    radius = vtk_to_numpy(grid.GetPointData().GetArray("radius")).tolist()
    point_number = vtk_to_numpy(grid.GetPointData().GetArray("number")).tolist()
    circle = vtk_to_numpy(grid.GetCellData().GetArray("circle")).tolist()
    cell_number = vtk_to_numpy(grid.GetCellData().GetArray("number")).tolist()
    cells = grid.GetCells()
    connectivity = vtk_to_numpy(cells.GetConnectivityArray()).tolist()
    offsets = vtk_to_numpy(cells.GetOffsetsArray()).tolist()
    # Every cell is the element its numbers name, with the input's numbers.
    wrong = []
    seen_triangles, seen_circles, circle_points = [], [], set()
    for i, (kind, number) in enumerate(zip(circle, cell_number)):
        corners = connectivity[offsets[i]:offsets[i + 1]]
        if kind == 0:
            seen_triangles.append(number)
            expected = triangles[number - 1]
            if [point_number[p] for p in corners] != list(expected) or any(
                    tuple(points[p]) != (*nodes[n - 1], 0.0) or radius[p] != 0.0
                    for p, n in zip(corners, expected)):
                wrong.append(f"triangle {number}")
        else:
            seen_circles.append(number)
            x, y, r = circles[number - 1]
            p = corners[0] if len(corners) == 1 else -1
            circle_points.add(p)
            if p < 0 or point_number[p] != number or tuple(points[p]) != (x, y, 0.0) or \
                    radius[p] != r:
                wrong.append(f"circle {number}")
    if wrong:
        failures.append(f"{name} in pieces: wrong cells: {wrong[:5]}")
    # Each piece holds the next share of the triangles and of the circles.
    if seen_triangles != list(range(1, len(triangles) + 1)) or \
            seen_circles != list(range(1, len(circles) + 1)):
        failures.append(f"{name} in pieces: the cells are not the input's, in order")
    # Every node is in some piece, at its place.
    node_points = [p for p in range(len(points)) if p not in circle_points]
    if sorted({point_number[p] for p in node_points}) != list(range(1, len(nodes) + 1)) or any(
            tuple(points[p]) != (*nodes[point_number[p] - 1], 0.0) for p in node_points):
        failures.append(f"{name} in pieces: the nodes are not the input's")
    # Rank k of N, as pvserver asks, reads piece k: the k-th share of the
    # triangles and of the circles, with only the nodes its triangles name
    # (and some that no triangle names).
    named = {n for t in triangles for n in t}
    for k in range(pieces):
        rank = vtk.vtkXMLPUnstructuredGridReader()
        rank.SetFileName(out)
        rank.UpdatePiece(k, pieces, 0)
        part = rank.GetOutput()
        numbers = vtk_to_numpy(part.GetPointData().GetArray("number")).tolist()
        kinds = vtk_to_numpy(part.GetCellData().GetArray("circle")).tolist()
        cell_numbers = vtk_to_numpy(part.GetCellData().GetArray("number")).tolist()
        t0, t1 = len(triangles) * k // pieces, len(triangles) * (k + 1) // pieces
        c0, c1 = len(circles) * k // pieces, len(circles) * (k + 1) // pieces
        if cell_numbers != list(range(t0 + 1, t1 + 1)) + list(range(c0 + 1, c1 + 1)):
            failures.append(f"{name} in pieces: rank {k} reads cells {cell_numbers[:10]}")
        own = {n for t in triangles[t0:t1] for n in t}
        piece_nodes = numbers[:len(numbers) - sum(kinds)]  # the circles' points follow
        if any(n not in own and n in named for n in piece_nodes):
            failures.append(f"{name} in pieces: piece {k} holds nodes it does not use")
    print(f"{name}: {pieces} pieces, {len(points)} points, {len(circle)} cells, read back equal")


work = tempfile.mkdtemp()


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


million = os.path.join(work, "million.ini")
subprocess.run([packing, "--rows", "708", "--cols", "708", "--mesh-only", "-o", million],
               check=True)
check("two circles", os.path.join(examples, "two-circles.ini"))
check("hexagonal packing", os.path.join(examples, "hexagonal-packing.ini"))
check("circles, no mesh", write("circles.ini", "3\n0.1 -2.5e-7 1e-3\n1e300 -3 7\n0 0 0\n"))
check("1M triangles", million)
packed = os.path.join(work, "packed.ini")
subprocess.run([packing, "--rows", "300", "--cols", "300", "-o", packed], check=True)
check("circles and a mesh read in parts", packed)
check_pieces("hexagonal packing", os.path.join(examples, "hexagonal-packing.ini"), 3)
check_pieces("two circles, more pieces than triangles", os.path.join(examples, "two-circles.ini"), 5)
check_pieces("circles, no mesh", os.path.join(work, "circles.ini"), 2)
check_pieces("nodes no triangle names", write("unused.ini", "1\n5 5 1\n6 2\n0 0\n9 9\n1 0\n"
                                              "1 1\n8 8\n0 1\n1 3 4\n1 4 6\n"), 3)
check_pieces("circles and a mesh read in parts", packed, 4)

# A big mesh written as it is read, whose last triangle is broken: the run's
# error, and the file of that name as it was.
with open(million, "rb") as f:
    text = f.read()
broken = os.path.join(work, "broken.ini")
with open(broken, "wb") as f:
    f.write(text[:text.rstrip(b"\n").rfind(b"\n") + 1] + b"1 2 x\n")
out = os.path.join(work, "kept.vtu")
with open(out, "w") as f:
    f.write("old")
run = subprocess.run([velmora, "--export", broken, "-o", out], capture_output=True, text=True)
with open(out) as f:
    kept = f.read()
if run.returncode != 1 or not run.stderr.startswith("Invalid numeric input.\n") or kept != "old":
    failures.append(f"broken last triangle: exit {run.returncode}, {run.stderr!r}, {kept[:10]!r}")
else:
    print("broken last triangle: the run's error, the old file kept")

# The same in pieces: the old set as it was, and nothing new beside it.
old_set = os.path.join(work, "set.pvtu")
subprocess.run([velmora, "--export", packed, "-o", old_set, "--pieces", "2"], check=True)


def files_of_set():
    folder = os.path.join(work, "set")
    names = [old_set] + [os.path.join(folder, n) for n in os.listdir(folder)]
    return {n: open(n, "rb").read() for n in names}


before = files_of_set()
run = subprocess.run([velmora, "--export", broken, "-o", old_set, "--pieces", "3"],
                     capture_output=True, text=True)
if run.returncode != 1 or files_of_set() != before:
    failures.append(f"broken last triangle in pieces: exit {run.returncode}, {run.stderr!r}")
else:
    print("broken last triangle in pieces: the run's error, the old set kept")

# A mesh whose file ends inside the node list: the run's error, nothing written.
cut = write("cut.ini", "1\n1 0 0.5\n3 1\n1 0\n")
out = os.path.join(work, "cut.vtu")
run = subprocess.run([velmora, "--export", cut, "-o", out], capture_output=True, text=True)
expected = ("Triangle 1 refers to node 0, but the mesh has 3 nodes.\n"
            "The file ends at line 4, before triangle 1\n")
if run.returncode != 1 or run.stderr != expected or os.path.exists(out):
    failures.append(f"cut in the nodes: exit {run.returncode}, {run.stderr!r}")
else:
    print("cut in the nodes: the run's error, nothing written")

for failure in failures:
    print("FAILED", failure)
print(f"{13 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
