#include "engine/nav/NavSurface.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/nav/NavBuildContext.h"

namespace sp {
namespace {

constexpr unsigned short kWalkableFlag = 1;  // Detour ignores polygons whose flags are 0
constexpr int kMaxVertsPerPoly = 6;
constexpr int kQueryNodes = 2048;
constexpr int kMaxPathPolys = 512;
/// Half width of the first, local search for the polygon nearest to a path's end.
constexpr float kNearHalfWidth = 2.f;

// The polygon nearest to p over the whole surface (as findNearestPoly with `whole` extents finds
// it), without visiting every polygon in the common case. A first search covers a column of
// kNearHalfWidth around p over the whole height. Every polygon it leaves out lies more than
// kNearHalfWidth away across, so Detour's distance to it is at least that much squared; when the
// polygon found is clearly nearer, the whole search would pick the same one (the polygons are
// visited in the same order) and the same point. Otherwise the whole surface is searched.
void findNearestOnSurface(const dtNavMeshQuery& query, const dtQueryFilter& filter, const glm::vec3& p,
                          const glm::vec3& whole, dtPolyRef& ref, float* nearest) {
    const glm::vec3 local(kNearHalfWidth, whole.y, kNearHalfWidth);
    bool over = false;
    ref = 0;
    if (dtStatusSucceed(query.findNearestPoly(&p.x, &local.x, &filter, &ref, nearest, &over)) && ref != 0) {
        // Over the polygon Detour measures (at most) the height difference, else the distance.
        const glm::vec3 d(p.x - nearest[0], p.y - nearest[1], p.z - nearest[2]);
        const float distanceSq = over ? d.y * d.y : glm::dot(d, d);
        if (distanceSq < 0.8f * kNearHalfWidth * kNearHalfWidth) return;
    }
    ref = 0;
    query.findNearestPoly(&p.x, &whole.x, &filter, &ref, nearest);
}

// Owners for the Recast intermediates, freed on every path out of build().
struct HeightfieldOwner {
    rcHeightfield* p = rcAllocHeightfield();
    ~HeightfieldOwner() { rcFreeHeightField(p); }
};
struct CompactOwner {
    rcCompactHeightfield* p = rcAllocCompactHeightfield();
    ~CompactOwner() { rcFreeCompactHeightfield(p); }
};
struct ContourOwner {
    rcContourSet* p = rcAllocContourSet();
    ~ContourOwner() { rcFreeContourSet(p); }
};
struct PolyMeshOwner {
    rcPolyMesh* p = rcAllocPolyMesh();
    ~PolyMeshOwner() { rcFreePolyMesh(p); }
};
struct DetailOwner {
    rcPolyMeshDetail* p = rcAllocPolyMeshDetail();
    ~DetailOwner() { rcFreePolyMeshDetail(p); }
};

// The eight corners of a box: bit 0 picks +x, bit 1 +y, bit 2 +z (in the box's own axes).
std::array<glm::vec3, 8> boxCorners(const NavBox& box) {
    const glm::quat turn = glm::angleAxis(glm::radians(box.yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
    std::array<glm::vec3, 8> corners{};
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 local((i & 1) ? box.halfExtents.x : -box.halfExtents.x,
                              (i & 2) ? box.halfExtents.y : -box.halfExtents.y,
                              (i & 4) ? box.halfExtents.z : -box.halfExtents.z);
        corners[static_cast<std::size_t>(i)] = box.centre + turn * local;
    }
    return corners;
}

// Appends one triangle wound so that its Recast normal (cross(b - a, c - a)) points along
// outward; Recast reads walkability from that normal.
void addTriangle(std::vector<float>& verts, std::vector<int>& tris, const glm::vec3& a, glm::vec3 b,
                 glm::vec3 c, const glm::vec3& outward) {
    if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) std::swap(b, c);
    const int base = static_cast<int>(verts.size() / 3);
    for (const glm::vec3& v : {a, b, c}) {
        verts.push_back(v.x);
        verts.push_back(v.y);
        verts.push_back(v.z);
    }
    tris.push_back(base);
    tris.push_back(base + 1);
    tris.push_back(base + 2);
}

// Triangles of a floor box: its whole hull, or only its top for a flat quad.
void floorTriangles(const NavBox& box, std::vector<float>& verts, std::vector<int>& tris) {
    const std::array<glm::vec3, 8> c = boxCorners(box);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    // Top face: corners with bit 1 set.
    addTriangle(verts, tris, c[2], c[3], c[7], up);
    addTriangle(verts, tris, c[2], c[7], c[6], up);
    if (box.halfExtents.y <= 0.0f) return;
    // Each remaining face as {four corner indices}; outward = face centre - box centre.
    static constexpr int faces[5][4] = {
        {0, 1, 5, 4},  // bottom
        {0, 2, 6, 4},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 3, 2},  // -z
        {4, 5, 7, 6},  // +z
    };
    for (const auto& f : faces) {
        const glm::vec3 centre = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) * 0.25f;
        const glm::vec3 outward = centre - box.centre;
        addTriangle(verts, tris, c[f[0]], c[f[1]], c[f[2]], outward);
        addTriangle(verts, tris, c[f[0]], c[f[2]], c[f[3]], outward);
    }
}

