#!/usr/bin/python3
# Makes the .vtu and .pvtu files of this folder with VTK's own writers, from
# square.ini: the 60-node, 96-triangle square of ../meshes with three
# circles before its mesh. Run with Debian's python3-vtk9:
#     /usr/bin/python3 tests/data/vtk/make.py
import os

import vtk
from vtk.util.numpy_support import numpy_to_vtk

here = os.path.dirname(os.path.abspath(__file__))


def read_designed(path):
    words = open(path).read().split()
    circles = int(words[0])
    at = 2
    cs = []
    for _ in range(circles):
        cs.append(tuple(float(w) for w in words[at:at + 3]))
        at += 3
    nodes, triangles = int(words[at]), int(words[at + 1])
    at += 2
    ns = []
    for _ in range(nodes):
        ns.append((float(words[at]), float(words[at + 1])))
        at += 2
    ts = []
    for _ in range(triangles):
        ts.append(tuple(int(w) - 1 for w in words[at:at + 3]))
        at += 3
    return cs, ns, ts


def grid(circles, nodes, triangles, points_type=vtk.VTK_DOUBLE, quadratic=False, narrow=False):
    """Nodes first, then the circles' centres; triangles, a line, then the circles' vertices."""
    points = vtk.vtkPoints()
    points.SetDataType(points_type)
    for x, y in nodes:
        points.InsertNextPoint(x, y, 0.25)  # z is ignored
    extra = []
    if quadratic:
        # each triangle's edge middles as points of their own
        for a, b, c in triangles:
            for p, q in ((a, b), (b, c), (c, a)):
                extra.append(points.InsertNextPoint((nodes[p][0] + nodes[q][0]) / 2,
                                                    (nodes[p][1] + nodes[q][1]) / 2, 0))
    first_circle = points.GetNumberOfPoints()
    for x, y, r in circles:
        points.InsertNextPoint(x, y, 0)
    g = vtk.vtkUnstructuredGrid()
    g.SetPoints(points)
    g.Allocate(len(triangles) + len(circles) + 1)
    for k, t in enumerate(triangles):
        if quadratic:
            g.InsertNextCell(vtk.VTK_QUADRATIC_TRIANGLE, 6, list(t) + extra[3 * k:3 * k + 3])
        else:
            g.InsertNextCell(vtk.VTK_TRIANGLE, 3, list(t))
    g.InsertNextCell(vtk.VTK_LINE, 2, [0, 1])  # skipped
    for k in range(len(circles)):
        g.InsertNextCell(vtk.VTK_VERTEX, 1, [first_circle + k])
    radius = vtk.vtkDoubleArray()
    radius.SetName("radius")
    for _ in range(first_circle):
        radius.InsertNextValue(0)
    for _, _, r in circles:
        radius.InsertNextValue(r)
    g.GetPointData().AddArray(radius)
    if narrow:
        g.GetCells().ConvertTo32BitStorage()
    return g


def write(g, name, mode, zlib=False, header=64, big=False):
    w = vtk.vtkXMLUnstructuredGridWriter()
    w.SetInputData(g)
    w.SetFileName(os.path.join(here, name))
    if mode == "ascii":
        w.SetDataModeToAscii()
    elif mode == "binary":
        w.SetDataModeToBinary()
    else:
        w.SetDataModeToAppended()
        w.SetEncodeAppendedData(mode == "base64")
    if zlib:
        w.SetCompressorTypeToZLib()
    else:
        w.SetCompressorTypeToNone()
    if header == 32:
        w.SetHeaderTypeToUInt32()
    else:
        w.SetHeaderTypeToUInt64()
    if big:
        w.SetByteOrderToBigEndian()
    w.Write()


circles, nodes, triangles = read_designed(os.path.join(here, "square.ini"))
g = grid(circles, nodes, triangles)
write(g, "ascii.vtu", "ascii", header=32)
write(g, "binary-32.vtu", "binary", header=32)
write(g, "binary-64.vtu", "binary", header=64)
write(g, "binary-zlib-32.vtu", "binary", zlib=True, header=32)
write(g, "binary-zlib-64.vtu", "binary", zlib=True, header=64)
write(g, "appended-32.vtu", "raw", header=32)
write(g, "appended-64.vtu", "raw", header=64)
write(g, "appended-zlib-32.vtu", "raw", zlib=True, header=32)
write(g, "appended-zlib-64.vtu", "raw", zlib=True, header=64)
write(g, "appended-base64.vtu", "base64", header=32)
write(g, "appended-base64-zlib.vtu", "base64", zlib=True, header=64)
write(g, "appended-big-endian.vtu", "raw", header=64, big=True)
write(g, "binary-big-endian-zlib.vtu", "binary", zlib=True, header=32, big=True)
write(grid(circles, nodes, triangles, narrow=True), "appended-int32.vtu", "raw", header=32)
write(grid(circles, nodes, triangles, quadratic=True), "quadratic.vtu", "binary", header=64)
write(grid(circles, nodes, triangles, points_type=vtk.VTK_FLOAT), "float32.vtu", "raw", header=64)

# Two pieces: the first half of the triangles with their nodes, the rest
# with theirs, the circles in the second; nodes on the border are in both.
half = len(triangles) // 2
pieces = []
for k, (ts, cs) in enumerate(((triangles[:half], []), (triangles[half:], circles))):
    used = sorted({n for t in ts for n in t})
    index = {n: i for i, n in enumerate(used)}
    g = grid(cs, [nodes[n] for n in used], [tuple(index[n] for n in t) for t in ts])
    name = "pieces_%d.vtu" % k
    write(g, name, "raw", header=64)
    pieces.append(name)
with open(os.path.join(here, "pieces.pvtu"), "w") as out:
    out.write('<?xml version="1.0"?>\n'
              '<VTKFile type="PUnstructuredGrid" version="1.0" byte_order="LittleEndian" '
              'header_type="UInt64">\n'
              '  <PUnstructuredGrid GhostLevel="0">\n'
              '    <PPointData>\n      <PDataArray type="Float64" Name="radius"/>\n'
              '    </PPointData>\n'
              '    <PPoints>\n      <PDataArray type="Float64" Name="Points" '
              'NumberOfComponents="3"/>\n    </PPoints>\n')
    for name in pieces:
        out.write('    <Piece Source="%s"/>\n' % name)
    out.write('  </PUnstructuredGrid>\n</VTKFile>\n')
