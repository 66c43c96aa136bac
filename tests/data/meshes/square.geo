// A unit square with a hole, meshed by gmsh into the files beside this one:
//   gmsh -2 -format msh22 square.geo -o square-22.msh          (and -bin, msh41, -order 2)
Point(1) = {0, 0, 0, 0.3};
Point(2) = {1, 0, 0, 0.3};
Point(3) = {1, 1, 0, 0.3};
Point(4) = {0, 1, 0, 0.3};
Point(5) = {0.4, 0.4, 0, 0.1};
Point(6) = {0.6, 0.4, 0, 0.1};
Point(7) = {0.5, 0.6, 0, 0.1};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Line(5) = {5, 6};
Line(6) = {6, 7};
Line(7) = {7, 5};
Curve Loop(1) = {1, 2, 3, 4};
Curve Loop(2) = {5, 6, 7};
Plane Surface(1) = {1, 2};