void extend(glm::vec3& lo, glm::vec3& hi, const NavBox& box) {
    for (const glm::vec3& p : boxCorners(box)) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

}  // namespace

void NavSurface::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }

NavSurface::NavSurface(NavSurfaceSettings settings) : settings_(settings) {}

NavSurface::~NavSurface() = default;

void NavSurface::clear() {
    query_.reset();
    mesh_.reset();
    polygonCount_ = 0;
    boundsMin_ = boundsMax_ = glm::vec3(0.0f);
    ++generation_;
}

bool NavSurface::build(const NavGeometry& geometry) {
    const NavSurfaceSettings& s = settings_;
    if (geometry.floors.empty()) {
        clear();
        return true;
    }
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.agentHeight > 0.0f) || s.agentRadius < 0.0f) {
        Log::error("NavSurface: bad build settings");
        return false;
    }

    // Bounds: the floors, plus room above them for obstacles and the agents' height.
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const NavBox& f : geometry.floors) extend(lo, hi, f);
    lo -= glm::vec3(s.cellSize, s.agentMaxClimb + s.cellHeight, s.cellSize);
    hi += glm::vec3(s.cellSize, s.agentHeight + s.cellHeight, s.cellSize);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlopeDegrees;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.minRegionArea = static_cast<int>(std::lround((s.minRegionSize / cfg.cs) * (s.minRegionSize / cfg.cs)));
    cfg.mergeRegionArea = static_cast<int>(std::lround((s.mergeRegionSize / cfg.cs) * (s.mergeRegionSize / cfg.cs)));
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    // The Recast build here crashes in its detail pass when sampling is off (0): keep it on.
    cfg.detailSampleDist = std::max(s.detailSampleDistance, cfg.cs);
    cfg.detailSampleMaxError = s.detailSampleMaxError;
    rcVcopy(cfg.bmin, &lo.x);
    rcVcopy(cfg.bmax, &hi.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    NavBuildContext ctx;
    HeightfieldOwner solid;
    if (!solid.p || !rcCreateHeightfield(&ctx, *solid.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        Log::error("NavSurface: could not create the height field");
        return false;
    }

    // Floors: rasterise their triangles, walkable where the slope allows.
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    for (const NavBox& f : geometry.floors) {
        verts.clear();
        tris.clear();
        floorTriangles(f, verts, tris);
        const int nv = static_cast<int>(verts.size() / 3);
        const int nt = static_cast<int>(tris.size() / 3);
        areas.assign(static_cast<std::size_t>(nt), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
        if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid.p, cfg.walkableClimb)) {
            Log::error("NavSurface: could not rasterise a floor");
            return false;
        }
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid.p);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid.p);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid.p);

    CompactOwner chf;
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid.p, *chf.p)) {
        Log::error("NavSurface: could not build the compact height field");
        return false;
    }

    // Obstacles: every floor cell whose standing room (agent height) meets a box is cut away.
    // This runs before erosion so that the agent radius is kept around obstacles as around walls.
    for (const NavBox& o : geometry.obstacles) {
        const std::array<glm::vec3, 8> c = boxCorners(o);
        // Footprint in order around the box: corners 0, 1, 5, 4 (bottom, -z edge then +z edge).
        const float footprint[12] = {c[0].x, 0.0f, c[0].z, c[1].x, 0.0f, c[1].z,
                                     c[5].x, 0.0f, c[5].z, c[4].x, 0.0f, c[4].z};
        float bottom = std::numeric_limits<float>::max();
        float top = std::numeric_limits<float>::lowest();
        for (const glm::vec3& p : c) {
            bottom = std::min(bottom, p.y);
            top = std::max(top, p.y);
        }
        rcMarkConvexPolyArea(&ctx, footprint, 4, bottom - s.agentHeight, top, RC_NULL_AREA, *chf.p);
    }

    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p) || !rcBuildDistanceField(&ctx, *chf.p) ||
        !rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        Log::error("NavSurface: could not build the walkable regions");
        return false;
    }

    ContourOwner cset;
    if (!cset.p || !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p)) {
        Log::error("NavSurface: could not build the contours");
        return false;
    }
    PolyMeshOwner pmesh;
    if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p)) {
        Log::error("NavSurface: could not build the polygon mesh");
        return false;
    }
    if (pmesh.p->npolys == 0) {
        clear();
        return true;
    }
    DetailOwner dmesh;
    if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh.p, *chf.p, cfg.detailSampleDist, cfg.detailSampleMaxError,
                                           *dmesh.p)) {
        Log::error("NavSurface: could not build the detail mesh");
        return false;
    }
    for (int i = 0; i < pmesh.p->npolys; ++i) {
        pmesh.p->flags[i] = pmesh.p->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh.p->verts;
    params.vertCount = pmesh.p->nverts;
    params.polys = pmesh.p->polys;
    params.polyAreas = pmesh.p->areas;
    params.polyFlags = pmesh.p->flags;
    params.polyCount = pmesh.p->npolys;
    params.nvp = pmesh.p->nvp;
    params.detailMeshes = dmesh.p->meshes;
    params.detailVerts = dmesh.p->verts;
    params.detailVertsCount = dmesh.p->nverts;
    params.detailTris = dmesh.p->tris;
    params.detailTriCount = dmesh.p->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.p->bmin);
    rcVcopy(params.bmax, pmesh.p->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        Log::error("NavSurface: could not create the navigation data (too many vertices?)");
        return false;
    }
    std::shared_ptr<dtNavMesh> mesh(dtAllocNavMesh(), [](dtNavMesh* m) { dtFreeNavMesh(m); });
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        Log::error("NavSurface: could not set up the navigation mesh");
        return false;
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
        Log::error("NavSurface: could not set up the navigation query");
        return false;
    }

    query_ = std::move(query);
    mesh_ = std::move(mesh);
    polygonCount_ = pmesh.p->npolys;
    boundsMin_ = glm::vec3(pmesh.p->bmin[0], pmesh.p->bmin[1], pmesh.p->bmin[2]);
    boundsMax_ = glm::vec3(pmesh.p->bmax[0], pmesh.p->bmax[1], pmesh.p->bmax[2]);
    ++generation_;
    return true;
}

