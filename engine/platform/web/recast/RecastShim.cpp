/*
 * Gives engine/nav the Recast and Detour calls it is written against while the real work happens
 * behind the page script's SpRecast object. Each wrapper unpacks integer handles from the C++
 * structs and passes them with plain numbers and addresses to an EM_JS function. A build runs from
 * heightfield to compact heightfield, contours, polygon mesh and detail mesh; dtCreateNavMeshData
 * then finds the last two through the shared lists of live meshes and returns a token, which
 * dtNavMesh::init consumes. Queries and crowds are made from the resulting mesh handle. The crowd
 * keeps local agent copies, refreshed on read, and sends edited velocities back before its next
 * operation on agents.
 */
#include "RecastShim.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Every call goes to the page script's SpRecast object (recast_bridge.js).
EM_JS(int, sp_rc_alloc, (const char* kind), { return SpRecast.alloc(UTF8ToString(kind)); });
// The kind string tells the script which sort of object the handle belongs to, so each rcFree
// function passes the same string as its rcAlloc counterpart.
EM_JS(void, sp_rc_release, (const char* kind, int h), { SpRecast.release(UTF8ToString(kind), h); });
// Pointers reach JavaScript as plain numbers, which are byte addresses in the game module's
// memory, not in the memory of the Recast module. The int hf is a handle.
EM_JS(int, sp_rc_create_heightfield, (int hf, int w, int h, const float* bmin, const float* bmax, float cs, float ch),
      { return SpRecast.createHeightfield(hf, w, h, bmin, bmax, cs, ch); });
EM_JS(void, sp_rc_mark_walkable, (float slope, const float* verts, int nv, const int* tris, int nt, unsigned char* areas),
      { SpRecast.markWalkableTriangles(slope, verts, nv, tris, nt, areas); });
EM_JS(int, sp_rc_rasterize, (const float* verts, int nv, const int* tris, const unsigned char* areas, int nt, int hf, int thr),
      { return SpRecast.rasterizeTriangles(verts, nv, tris, areas, nt, hf, thr); });
EM_JS(void, sp_rc_filter_low_hanging, (int climb, int hf), { SpRecast.filterLowHanging(climb, hf); });
EM_JS(void, sp_rc_filter_ledges, (int height, int climb, int hf), { SpRecast.filterLedges(height, climb, hf); });
EM_JS(void, sp_rc_filter_low_height, (int height, int hf), { SpRecast.filterLowHeight(height, hf); });
EM_JS(int, sp_rc_build_compact, (int height, int climb, int hf, int chf), { return SpRecast.buildCompact(height, climb, hf, chf); });
EM_JS(void, sp_rc_mark_convex, (const float* verts, int n, float hmin, float hmax, int area, int chf),
      { SpRecast.markConvexPolyArea(verts, n, hmin, hmax, area, chf); });
EM_JS(int, sp_rc_erode, (int r, int chf), { return SpRecast.erode(r, chf); });
EM_JS(int, sp_rc_distance_field, (int chf), { return SpRecast.distanceField(chf); });
EM_JS(int, sp_rc_regions, (int chf, int border, int minArea, int mergeArea), { return SpRecast.regions(chf, border, minArea, mergeArea); });
EM_JS(int, sp_rc_contours, (int chf, float maxError, int maxEdge, int cset, int flags),
      { return SpRecast.contours(chf, maxError, maxEdge, cset, flags); });
EM_JS(int, sp_rc_poly_mesh, (int cset, int nvp, int pm), { return SpRecast.polyMesh(cset, nvp, pm); });
// The script writes through this untyped address, so the layout it uses has to match the info
// struct in rcBuildPolyMesh.
EM_JS(void, sp_rc_poly_mesh_info, (int pm, void* out), { SpRecast.polyMeshInfo(pm, out); });
EM_JS(void, sp_rc_poly_mesh_areas, (int pm, unsigned char* out, int n), { SpRecast.polyMeshAreas(pm, out, n); });
EM_JS(int, sp_rc_poly_mesh_detail, (int pm, int chf, float sd, float se, int dm),
      { return SpRecast.polyMeshDetail(pm, chf, sd, se, dm); });
