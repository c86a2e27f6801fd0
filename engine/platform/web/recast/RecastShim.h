#pragma once
// The part of Recast's and Detour's C++ interface that engine/nav uses, for the browser build:
// every object lives in npm's WebAssembly build of Recast/Detour (@recast-navigation/wasm, a
// module of its own beside the game's), and the calls here forward to it through the page script
// (recast_bridge.js). engine/nav includes these headers under the library's own names, so its
// sources are the same in both builds. Values cross as copies; handles name the objects.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---- Recast ----------------------------------------------------------------------------------

enum rcLogCategory { RC_LOG_PROGRESS = 1, RC_LOG_WARNING, RC_LOG_ERROR };
enum rcBuildContoursFlags { RC_CONTOUR_TESS_WALL_EDGES = 0x01, RC_CONTOUR_TESS_AREA_EDGES = 0x02 };
static const unsigned char RC_NULL_AREA = 0;
static const unsigned char RC_WALKABLE_AREA = 63;

class rcContext {
public:
    explicit rcContext(bool state = true) : logEnabled_(state) {}
    virtual ~rcContext() = default;
    void enableLog(bool state) { logEnabled_ = state; }
    void enableTimer(bool) {}
    /// A printf-style line to the log (as Recast's own context formats it).
    void log(rcLogCategory category, const char* format, ...) {
        if (!logEnabled_) return;
        char line[512];
        va_list args;
        va_start(args, format);
        int len = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (len < 0) return;
        if (len >= static_cast<int>(sizeof line)) len = static_cast<int>(sizeof line) - 1;
        doLog(category, line, len);
    }

protected:
    virtual void doLog(const rcLogCategory, const char*, const int) {}

private:
    bool logEnabled_;
};

struct rcConfig {
    int width, height, tileSize, borderSize;
    float cs, ch;
    float bmin[3], bmax[3];
    float walkableSlopeAngle;
    int walkableHeight, walkableClimb, walkableRadius, maxEdgeLen;
    float maxSimplificationError;
    int minRegionArea, mergeRegionArea, maxVertsPerPoly;
    float detailSampleDist, detailSampleMaxError;
};

/// The intermediates: a handle in the WebAssembly module.
struct rcHeightfield {
    int handle = 0;
};
struct rcCompactHeightfield {
    int handle = 0;
};
struct rcContourSet {
    int handle = 0;
};
/// The polygon mesh: counts, areas and flags are copied over after the build (the flags are
/// written back when the navigation data is made); vertices and polygons stay in the module.
struct rcPolyMesh {
    int handle = 0;
    unsigned short* verts = nullptr;
    unsigned short* polys = nullptr;
    unsigned short* flags = nullptr;
    unsigned char* areas = nullptr;
    int nverts = 0;
    int npolys = 0;
    int nvp = 0;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    float cs = 0, ch = 0;
};
struct rcPolyMeshDetail {
    int handle = 0;
    unsigned int* meshes = nullptr;
    float* verts = nullptr;
    unsigned char* tris = nullptr;
    int nmeshes = 0, nverts = 0, ntris = 0;
};

rcHeightfield* rcAllocHeightfield();
void rcFreeHeightField(rcHeightfield* hf);
rcCompactHeightfield* rcAllocCompactHeightfield();
void rcFreeCompactHeightfield(rcCompactHeightfield* chf);
rcContourSet* rcAllocContourSet();
void rcFreeContourSet(rcContourSet* cset);
rcPolyMesh* rcAllocPolyMesh();
void rcFreePolyMesh(rcPolyMesh* mesh);
rcPolyMeshDetail* rcAllocPolyMeshDetail();
void rcFreePolyMeshDetail(rcPolyMeshDetail* dmesh);

inline void rcVcopy(float* dest, const float* v) {
    dest[0] = v[0];
    dest[1] = v[1];
    dest[2] = v[2];
}
void rcCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h);
bool rcCreateHeightfield(rcContext* ctx, rcHeightfield& hf, int width, int height, const float* bmin, const float* bmax,
                         float cs, float ch);
void rcMarkWalkableTriangles(rcContext* ctx, float walkableSlopeAngle, const float* verts, int nv, const int* tris,
                             int nt, unsigned char* areas);
bool rcRasterizeTriangles(rcContext* ctx, const float* verts, int nv, const int* tris, const unsigned char* areas,
                          int nt, rcHeightfield& solid, int flagMergeThr = 1);
void rcFilterLowHangingWalkableObstacles(rcContext* ctx, int walkableClimb, rcHeightfield& solid);
void rcFilterLedgeSpans(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& solid);
void rcFilterWalkableLowHeightSpans(rcContext* ctx, int walkableHeight, rcHeightfield& solid);
bool rcBuildCompactHeightfield(rcContext* ctx, int walkableHeight, int walkableClimb, rcHeightfield& hf,
                               rcCompactHeightfield& chf);