glm::vec3 NavSurface::wholeSurfaceExtents() const {
    const glm::vec3 size = boundsMax_ - boundsMin_;
    return glm::vec3(std::max({size.x, size.y, size.z}) + settings_.agentHeight);
}

std::optional<glm::vec3> NavSurface::nearestPoint(const glm::vec3& p, const glm::vec3& searchHalfExtents) const {
    if (!query_) return std::nullopt;
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &searchHalfExtents.x, &filter, &ref, nearest)) || ref == 0) {
        return std::nullopt;
    }
    return glm::vec3(nearest[0], nearest[1], nearest[2]);
}

std::vector<glm::vec3> NavSurface::findPath(const glm::vec3& from, const glm::vec3& to) const {
    std::vector<glm::vec3> points;
    if (!query_) return points;
    dtQueryFilter filter;
    const glm::vec3 extents = wholeSurfaceExtents();
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float start[3];
    float end[3];
    findNearestOnSurface(*query_, filter, from, extents, startRef, start);
    findNearestOnSurface(*query_, filter, to, extents, endRef, end);
    if (startRef == 0 || endRef == 0) return points;

    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int polyCount = 0;
    query_->findPath(startRef, endRef, start, end, &filter, polys.data(), &polyCount, kMaxPathPolys);
    if (polyCount == 0) return points;
    if (polys[static_cast<std::size_t>(polyCount - 1)] != endRef) {
        // Unreachable: end at the point of the last reached polygon nearest to the target.
        query_->closestPointOnPoly(polys[static_cast<std::size_t>(polyCount - 1)], end, end, nullptr);
    }
    std::vector<float> straight(static_cast<std::size_t>(kMaxPathPolys) * 3);
    int straightCount = 0;
    query_->findStraightPath(start, end, polys.data(), polyCount, straight.data(), nullptr, nullptr, &straightCount,
                             kMaxPathPolys);
    for (int i = 0; i < straightCount; ++i) {
        const float* v = &straight[static_cast<std::size_t>(i) * 3];
        points.emplace_back(v[0], v[1], v[2]);
    }
    return points;
}

}  // namespace sp