// The flags travel as an array of npolys entries because engine code sets them on the C++ side;
// the geometry itself is named by the pm and dm handles.
EM_JS(int, sp_dt_create_data, (int pm, int dm, const unsigned short* flags, int npolys, float wh, float wr, float wc,
                               const float* bmin, const float* bmax, float cs, float ch, int bvTree),
      { return SpRecast.createNavMeshData(pm, dm, flags, npolys, wh, wr, wc, bmin, bmax, cs, ch, bvTree); });
EM_JS(void, sp_dt_free_data, (int h), { SpRecast.freeNavMeshData(h); });
EM_JS(int, sp_dt_mesh_init, (int data), { return SpRecast.navMeshInit(data); });
EM_JS(void, sp_dt_mesh_free, (int h), { SpRecast.navMeshFree(h); });
EM_JS(int, sp_dt_query_init, (int mesh, int maxNodes), { return SpRecast.queryInit(mesh, maxNodes); });
EM_JS(void, sp_dt_query_free, (int h), { SpRecast.queryFree(h); });
EM_JS(unsigned, sp_dt_nearest, (int q, int filter, const float* c, const float* e, dtPolyRef* ref, float* pt, bool* over),
      { return SpRecast.findNearestPoly(q, filter, c, e, ref, pt, over); });
// A wasm 32-bit integer arrives in JavaScript as signed, so a polygon reference with its top bit
// set would show up negative. The >>> 0 turns it back into the unsigned value, for example
// -2147483648 into 2147483648.
EM_JS(unsigned, sp_dt_find_path, (int q, int filter, unsigned s, unsigned e, const float* sp, const float* ep,
                                  dtPolyRef* path, int* count, int max),
      { return SpRecast.findPath(q, filter, s >>> 0, e >>> 0, sp, ep, path, count, max); });
EM_JS(unsigned, sp_dt_closest, (int q, unsigned ref, const float* pos, float* out, bool* over),
      { return SpRecast.closestPointOnPoly(q, ref >>> 0, pos, out, over); });
EM_JS(unsigned, sp_dt_straight, (int q, const float* s, const float* e, const dtPolyRef* path, int n, float* pts,
                                 unsigned char* flags, dtPolyRef* refs, int* count, int max, int options),
      { return SpRecast.findStraightPath(q, s, e, path, n, pts, flags, refs, count, max, options); });
// The out address must have room for two ints: dtCrowd::init reads the handle of the crowd's query
// from the first and that of its filter from the second.
EM_JS(int, sp_dt_crowd_init, (int maxAgents, float maxRadius, int mesh, int* out),
      { return SpRecast.crowdInit(maxAgents, maxRadius, mesh, out); });
EM_JS(void, sp_dt_crowd_free, (int h), { SpRecast.crowdFree(h); });
EM_JS(void, sp_dt_crowd_avoidance, (int h, int idx, float a, float b, float c, float d, float e, float f, int g, int dv,
                                    int rg, int dp),
      { SpRecast.setAvoidance(h, idx, a, b, c, d, e, f, g, dv, rg, dp); });
EM_JS(int, sp_dt_crowd_add, (int h, const float* pos, float r, float ht, float acc, float speed, float coll, float opt,
                             float sep, int flags, int avoid, int filt),
      { return SpRecast.addAgent(h, pos, r, ht, acc, speed, coll, opt, sep, flags, avoid, filt); });
EM_JS(void, sp_dt_crowd_params, (int h, int idx, float r, float ht, float acc, float speed, float coll, float opt,
                                 float sep, int flags, int avoid, int filt),
      { SpRecast.updateAgent(h, idx, r, ht, acc, speed, coll, opt, sep, flags, avoid, filt); });