void rcMarkConvexPolyArea(rcContext* ctx, const float* verts, int nverts, float hmin, float hmax, unsigned char areaId,
                          rcCompactHeightfield& chf);
bool rcErodeWalkableArea(rcContext* ctx, int radius, rcCompactHeightfield& chf);
bool rcBuildDistanceField(rcContext* ctx, rcCompactHeightfield& chf);
bool rcBuildRegions(rcContext* ctx, rcCompactHeightfield& chf, int borderSize, int minRegionArea, int mergeRegionArea);
bool rcBuildContours(rcContext* ctx, rcCompactHeightfield& chf, float maxError, int maxEdgeLen, rcContourSet& cset,
                     int buildFlags = RC_CONTOUR_TESS_WALL_EDGES);
bool rcBuildPolyMesh(rcContext* ctx, rcContourSet& cset, int nvp, rcPolyMesh& mesh);
bool rcBuildPolyMeshDetail(rcContext* ctx, const rcPolyMesh& mesh, const rcCompactHeightfield& chf, float sampleDist,
                           float sampleMaxError, rcPolyMeshDetail& dmesh);

// ---- Detour ----------------------------------------------------------------------------------

typedef unsigned int dtStatus;
typedef unsigned int dtPolyRef;
static const unsigned int DT_FAILURE = 1u << 31;
static const unsigned int DT_SUCCESS = 1u << 30;
inline bool dtStatusSucceed(dtStatus status) { return (status & DT_SUCCESS) != 0; }
inline bool dtStatusFailed(dtStatus status) { return (status & DT_FAILURE) != 0; }

enum dtTileFlags { DT_TILE_FREE_DATA = 0x01 };
enum dtStraightPathFlags { DT_STRAIGHTPATH_START = 0x01, DT_STRAIGHTPATH_END = 0x02, DT_STRAIGHTPATH_OFFMESH_CONNECTION = 0x04 };
static const int DT_MAX_PATTERN_DIVS = 32;
static const int DT_MAX_PATTERN_RINGS = 4;
static const int DT_CROWDAGENT_MAX_CORNERS = 4;

void dtFree(void* ptr);

struct dtNavMeshCreateParams {
    const unsigned short* verts;
    int vertCount;
    const unsigned short* polys;
    const unsigned short* polyFlags;
    const unsigned char* polyAreas;
    int polyCount;
    int nvp;
    const unsigned int* detailMeshes;
    const float* detailVerts;
    int detailVertsCount;
    const unsigned char* detailTris;
    int detailTriCount;
    float walkableHeight, walkableRadius, walkableClimb;
    float bmin[3], bmax[3];
    float cs, ch;
    bool buildBvTree;
};
/// Makes the navigation data of the polygon mesh and detail mesh named by params (the ones whose
/// flags and detail meshes params points at); *outData is a token for dtNavMesh::init.
bool dtCreateNavMeshData(dtNavMeshCreateParams* params, unsigned char** outData, int* outDataSize);

class dtNavMesh {
public:
    ~dtNavMesh();
    dtStatus init(unsigned char* data, int dataSize, int flags);
    int handle() const { return handle_; }

private:
    int handle_ = 0;
};
dtNavMesh* dtAllocNavMesh();
void dtFreeNavMesh(dtNavMesh* navmesh);

/// A query filter: the module's default one, or a crowd's.
class dtQueryFilter {
public:
    dtQueryFilter() = default;
    explicit dtQueryFilter(int handle) : handle_(handle) {}
    int handle() const { return handle_; }

private:
    int handle_ = 0;  // 0: the default filter (all flags, unit costs)
};

class dtNavMeshQuery {
public:
    dtNavMeshQuery() = default;
    explicit dtNavMeshQuery(int handle, bool owned) : handle_(handle), owned_(owned) {}
    ~dtNavMeshQuery();
    dtNavMeshQuery(const dtNavMeshQuery&) = delete;
    dtNavMeshQuery& operator=(const dtNavMeshQuery&) = delete;

    dtStatus init(const dtNavMesh* nav, int maxNodes);
    dtStatus findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter* filter,
                             dtPolyRef* nearestRef, float* nearestPt) const;
    dtStatus findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter* filter,
                             dtPolyRef* nearestRef, float* nearestPt, bool* isOverPoly) const;
    dtStatus findPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                      const dtQueryFilter* filter, dtPolyRef* path, int* pathCount, int maxPath) const;
    dtStatus closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest, bool* posOverPoly) const;
    dtStatus findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize,
                              float* straightPath, unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                              int* straightPathCount, int maxStraightPath, int options = 0) const;

