// Recast and Detour for the browser build: the game's module calls these functions (through
// engine/platform/web/recast/RecastShim.cpp) and they work on npm's WebAssembly build of the
// library, a second module with its own memory. Objects are kept in a table and named by handle;
// numbers are copied between the two memories.
var SpRecast = {
  R: null,       // the library's module
  rc: null,      // its Recast functions
  builder: null, // its navigation data builder
  ctx: null,     // a build context (its own log is off: the game logs its own errors)
  objs: [null],
  freeSlots: [],
  defaultFilter: null,

  setModule: function (R) {
    SpRecast.R = R;
    SpRecast.rc = new R.Recast();
    SpRecast.builder = new R.DetourNavMeshBuilder();
    SpRecast.ctx = new R.rcContext();
    SpRecast.ctx.enableLog(false);
    SpRecast.defaultFilter = new R.dtQueryFilter();
  },
  put: function (o) {
    if (SpRecast.freeSlots.length) {
      var h = SpRecast.freeSlots.pop();
      SpRecast.objs[h] = o;
      return h;
    }
    SpRecast.objs.push(o);
    return SpRecast.objs.length - 1;
  },
  get: function (h) { return SpRecast.objs[h]; },
  take: function (h) {
    var o = SpRecast.objs[h];
    SpRecast.objs[h] = null;
    SpRecast.freeSlots.push(h);
    return o;
  },
  filter: function (h) { return h ? SpRecast.objs[h] : SpRecast.defaultFilter; },
  // An array object of the library (FloatArray, IntArray, ...) of n elements, with its data's
  // address in the library's memory.
  array: function (kind, n) {
    var a = new SpRecast.R[kind]();
    a.resize(n);
    return { obj: a, ptr: SpRecast.R.HEAPU32[SpRecast.R.getPointer(a) >> 2] };
  },
  floats: function (ptr, n) {
    var a = SpRecast.array('FloatArray', n);
    SpRecast.R.HEAPF32.set(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + n), a.ptr >> 2);
    return a;
  },
  ints: function (ptr, n) {
    var a = SpRecast.array('IntArray', n);
    SpRecast.R.HEAP32.set(HEAP32.subarray(ptr >> 2, (ptr >> 2) + n), a.ptr >> 2);
    return a;
  },
  bytes: function (ptr, n) {
    var a = SpRecast.array('UnsignedCharArray', n);
    SpRecast.R.HEAPU8.set(HEAPU8.subarray(ptr, ptr + n), a.ptr);
    return a;
  },
  refs: function (ptr, n) {
    var a = SpRecast.array('UnsignedIntArray', n);
    SpRecast.R.HEAPU32.set(HEAPU32.subarray(ptr >> 2, (ptr >> 2) + n), a.ptr >> 2);
    return a;
  },
  vec: function (ptr) { return [HEAPF32[ptr >> 2], HEAPF32[(ptr >> 2) + 1], HEAPF32[(ptr >> 2) + 2]]; },
  putVec: function (ptr, v) {
    HEAPF32[ptr >> 2] = v.x;
    HEAPF32[(ptr >> 2) + 1] = v.y;
    HEAPF32[(ptr >> 2) + 2] = v.z;
  },
  free: function (a) { a.obj.free(); SpRecast.R.destroy(a.obj); },

  // ---- Recast ----
  alloc: function (kind) { return SpRecast.put(SpRecast.rc['alloc' + kind]()); },
  release: function (kind, h) { if (h) SpRecast.rc['free' + kind](SpRecast.take(h)); },
  createHeightfield: function (hf, w, h, bmin, bmax, cs, ch) {
    return SpRecast.rc.createHeightfield(SpRecast.ctx, SpRecast.get(hf), w, h, SpRecast.vec(bmin), SpRecast.vec(bmax), cs, ch) ? 1 : 0;
  },
  markWalkableTriangles: function (slope, verts, nv, tris, nt, areas) {
    var v = SpRecast.floats(verts, nv * 3), t = SpRecast.ints(tris, nt * 3), a = SpRecast.bytes(areas, nt);
    SpRecast.rc.markWalkableTriangles(SpRecast.ctx, slope, v.obj, nv, t.obj, nt, a.obj);
    HEAPU8.set(SpRecast.R.HEAPU8.subarray(a.ptr, a.ptr + nt), areas);
    SpRecast.free(v); SpRecast.free(t); SpRecast.free(a);
  },
  rasterizeTriangles: function (verts, nv, tris, areas, nt, hf, thr) {
    var v = SpRecast.floats(verts, nv * 3), t = SpRecast.ints(tris, nt * 3), a = SpRecast.bytes(areas, nt);
    var ok = SpRecast.rc.rasterizeTriangles(SpRecast.ctx, v.obj, nv, t.obj, a.obj, nt, SpRecast.get(hf), thr);
    SpRecast.free(v); SpRecast.free(t); SpRecast.free(a);
    return ok ? 1 : 0;
  },
  filterLowHanging: function (climb, hf) { SpRecast.rc.filterLowHangingWalkableObstacles(SpRecast.ctx, climb, SpRecast.get(hf)); },
  filterLedges: function (height, climb, hf) { SpRecast.rc.filterLedgeSpans(SpRecast.ctx, height, climb, SpRecast.get(hf)); },
  filterLowHeight: function (height, hf) { SpRecast.rc.filterWalkableLowHeightSpans(SpRecast.ctx, height, SpRecast.get(hf)); },
  buildCompact: function (height, climb, hf, chf) {
    return SpRecast.rc.buildCompactHeightfield(SpRecast.ctx, height, climb, SpRecast.get(hf), SpRecast.get(chf)) ? 1 : 0;
  },
  markConvexPolyArea: function (verts, n, hmin, hmax, area, chf) {
    var v = SpRecast.floats(verts, n * 3);
    SpRecast.rc.markConvexPolyArea(SpRecast.ctx, v.obj, n, hmin, hmax, area, SpRecast.get(chf));
    SpRecast.free(v);
  },
  erode: function (r, chf) { return SpRecast.rc.erodeWalkableArea(SpRecast.ctx, r, SpRecast.get(chf)) ? 1 : 0; },
  distanceField: function (chf) { return SpRecast.rc.buildDistanceField(SpRecast.ctx, SpRecast.get(chf)) ? 1 : 0; },
  regions: function (chf, border, minArea, mergeArea) {
    return SpRecast.rc.buildRegions(SpRecast.ctx, SpRecast.get(chf), border, minArea, mergeArea) ? 1 : 0;
  },
  contours: function (chf, maxError, maxEdge, cset, flags) {
    return SpRecast.rc.buildContours(SpRecast.ctx, SpRecast.get(chf), maxError, maxEdge, SpRecast.get(cset), flags) ? 1 : 0;
  },
  polyMesh: function (cset, nvp, pm) { return SpRecast.rc.buildPolyMesh(SpRecast.ctx, SpRecast.get(cset), nvp, SpRecast.get(pm)) ? 1 : 0; },
  // Counts and bounds of a polygon mesh into out: nverts, npolys, nvp (ints), bmin, bmax, cs, ch (floats).
  polyMeshInfo: function (pm, out) {
    var m = SpRecast.get(pm);
    HEAP32[out >> 2] = m.get_nverts();
    HEAP32[(out >> 2) + 1] = m.get_npolys();
    HEAP32[(out >> 2) + 2] = m.get_nvp();
    for (var i = 0; i < 3; ++i) {
      HEAPF32[(out >> 2) + 3 + i] = m.get_bmin(i);
      HEAPF32[(out >> 2) + 6 + i] = m.get_bmax(i);
    }
    HEAPF32[(out >> 2) + 9] = m.get_cs();
    HEAPF32[(out >> 2) + 10] = m.get_ch();
  },
  polyMeshAreas: function (pm, out, n) {
    var m = SpRecast.get(pm);
    for (var i = 0; i < n; ++i) HEAPU8[out + i] = m.get_areas(i);
  },
  polyMeshDetail: function (pm, chf, sampleDist, sampleMaxError, dm) {
    return SpRecast.rc.buildPolyMeshDetail(SpRecast.ctx, SpRecast.get(pm), SpRecast.get(chf), sampleDist, sampleMaxError, SpRecast.get(dm)) ? 1 : 0;
  },
  // The navigation data of a polygon mesh and its detail mesh, with the flags given; a handle, or 0.
  createNavMeshData: function (pm, dm, flags, npolys, wh, wr, wc, bmin, bmax, cs, ch, bvTree) {
    var mesh = SpRecast.get(pm);
    for (var i = 0; i < npolys; ++i) mesh.set_flags(i, HEAPU16[(flags >> 1) + i]);
    var p = new SpRecast.R.dtNavMeshCreateParams();
    SpRecast.builder.setPolyMeshCreateParams(p, mesh);
    SpRecast.builder.setPolyMeshDetailCreateParams(p, SpRecast.get(dm));
    p.set_walkableHeight(wh);
    p.set_walkableRadius(wr);
    p.set_walkableClimb(wc);
    var lo = SpRecast.vec(bmin), hi = SpRecast.vec(bmax);
    for (var k = 0; k < 3; ++k) { p.set_bmin(k, lo[k]); p.set_bmax(k, hi[k]); }
    p.set_cs(cs);
    p.set_ch(ch);
    p.set_buildBvTree(!!bvTree);
    var result = SpRecast.builder.createNavMeshData(p);
    SpRecast.R.destroy(p);
    if (!result.get_success()) return 0;
    return SpRecast.put(result.get_navMeshData());
  },
  freeNavMeshData: function (h) { if (h) { var d = SpRecast.take(h); d.free(); } },
  // A navigation mesh that takes over the data; a handle, or 0.
  navMeshInit: function (data) {
    var mesh = new SpRecast.R.NavMesh();
    if (!mesh.initSolo(SpRecast.take(data))) { mesh.destroy(); return 0; }
    return SpRecast.put(mesh);
  },
  navMeshFree: function (h) { if (h) SpRecast.take(h).destroy(); },

  // ---- Detour queries ----
  queryInit: function (mesh, maxNodes) {
    var q = new SpRecast.R.NavMeshQuery();
    var status = q.init(SpRecast.get(mesh), maxNodes);
    if (!(status & 0x40000000)) { q.destroy(); return 0; }
    return SpRecast.put(q);
  },
  queryFree: function (h) { if (h) SpRecast.take(h).destroy(); },
  findNearestPoly: function (q, filter, center, ext, outRef, outPt, outOver) {
    var R = SpRecast.R, ref = new R.UnsignedIntRef(), pt = new R.Vec3(), over = new R.BoolRef();
    var status = SpRecast.get(q).findNearestPoly(SpRecast.vec(center), SpRecast.vec(ext), SpRecast.filter(filter), ref, pt, over);
    HEAPU32[outRef >> 2] = ref.get_value();
    SpRecast.putVec(outPt, pt);
    if (outOver) HEAPU8[outOver] = over.get_value() ? 1 : 0;
    R.destroy(ref); R.destroy(pt); R.destroy(over);
    return status >>> 0;
  },
  findPath: function (q, filter, startRef, endRef, start, end, outPath, outCount, maxPath) {
    var path = SpRecast.array('UnsignedIntArray', 0);
    var status = SpRecast.get(q).findPath(startRef, endRef, SpRecast.vec(start), SpRecast.vec(end), SpRecast.filter(filter), path.obj, maxPath);
    var n = Math.min(path.obj.get_size(), maxPath);
    for (var i = 0; i < n; ++i) HEAPU32[(outPath >> 2) + i] = path.obj.get_data(i);
    HEAP32[outCount >> 2] = n;
    SpRecast.free(path);
    return status >>> 0;
  },
  closestPointOnPoly: function (q, ref, pos, out, outOver) {
    var R = SpRecast.R, pt = new R.Vec3(), over = new R.BoolRef();
    var status = SpRecast.get(q).closestPointOnPoly(ref, SpRecast.vec(pos), pt, over);
    SpRecast.putVec(out, pt);
    if (outOver) HEAPU8[outOver] = over.get_value() ? 1 : 0;
    R.destroy(pt); R.destroy(over);
    return status >>> 0;
  },
  findStraightPath: function (q, start, end, path, n, outPts, outFlags, outRefs, outCount, max, options) {
    var R = SpRecast.R;
    var polys = SpRecast.refs(path, n);
    var pts = SpRecast.array('FloatArray', max * 3), flags = SpRecast.array('UnsignedCharArray', max), refs = SpRecast.array('UnsignedIntArray', max);
    var count = new R.IntRef();
    var status = SpRecast.get(q).findStraightPath(SpRecast.vec(start), SpRecast.vec(end), polys.obj, pts.obj, flags.obj, refs.obj, count, max, options);
    var c = count.get_value();
    if (outPts) HEAPF32.set(R.HEAPF32.subarray(pts.ptr >> 2, (pts.ptr >> 2) + c * 3), outPts >> 2);
    if (outFlags) HEAPU8.set(R.HEAPU8.subarray(flags.ptr, flags.ptr + c), outFlags);
    if (outRefs) HEAPU32.set(R.HEAPU32.subarray(refs.ptr >> 2, (refs.ptr >> 2) + c), outRefs >> 2);
    HEAP32[outCount >> 2] = c;
    SpRecast.free(polys); SpRecast.free(pts); SpRecast.free(flags); SpRecast.free(refs);
    R.destroy(count);
    return status >>> 0;
  },

  // ---- DetourCrowd ----
  // A crowd on the mesh; out gets the handles of its query and its filter 0. A handle, or 0.
  crowdInit: function (maxAgents, maxRadius, mesh, out) {
    var R = SpRecast.R, d = new R.Detour(), crowd = d.allocCrowd();
    if (!crowd.init(maxAgents, maxRadius, SpRecast.get(mesh).getNavMesh())) { d.freeCrowd(crowd); return 0; }
    HEAP32[out >> 2] = SpRecast.put(new R.NavMeshQuery(crowd.getNavMeshQuery()));
    HEAP32[(out >> 2) + 1] = SpRecast.put(crowd.getFilter(0));
    return SpRecast.put({ crowd: crowd, detour: d, query: HEAP32[out >> 2], filter: HEAP32[(out >> 2) + 1], params: new R.dtCrowdAgentParams() });
  },
  crowdFree: function (h) {
    if (!h) return;
    var c = SpRecast.take(h);
    SpRecast.take(c.query);
    SpRecast.take(c.filter);
    SpRecast.R.destroy(c.params);
    c.detour.freeCrowd(c.crowd);
  },
  setAvoidance: function (h, idx, velBias, wDes, wCur, wSide, wToi, horiz, grid, divs, rings, depth) {
    var p = new SpRecast.R.dtObstacleAvoidanceParams();
    p.set_velBias(velBias); p.set_weightDesVel(wDes); p.set_weightCurVel(wCur); p.set_weightSide(wSide);
    p.set_weightToi(wToi); p.set_horizTime(horiz); p.set_gridSize(grid); p.set_adaptiveDivs(divs);
    p.set_adaptiveRings(rings); p.set_adaptiveDepth(depth);
    SpRecast.get(h).crowd.setObstacleAvoidanceParams(idx, p);
    SpRecast.R.destroy(p);
  },
  agentParams: function (c, radius, height, acc, speed, coll, opt, sep, flags, avoid, filt) {
    var p = c.params;
    p.set_radius(radius); p.set_height(height); p.set_maxAcceleration(acc); p.set_maxSpeed(speed);
    p.set_collisionQueryRange(coll); p.set_pathOptimizationRange(opt); p.set_separationWeight(sep);
    p.set_updateFlags(flags); p.set_obstacleAvoidanceType(avoid); p.set_queryFilterType(filt);
    return p;
  },
  addAgent: function (h, pos, radius, height, acc, speed, coll, opt, sep, flags, avoid, filt) {
    var c = SpRecast.get(h);
    return c.crowd.addAgent(SpRecast.vec(pos), SpRecast.agentParams(c, radius, height, acc, speed, coll, opt, sep, flags, avoid, filt));
  },
  updateAgent: function (h, idx, radius, height, acc, speed, coll, opt, sep, flags, avoid, filt) {
    var c = SpRecast.get(h);
    c.crowd.updateAgentParameters(idx, SpRecast.agentParams(c, radius, height, acc, speed, coll, opt, sep, flags, avoid, filt));
  },
  removeAgent: function (h, idx) { SpRecast.get(h).crowd.removeAgent(idx); },
  requestMoveTarget: function (h, idx, ref, pos) { return SpRecast.get(h).crowd.requestMoveTarget(idx, ref, SpRecast.vec(pos)) ? 1 : 0; },
  requestMoveVelocity: function (h, idx, vel) { return SpRecast.get(h).crowd.requestMoveVelocity(idx, SpRecast.vec(vel)) ? 1 : 0; },
  update: function (h, dt) { SpRecast.get(h).crowd.update(dt, null); },
  setAgentVelocity: function (h, idx, vel) {
    var a = SpRecast.get(h).crowd.getEditableAgent(idx), v = SpRecast.vec(vel);
    for (var i = 0; i < 3; ++i) a.set_vel(i, v[i]);
  },
  // An agent's state into out (floats): active, npos, dvel, nvel, vel, 4 corners, 4 corner flags,
  // ncorners, targetState, the corridor's position and target, its polygon count.
  readAgent: function (h, idx, out) {
    var R = SpRecast.R, a = SpRecast.get(h).crowd.getAgent(idx), o = out >> 2, i;
    HEAPF32[o] = a.get_active() ? 1 : 0;
    for (i = 0; i < 3; ++i) {
      HEAPF32[o + 1 + i] = a.get_npos(i);
      HEAPF32[o + 4 + i] = a.get_dvel(i);
      HEAPF32[o + 7 + i] = a.get_nvel(i);
      HEAPF32[o + 10 + i] = a.get_vel(i);
    }
    var n = a.get_ncorners();
    for (i = 0; i < n * 3; ++i) HEAPF32[o + 13 + i] = a.get_cornerVerts(i);
    for (i = 0; i < n; ++i) HEAPF32[o + 25 + i] = a.get_cornerFlags(i);
    HEAPF32[o + 29] = n;
    HEAPF32[o + 30] = a.get_targetState();
    // The corridor keeps its position, target and polygons to itself: read them from its memory
    // (float pos[3], float target[3], dtPolyRef* path, int npath).
    var c = R.getPointer(a.get_corridor()) >> 2;
    for (i = 0; i < 6; ++i) HEAPF32[o + 31 + i] = R.HEAPF32[c + i];
    HEAPF32[o + 37] = R.HEAP32[c + 7];
  },
  readPath: function (h, idx, out, max) {
    var R = SpRecast.R, a = SpRecast.get(h).crowd.getAgent(idx);
    var c = R.getPointer(a.get_corridor()) >> 2;
    var path = R.HEAPU32[c + 6] >> 2, n = Math.min(R.HEAP32[c + 7], max);
    HEAPU32.set(R.HEAPU32.subarray(path, path + n), out >> 2);
    return n;
  },
};