EM_JS(void, sp_dt_crowd_remove, (int h, int idx), { SpRecast.removeAgent(h, idx); });
EM_JS(int, sp_dt_crowd_target, (int h, int idx, unsigned ref, const float* pos),
      { return SpRecast.requestMoveTarget(h, idx, ref >>> 0, pos); });
EM_JS(int, sp_dt_crowd_velocity, (int h, int idx, const float* vel), { return SpRecast.requestMoveVelocity(h, idx, vel); });
EM_JS(void, sp_dt_crowd_update, (int h, float dt), { SpRecast.update(h, dt); });
EM_JS(void, sp_dt_crowd_set_vel, (int h, int idx, const float* vel), { SpRecast.setAgentVelocity(h, idx, vel); });
// Writes one agent as a flat run of floats; the buffer must hold the 38 values that
// dtCrowd::getAgent unpacks by fixed index, flags and counts included.
EM_JS(void, sp_dt_crowd_read, (int h, int idx, float* out), { SpRecast.readAgent(h, idx, out); });
EM_JS(int, sp_dt_crowd_path, (int h, int idx, dtPolyRef* out, int max), { return SpRecast.readPath(h, idx, out, max); });

// The polygon and detail meshes alive, so that dtCreateNavMeshData finds them from the arrays
// its parameters point at.
std::vector<rcPolyMesh*> gPolyMeshes;
// Only the alloc functions add to these lists and only the free functions remove from them, so a
// mesh created any other way is not found by dtCreateNavMeshData.
std::vector<rcPolyMeshDetail*> gDetailMeshes;

// Erase-remove by pointer value: the object itself is neither read nor deleted, and a pointer that
// is not in the list changes nothing.
template <class T>
void forget(std::vector<T*>& list, T* p) {
    list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

// Resetting the pointers to null lets this run again on the same mesh, as happens when it is
// rebuilt and later freed. The verts and polys pointers are left alone because nothing is
// allocated for them here.
void freeMeshArrays(rcPolyMesh& m) {
    delete[] m.flags;
    delete[] m.areas;
    m.flags = nullptr;
    m.areas = nullptr;
}

// Navigation data handed from dtCreateNavMeshData to dtNavMesh::init.
struct DataToken {
    int handle;
};

}  // namespace

rcHeightfield* rcAllocHeightfield() { return new rcHeightfield{sp_rc_alloc("Heightfield")}; }
void rcFreeHeightField(rcHeightfield* hf) {
    if (!hf) return;
    sp_rc_release("Heightfield", hf->handle);
    delete hf;
}
rcCompactHeightfield* rcAllocCompactHeightfield() { return new rcCompactHeightfield{sp_rc_alloc("CompactHeightfield")}; }
void rcFreeCompactHeightfield(rcCompactHeightfield* chf) {
    if (!chf) return;
    sp_rc_release("CompactHeightfield", chf->handle);
    delete chf;
}
rcContourSet* rcAllocContourSet() { return new rcContourSet{sp_rc_alloc("ContourSet")}; }
void rcFreeContourSet(rcContourSet* cset) {
    if (!cset) return;
    sp_rc_release("ContourSet", cset->handle);
    delete cset;
}
// Registers the mesh at once, while its flags pointer is still null. It can be matched by its
// flags only after rcBuildPolyMesh has allocated them.
rcPolyMesh* rcAllocPolyMesh() {
    auto* m = new rcPolyMesh;
    m->handle = sp_rc_alloc("PolyMesh");
    gPolyMeshes.push_back(m);
    return m;
}
void rcFreePolyMesh(rcPolyMesh* mesh) {
    if (!mesh) return;
    // The mesh leaves the list before it is deleted, since dtCreateNavMeshData reads the flags of
    // the listed meshes and would otherwise follow a dangling pointer.
    forget(gPolyMeshes, mesh);
    sp_rc_release("PolyMesh", mesh->handle);
    freeMeshArrays(*mesh);
    delete mesh;
}
rcPolyMeshDetail* rcAllocPolyMeshDetail() {
    auto* m = new rcPolyMeshDetail;
    m->handle = sp_rc_alloc("PolyMeshDetail");
    gDetailMeshes.push_back(m);
    return m;
}
// The meshes pointer is not deleted, because it is only the address of the struct itself, set as a
// marker by rcBuildPolyMeshDetail.
void rcFreePolyMeshDetail(rcPolyMeshDetail* dmesh) {
    if (!dmesh) return;
    forget(gDetailMeshes, dmesh);
    sp_rc_release("PolyMeshDetail", dmesh->handle);
    delete dmesh;
}