private:
    int handle_ = 0;
    bool owned_ = true;
};
dtNavMeshQuery* dtAllocNavMeshQuery();
void dtFreeNavMeshQuery(dtNavMeshQuery* query);

// ---- DetourCrowd -----------------------------------------------------------------------------

enum UpdateFlags {
    DT_CROWD_ANTICIPATE_TURNS = 1,
    DT_CROWD_OBSTACLE_AVOIDANCE = 2,
    DT_CROWD_SEPARATION = 4,
    DT_CROWD_OPTIMIZE_VIS = 8,
    DT_CROWD_OPTIMIZE_TOPO = 16,
};
enum CrowdAgentState {
    DT_CROWDAGENT_STATE_INVALID = 0,
    DT_CROWDAGENT_STATE_WALKING,
    DT_CROWDAGENT_STATE_OFFMESH,
};
enum MoveRequestState {
    DT_CROWDAGENT_TARGET_NONE = 0,
    DT_CROWDAGENT_TARGET_FAILED,
    DT_CROWDAGENT_TARGET_VALID,
    DT_CROWDAGENT_TARGET_REQUESTING,
    DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE,
    DT_CROWDAGENT_TARGET_WAITING_FOR_PATH,
    DT_CROWDAGENT_TARGET_VELOCITY,
};

struct dtObstacleAvoidanceParams {
    float velBias, weightDesVel, weightCurVel, weightSide, weightToi, horizTime;
    unsigned char gridSize, adaptiveDivs, adaptiveRings, adaptiveDepth;
};

struct dtCrowdAgentParams {
    float radius, height, maxAcceleration, maxSpeed, collisionQueryRange, pathOptimizationRange, separationWeight;
    unsigned char updateFlags, obstacleAvoidanceType, queryFilterType;
    void* userData;
};

class dtCrowd;

/// The corridor of an agent as last read: position and target copied, the polygons on request.
class dtPathCorridor {
public:
    const float* getPos() const { return pos_; }
    const float* getTarget() const { return target_; }
    const dtPolyRef* getPath() const;
    int getPathCount() const { return pathCount_; }

private:
    friend class dtCrowd;
    float pos_[3] = {0, 0, 0};
    float target_[3] = {0, 0, 0};
    int pathCount_ = 0;
    const dtCrowd* crowd_ = nullptr;
    int slot_ = -1;
};

/// An agent's state as last read from the crowd (getAgent reads it anew each call).
struct dtCrowdAgent {
    bool active = false;
    dtPathCorridor corridor;
    float npos[3] = {0, 0, 0};
    float dvel[3] = {0, 0, 0};
    float nvel[3] = {0, 0, 0};
    float vel[3] = {0, 0, 0};
    float cornerVerts[DT_CROWDAGENT_MAX_CORNERS * 3] = {};
    unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS] = {};
    int ncorners = 0;
    unsigned char targetState = 0;
    /// Kept here only: the browser's crowd module is not told, so an agent the native build takes
    /// out of the crowd's steps (a stopped agent at rest) keeps being stepped there. Velocities
    /// written through getEditableAgent do reach it.
    unsigned char state = DT_CROWDAGENT_STATE_WALKING;
};

class dtCrowdAgentDebugInfo;

class dtCrowd {
public:
    dtCrowd() = default;
    ~dtCrowd();
    dtCrowd(const dtCrowd&) = delete;
    dtCrowd& operator=(const dtCrowd&) = delete;

    bool init(int maxAgents, float maxAgentRadius, dtNavMesh* nav);
    void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
    const dtCrowdAgent* getAgent(int idx);
    /// The agent's state to change: a change of its velocity reaches the crowd before the next call.
    dtCrowdAgent* getEditableAgent(int idx);
    int addAgent(const float* pos, const dtCrowdAgentParams* params);
    void updateAgentParameters(int idx, const dtCrowdAgentParams* params);
    void removeAgent(int idx);
    bool requestMoveTarget(int idx, dtPolyRef ref, const float* pos);
    bool requestMoveVelocity(int idx, const float* vel);
    void update(float dt, dtCrowdAgentDebugInfo* debug);
    const dtQueryFilter* getFilter(int i) const { return i == 0 ? &filter_ : nullptr; }
    const dtNavMeshQuery* getNavMeshQuery() const { return query_; }

    int handle() const { return handle_; }
    /// Polygons of an agent's corridor (valid until the next call).
    const dtPolyRef* readPath(int idx) const;

private:
    void flushEdit();

    int handle_ = 0;
    int maxAgents_ = 0;
    dtQueryFilter filter_;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowdAgent* agents_ = nullptr;
    int edited_ = -1;  // agent whose velocity was handed out for editing
    mutable dtPolyRef* path_ = nullptr;
    mutable int pathCapacity_ = 0;
};
dtCrowd* dtAllocCrowd();
void dtFreeCrowd(dtCrowd* crowd);
