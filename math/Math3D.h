// Single-precision 3D math shared by the whole program: plain value types, named
// constants filled once by mathInitConstants, and free functions whose result goes
// through a final output argument (which may alias any input).
#pragma once

struct Vector3 {
    float x, y, z;
};

struct Quaternion {
    float x, y, z, w;
};

struct AxisAngle {
    float x, y, z, angle; // angle in degrees
};

// Column-major: row r, column c at index 3c + r.
struct Matrix3 {
    float m[9];
};

// OpenGL order: row r, column c at index 4c + r; 12, 13, 14 hold the translation.
struct Matrix4 {
    float m[16];
};

struct Plane {
    float a, b, c, d;
};

struct BoundingBox {
    Vector3 min, max;
};

struct Line {
    Vector3 origin, direction;
};