// Rounds the extent to the nearest whole number of cells, using x for the width and z for the
// height, as y is the up axis. With an extent of 10 and cs 0.3, 33.33 + 0.5 is cut to 33; with
// 10.1, 33.67 + 0.5 is cut to 34.
void rcCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h) {
    *w = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
    *h = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
}

// The context argument is ignored here and in the other build steps, so none of them writes to the
// rcContext log; the returned bool is the only report of a failure.
bool rcCreateHeightfield(rcContext*, rcHeightfield& hf, int width, int height, const float* bmin, const float* bmax,
                         float cs, float ch) {
    return sp_rc_create_heightfield(hf.handle, width, height, bmin, bmax, cs, ch) != 0;
}
void rcMarkWalkableTriangles(rcContext*, float slope, const float* verts, int nv, const int* tris, int nt,
                             unsigned char* areas) {
    sp_rc_mark_walkable(slope, verts, nv, tris, nt, areas);
}
bool rcRasterizeTriangles(rcContext*, const float* verts, int nv, const int* tris, const unsigned char* areas, int nt,
                          rcHeightfield& solid, int flagMergeThr) {
    return sp_rc_rasterize(verts, nv, tris, areas, nt, solid.handle, flagMergeThr) != 0;
}
void rcFilterLowHangingWalkableObstacles(rcContext*, int climb, rcHeightfield& solid) {
    sp_rc_filter_low_hanging(climb, solid.handle);
}
void rcFilterLedgeSpans(rcContext*, int height, int climb, rcHeightfield& solid) {
    sp_rc_filter_ledges(height, climb, solid.handle);
}
void rcFilterWalkableLowHeightSpans(rcContext*, int height, rcHeightfield& solid) {
    sp_rc_filter_low_height(height, solid.handle);
}
bool rcBuildCompactHeightfield(rcContext*, int height, int climb, rcHeightfield& hf, rcCompactHeightfield& chf) {
    return sp_rc_build_compact(height, climb, hf.handle, chf.handle) != 0;
}
void rcMarkConvexPolyArea(rcContext*, const float* verts, int nverts, float hmin, float hmax, unsigned char areaId,
                          rcCompactHeightfield& chf) {
    sp_rc_mark_convex(verts, nverts, hmin, hmax, areaId, chf.handle);
}
bool rcErodeWalkableArea(rcContext*, int radius, rcCompactHeightfield& chf) { return sp_rc_erode(radius, chf.handle) != 0; }
bool rcBuildDistanceField(rcContext*, rcCompactHeightfield& chf) { return sp_rc_distance_field(chf.handle) != 0; }
bool rcBuildRegions(rcContext*, rcCompactHeightfield& chf, int borderSize, int minRegionArea, int mergeRegionArea) {
    return sp_rc_regions(chf.handle, borderSize, minRegionArea, mergeRegionArea) != 0;
}
bool rcBuildContours(rcContext*, rcCompactHeightfield& chf, float maxError, int maxEdgeLen, rcContourSet& cset,
                     int buildFlags) {
    return sp_rc_contours(chf.handle, maxError, maxEdgeLen, cset.handle, buildFlags) != 0;
}
// Builds the mesh in the module, then copies back its counts, bounds, cell sizes and areas. If the
// build fails it returns before touching the struct, so earlier copies stay as they were.
bool rcBuildPolyMesh(rcContext*, rcContourSet& cset, int nvp, rcPolyMesh& mesh) {
    if (!sp_rc_poly_mesh(cset.handle, nvp, mesh.handle)) return false;
    // Filled by the script as raw memory: three ints followed by eight floats, 44 bytes in all,
    // with bmin at byte 12, bmax at 24, cs at 36 and ch at 40. Reordering or inserting a field
    // here needs the same change in the script.
    struct {
        int nverts, npolys, nvp;
        float bmin[3], bmax[3], cs, ch;
    } info{};
    sp_rc_poly_mesh_info(mesh.handle, &info);
    // Frees the arrays of an earlier build, which would leak when the pointers are replaced below.
    // Any params still pointing at the old flags no longer name this mesh.
    freeMeshArrays(mesh);
    mesh.nverts = info.nverts;
    mesh.npolys = info.npolys;
    mesh.nvp = info.nvp;
    rcVcopy(mesh.bmin, info.bmin);
    rcVcopy(mesh.bmax, info.bmax);
    mesh.cs = info.cs;
    mesh.ch = info.ch;
    // The trailing parentheses zero the flags, and they are not fetched from the module. The
    // caller has to set them before dtCreateNavMeshData, as Detour's filters refuse a polygon
    // without any flag. At least one element is allocated, so a mesh with no polygons still gets
    // an address of its own.
    mesh.flags = new unsigned short[static_cast<std::size_t>(std::max(1, info.npolys))]();
    mesh.areas = new unsigned char[static_cast<std::size_t>(std::max(1, info.npolys))]();
    sp_rc_poly_mesh_areas(mesh.handle, mesh.areas, info.npolys);
    return true;
}
// Leaves the counts and the verts and tris pointers at their old values. The meshes pointer set on
// success is a key for dtCreateNavMeshData to compare and must not be read through as an array.
bool rcBuildPolyMeshDetail(rcContext*, const rcPolyMesh& mesh, const rcCompactHeightfield& chf, float sampleDist,
                           float sampleMaxError, rcPolyMeshDetail& dmesh) {
    if (!sp_rc_poly_mesh_detail(mesh.handle, chf.handle, sampleDist, sampleMaxError, dmesh.handle)) return false;
    // The detail arrays stay in the module; a distinct address names this detail mesh.
    dmesh.meshes = reinterpret_cast<unsigned int*>(&dmesh);
    return true;
}

