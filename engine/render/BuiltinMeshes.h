#pragma once
#include <memory>

#include "engine/render/Mesh.h"

namespace sp {

/// The engine's built-in shapes. Each accessor returns one shared, immutable instance (created on
/// first use); objects that want to change a mesh copy it first. All shapes are centred on the
/// origin with y up; triangles are wound counter-clockwise about their outward normal
/// (right-hand rule: cross(b - a, c - a) points outwards).
class BuiltinMeshes {
public:
    /// Unit cube (-0.5..0.5), 24 vertices, four per face, with plain 0..1 coordinates per face.
    /// Vertex order (the tiling rewrite of scaled cubes relies on it):
    ///   0-3 front (+z), 4-5 top (+y, back edge), 6-7 back (-z, bottom edge),
    ///   8-9 top (front edge), 10-11 back (top edge), 12-15 bottom (-y), 16-19 left (-x),
    ///   20-23 right (+x).
    static std::shared_ptr<const Mesh> cube();
    /// Cylinder of radius 0.5 and height 1 with caps.
    static std::shared_ptr<const Mesh> cylinder();
    /// Sphere of radius 0.5.
    static std::shared_ptr<const Mesh> sphere();
    /// Capsule of radius 0.5 and total height 2 (a 1-unit cylinder between two half spheres).
    static std::shared_ptr<const Mesh> capsule();
    /// Unit square in the x-z plane facing +y, u along +x and v along +z.
    static std::shared_ptr<const Mesh> quad();

    /// Fresh (unshared) builders, for callers that want their own copy with other detail.
    static Mesh makeCube();
    static Mesh makeCylinder(int segments = 16);
    static Mesh makeSphere(int segments = 12, int rings = 7);
    static Mesh makeCapsule(int segments = 12, int rings = 3);
    static Mesh makeQuad();
};

}  // namespace sp
