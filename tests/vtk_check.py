#!/usr/bin/env python3
"""Reads files written by `velmora --export` back with VTK's own reader and
compares every point, cell and radius with the input file; the reader must
report no error or warning. A broken input must write nothing and exit 1.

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
print(f"{7 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