// Accepts only the token from dtCreateNavMeshData, as the pointer is cast without a check. It is
// for a token that was never given to dtNavMesh::init; init deletes the token itself. Null is
// ignored.
void dtFree(void* ptr) {
    auto* token = static_cast<DataToken*>(ptr);
    if (!token) return;
    sp_dt_free_data(token->handle);
    delete token;
}

// Turns a built polygon mesh and detail mesh into navigation data. The outputs are cleared first,
// so they stay null and 0 on each failing return. Of the params, the polygon flags and count,
// agent sizes, bounds, cell sizes and tree switch are used; other fields, such as polyAreas and
// verts, are not read, so changes made through them have no effect.
bool dtCreateNavMeshData(dtNavMeshCreateParams* params, unsigned char** outData, int* outDataSize) {
    *outData = nullptr;
    *outDataSize = 0;
    // Compares addresses, not contents: polyFlags must be the very pointer stored in the
    // rcPolyMesh. A copy of the flags with equal values would match nothing and the call would
    // return false.
    const auto pm = std::find_if(gPolyMeshes.begin(), gPolyMeshes.end(),
                                 [params](const rcPolyMesh* m) { return m->flags == params->polyFlags; });
    const auto dm = std::find_if(gDetailMeshes.begin(), gDetailMeshes.end(), [params](const rcPolyMeshDetail* m) {
        return m->meshes == params->detailMeshes;
    });
    // Both meshes must still be alive at this point, since freeing one takes it off its list. A
    // mesh without polygons is refused before the module is asked.
    if (pm == gPolyMeshes.end() || dm == gDetailMeshes.end() || params->polyCount <= 0) return false;
    const int h = sp_dt_create_data((*pm)->handle, (*dm)->handle, params->polyFlags, params->polyCount,
                                    params->walkableHeight, params->walkableRadius, params->walkableClimb, params->bmin,
                                    params->bmax, params->cs, params->ch, params->buildBvTree ? 1 : 0);
    if (!h) return false;
    *outData = reinterpret_cast<unsigned char*>(new DataToken{h});
    *outDataSize = static_cast<int>(sizeof(DataToken));
    return true;
}

