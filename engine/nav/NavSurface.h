#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

class dtNavMesh;
class dtNavMeshQuery;

namespace sp {

/// A world-space box turned about the vertical axis: centre, half extents along its own axes,
/// yaw in degrees (positive turns +x towards -z, as a rotation about +y). A box with zero
/// half height is a flat quad.
struct NavBox {
    glm::vec3 centre{0.0f};
    glm::vec3 halfExtents{0.5f};
    float yawDegrees = 0.0f;
};

/// Input of a surface build: the tops of the floor boxes are walkable; the obstacle boxes are
/// solid and carve the floor beneath them (plus the agent radius around them).
struct NavGeometry {
    std::vector<NavBox> floors;
    std::vector<NavBox> obstacles;
};

/// Settings of a surface build. Lengths in metres.
struct NavSurfaceSettings {
    float cellSize = 0.2f;             ///< horizontal voxel size
    float cellHeight = 0.1f;           ///< vertical voxel size
    float agentRadius = 0.3f;          ///< the surface keeps this far from walls and obstacles
    float agentHeight = 2.0f;          ///< clearance needed under anything overhead
    float agentMaxClimb = 0.4f;        ///< highest step an agent walks up
    float agentMaxSlopeDegrees = 45.0f;
    float minRegionSize = 1.6f;        ///< side of the smallest island kept (smaller ones are dropped)
    float mergeRegionSize = 4.0f;      ///< regions smaller than this square merge with neighbours
    float maxEdgeLength = 12.0f;       ///< longest polygon edge along walls
    float maxSimplificationError = 1.3f;  ///< in cells
    float detailSampleDistance = 1.2f;    ///< height sampling step; at least cellSize
    float detailSampleMaxError = 0.1f;
};

/// The walkable surface the agents move on, built from boxes on demand (one Recast/Detour solo
/// mesh). A rebuild replaces the old surface and bumps generation(); crowds bound to the surface
/// notice the change and move their agents over.
class NavSurface {
public:
    explicit NavSurface(NavSurfaceSettings settings = {});
    ~NavSurface();
    NavSurface(const NavSurface&) = delete;
    NavSurface& operator=(const NavSurface&) = delete;

    /// Builds the surface from geometry, replacing the old one. Geometry with nothing walkable
    /// gives an empty surface (ready() false). When Recast fails (logged), the old surface stays
    /// and false is returned.
    bool build(const NavGeometry& geometry);
    /// Drops the surface (ready() false, generation bumped).
    void clear();

    const NavSurfaceSettings& settings() const { return settings_; }
    void setSettings(const NavSurfaceSettings& settings) { settings_ = settings; }

    /// True when a surface with at least one polygon exists.
    bool ready() const { return mesh_ != nullptr; }
    /// Counts surface replacements (builds and clears); starts at 0.
    std::uint32_t generation() const { return generation_; }
    /// Number of walkable polygons.
    int polygonCount() const { return polygonCount_; }

    /// The point of the surface nearest to p, searched within searchHalfExtents around it;
    /// nothing when no polygon lies in that box or no surface exists.
    std::optional<glm::vec3> nearestPoint(const glm::vec3& p, const glm::vec3& searchHalfExtents) const;
    /// Corner points of the shortest path between the surface points nearest to from and to
    /// (searched generously); ends at the nearest reachable point when to cannot be reached.
    /// Empty when either end is off any surface.
    std::vector<glm::vec3> findPath(const glm::vec3& from, const glm::vec3& to) const;
    /// Half extents that cover the whole surface around any point inside its bounds.
    glm::vec3 wholeSurfaceExtents() const;

    /// The Detour mesh, shared so that a crowd can keep the mesh it was set up with alive until
    /// it moves over to a new one. Null when not ready().
    std::shared_ptr<dtNavMesh> detourMesh() const { return mesh_; }

private:
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };

    NavSurfaceSettings settings_;
    std::shared_ptr<dtNavMesh> mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::uint32_t generation_ = 0;
    int polygonCount_ = 0;
    glm::vec3 boundsMin_{0.0f};
    glm::vec3 boundsMax_{0.0f};
};

}  // namespace sp