dtNavMesh::~dtNavMesh() { sp_dt_mesh_free(handle_); }

// Consumes the token: once data is non-null it is deleted whether the result is success or
// failure, so the caller must not use it again or pass it to dtFree. The size and flags arguments
// are ignored, which means ownership moves here even without DT_TILE_FREE_DATA.
dtStatus dtNavMesh::init(unsigned char* data, int, int) {
    auto* token = reinterpret_cast<DataToken*>(data);
    if (!token) return DT_FAILURE;
    handle_ = sp_dt_mesh_init(token->handle);  // takes the data over, whatever the outcome
    delete token;
    return handle_ ? DT_SUCCESS : DT_FAILURE;
}

dtNavMesh* dtAllocNavMesh() { return new dtNavMesh; }
void dtFreeNavMesh(dtNavMesh* navmesh) { delete navmesh; }

// A query that a crowd hands out is built with owned_ false, because its handle belongs to the
// crowd in the module; only a query that made its own handle frees it.
dtNavMeshQuery::~dtNavMeshQuery() {
    if (owned_) sp_dt_query_free(handle_);
}

// Can be called again to point the query at another mesh: the previous handle is released first. A
// null mesh or a refusal by the module leaves handle_ at 0 and returns DT_FAILURE.
dtStatus dtNavMeshQuery::init(const dtNavMesh* nav, int maxNodes) {
    if (owned_) sp_dt_query_free(handle_);
    handle_ = nav ? sp_dt_query_init(nav->handle(), maxNodes) : 0;
    return handle_ ? DT_SUCCESS : DT_FAILURE;
}

dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter* filter,
                                         dtPolyRef* nearestRef, float* nearestPt) const {
    return findNearestPoly(center, halfExtents, filter, nearestRef, nearestPt, nullptr);
}

// Results land in local variables first, so both output pointers may be null. A null filter
// becomes handle 0, the module's default filter. When nothing is in range nearestRef is set to 0,
// so callers should test the reference as well as the status.
dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter* filter,
                                         dtPolyRef* nearestRef, float* nearestPt, bool* isOverPoly) const {
    float pt[3] = {0, 0, 0};
    dtPolyRef ref = 0;
    const dtStatus status = sp_dt_nearest(handle_, filter ? filter->handle() : 0, center, halfExtents, &ref, pt, isOverPoly);
    if (nearestRef) *nearestRef = ref;
    // Detour leaves the point as it was when no polygon is found.
    if (nearestPt && ref != 0) rcVcopy(nearestPt, pt);
    return status;
}

dtStatus dtNavMeshQuery::findPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                  const dtQueryFilter* filter, dtPolyRef* path, int* pathCount, int maxPath) const {
    return sp_dt_find_path(handle_, filter ? filter->handle() : 0, startRef, endRef, startPos, endPos, path, pathCount,
                           maxPath);
}

// The local buffer is uninitialised and is copied out only on success; after a failure closest
// keeps the caller's value.
dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest, bool* posOverPoly) const {
    float out[3];
    const dtStatus status = sp_dt_closest(handle_, ref, pos, out, posOverPoly);
    if (dtStatusSucceed(status)) rcVcopy(closest, out);
    return status;
}

dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path,
                                          int pathSize, float* straightPath, unsigned char* straightPathFlags,
                                          dtPolyRef* straightPathRefs, int* straightPathCount, int maxStraightPath,
                                          int options) const {
    return sp_dt_straight(handle_, startPos, endPos, path, pathSize, straightPath, straightPathFlags, straightPathRefs,
                          straightPathCount, maxStraightPath, options);
}

dtNavMeshQuery* dtAllocNavMeshQuery() { return new dtNavMeshQuery; }
void dtFreeNavMeshQuery(dtNavMeshQuery* query) { delete query; }

// Null until dtCrowd::getAgent has filled in the corridor. The polygons are fetched at the time of
// this call, whereas getPathCount returns the number stored by the last getAgent, so take both
// before the crowd is updated again.
const dtPolyRef* dtPathCorridor::getPath() const { return crowd_ ? crowd_->readPath(slot_) : nullptr; }

dtCrowd::~dtCrowd() {
    // Deletes only the C++ wrapper. The module's query is not owned by it and goes with the crowd
    // handle freed below.
    delete query_;
    delete[] agents_;
    delete[] path_;
    sp_dt_crowd_free(handle_);
}

// Works once per object: a second call after a success returns false and changes nothing. If the
// module refuses, handle_ stays 0 and init may be tried again.
bool dtCrowd::init(int maxAgents, float maxAgentRadius, dtNavMesh* nav) {
    if (!nav || handle_) return false;
    int out[2] = {0, 0};
    handle_ = sp_dt_crowd_init(maxAgents, maxAgentRadius, nav->handle(), out);
    if (!handle_) return false;
    maxAgents_ = maxAgents;
    query_ = new dtNavMeshQuery(out[0], false);
    // Replaces the default filter with the crowd's own, so getFilter(0) passes the right handle to
    // queries.
    filter_ = dtQueryFilter(out[1]);
    // One local copy per slot, allocated once. Pointers from getAgent therefore keep their address
    // until the crowd is destroyed, but what they point at changes with each read of that slot.
    agents_ = new dtCrowdAgent[static_cast<std::size_t>(maxAgents)];
    return true;
}

void dtCrowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* p) {
    sp_dt_crowd_avoidance(handle_, idx, p->velBias, p->weightDesVel, p->weightCurVel, p->weightSide, p->weightToi,
                          p->horizTime, p->gridSize, p->adaptiveDivs, p->adaptiveRings, p->adaptiveDepth);
}

// Sends the velocity of the agent last handed out by getEditableAgent, then marks nothing as
// pending. Only vel is sent; other fields changed on the copy stay local. For example, after
// getEditableAgent(3) and a write to vel, update() passes that velocity on before it steps the
// crowd. A write made through the same pointer after that is not sent.
void dtCrowd::flushEdit() {
    if (edited_ < 0) return;
    sp_dt_crowd_set_vel(handle_, edited_, agents_[edited_].vel);
    edited_ = -1;
}

const dtCrowdAgent* dtCrowd::getAgent(int idx) {
    // Has to come before the read: unpacking overwrites vel in the local copy, and an edit not yet
    // sent for the same slot would be lost.
    flushEdit();
    if (idx < 0 || idx >= maxAgents_) return nullptr;
    // Layout of the floats: 0 active, 1 to 3 npos, 4 to 6 dvel, 7 to 9 nvel, 10 to 12 vel, 13 to
    // 24 corner points, 25 to 28 corner flags, 29 corner count, 30 target state, 31 to 33 corridor
    // position, 34 to 36 corridor target, 37 path length. These indexes must agree with what the
    // script writes.
    float s[38] = {};
    sp_dt_crowd_read(handle_, idx, s);
    dtCrowdAgent& a = agents_[idx];
    a.active = s[0] != 0.0f;
    for (int i = 0; i < 3; ++i) {
        a.npos[i] = s[1 + i];
        a.dvel[i] = s[4 + i];
        a.nvel[i] = s[7 + i];
        a.vel[i] = s[10 + i];
        a.corridor.pos_[i] = s[31 + i];
        a.corridor.target_[i] = s[34 + i];
    }
    a.ncorners = static_cast<int>(s[29]);
    // Copies just the corners in use. With two corners, s[13] to s[18] fill the first six
    // coordinates and s[25] and s[26] the flags; later entries keep values from earlier reads, so
    // readers must stop at ncorners.
    for (int i = 0; i < a.ncorners * 3; ++i) a.cornerVerts[i] = s[13 + i];
    for (int i = 0; i < a.ncorners; ++i) a.cornerFlags[i] = static_cast<unsigned char>(s[25 + i]);
    a.targetState = static_cast<unsigned char>(s[30]);
    a.corridor.pathCount_ = static_cast<int>(s[37]);
    // The back pointer and slot let dtPathCorridor::getPath fetch the polygons later, which spares
    // copying the path on each read.
    a.corridor.crowd_ = this;
    a.corridor.slot_ = idx;
    return &a;
}

// Only one agent can be pending at a time. Asking for agent 5 while 3 is pending sends 3 first,
// through the flush in getAgent, and then marks 5. An index out of range returns null and leaves
// nothing pending.
dtCrowdAgent* dtCrowd::getEditableAgent(int idx) {
    dtCrowdAgent* a = const_cast<dtCrowdAgent*>(getAgent(idx));
    if (a) edited_ = idx;
    return a;
}

// Parameters cross one by one as values, so later changes to the struct need updateAgentParameters
// to take effect. The userData pointer is not passed on.
int dtCrowd::addAgent(const float* pos, const dtCrowdAgentParams* p) {
    flushEdit();
    return sp_dt_crowd_add(handle_, pos, p->radius, p->height, p->maxAcceleration, p->maxSpeed, p->collisionQueryRange,
                           p->pathOptimizationRange, p->separationWeight, p->updateFlags, p->obstacleAvoidanceType,
                           p->queryFilterType);
}

void dtCrowd::updateAgentParameters(int idx, const dtCrowdAgentParams* p) {
    flushEdit();
    sp_dt_crowd_params(handle_, idx, p->radius, p->height, p->maxAcceleration, p->maxSpeed, p->collisionQueryRange,
                       p->pathOptimizationRange, p->separationWeight, p->updateFlags, p->obstacleAvoidanceType,
                       p->queryFilterType);
}

void dtCrowd::removeAgent(int idx) {
    flushEdit();
    sp_dt_crowd_remove(handle_, idx);
}

bool dtCrowd::requestMoveTarget(int idx, dtPolyRef ref, const float* pos) {
    flushEdit();
    return sp_dt_crowd_target(handle_, idx, ref, pos) != 0;
}

bool dtCrowd::requestMoveVelocity(int idx, const float* vel) {
    flushEdit();
    return sp_dt_crowd_velocity(handle_, idx, vel) != 0;
}

void dtCrowd::update(float dt, dtCrowdAgentDebugInfo*) {
    // Makes an edited velocity count in this step and not in the one after it.
    flushEdit();
    sp_dt_crowd_update(handle_, dt);
}

// All agents share this one buffer, so reading a second agent's path overwrites the first; copy
// the polygons to keep both. It is allocated on the first call and then reused, which is why the
// members are mutable in a const method.
const dtPolyRef* dtCrowd::readPath(int idx) const {
    const int wanted = 512;
    if (pathCapacity_ < wanted) {
        delete[] path_;
        path_ = new dtPolyRef[wanted];
        pathCapacity_ = wanted;
    }
    sp_dt_crowd_path(handle_, idx, path_, pathCapacity_);
    return path_;
}

dtCrowd* dtAllocCrowd() { return new dtCrowd; }
// Takes null as well, since delete ignores it. Query and agent pointers obtained from the crowd
// are dead afterwards.
void dtFreeCrowd(dtCrowd* crowd) { delete crowd; }
