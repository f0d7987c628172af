// Bullet behind the PhysicsWorld API.
//
// Sections: slots and handles · shapes · creation · destruction · body state · forces · kinematic switch ·
// stepping and contact gathering · ray casts · state hash.
//
// Every body sits in a slot; a BodyId is (slot + 1, generation). Bullet's collision objects carry the slot in
// their user index so a manifold or ray hit maps back to a slot without a lookup table. Bullet's transform
// is the centre-of-mass frame; each slot keeps the offset from the body's own frame to it.
#include "engine/physics/physics_world.h"

#include "engine/core/log.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace mud {

// ---------------------------------------------------------------------------------------------- shapes API

Shape Shape::Box(const glm::vec3& halfExtentsMeters) {
  Shape s;
  s.kind = ShapeKind::Box;
  s.halfExtentsMeters = halfExtentsMeters;
  return s;
}

Shape Shape::Sphere(float radiusMeters) {
  Shape s;
  s.kind = ShapeKind::Sphere;
  s.radiusMeters = radiusMeters;
  return s;
}

Shape Shape::Capsule(float radiusMeters, float cylinderHeightMeters) {
  Shape s;
  s.kind = ShapeKind::Capsule;
  s.radiusMeters = radiusMeters;
  s.cylinderHeightMeters = cylinderHeightMeters;
  return s;
}

Shape Shape::Compound(std::vector<Shape> children) {
  Shape s;
  s.kind = ShapeKind::Compound;
  s.children = std::move(children);
  return s;
}

Shape& Shape::At(const glm::vec3& offset, const glm::quat& rotation) {
  offsetLocal = offset;
  rotationLocal = rotation;
  return *this;
}

namespace {

// Collision filter groups. Triggers see only things that move; static bodies never pair with each other
// nor with triggers, so terrain under a checkpoint does not report.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupKinematic = 4;
constexpr int kGroupTrigger = 16;
constexpr int kMaskDynamic = kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupTrigger;
constexpr int kMaskStatic = kGroupDynamic;
constexpr int kMaskKinematic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskTrigger = kGroupDynamic | kGroupKinematic;

// Manifold points this close count as touching: Bullet keeps resting contacts within a few millimetres of
// zero either side, and a strict zero would make a resting box flicker between touching and not.
constexpr float kTouchMeters = 0.01f;

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

glm::mat3 ToGlm(const btMatrix3x3& m) {
  glm::mat3 out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[c][r] = m[r][c];  // glm is column-major
  return out;
}

enum class SlotKind : uint8_t { Free, Rigid, Trigger, Heightfield, Mesh };

struct Slot {
  uint32_t generation = 1;
  SlotKind kind = SlotKind::Free;
  std::unique_ptr<btCollisionObject> object;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<HeightGrid> grid;
  std::unique_ptr<struct TerrainTops> tops;  // heightfields: the highest ground per block of cells
  glm::vec3 comLocal{0.0f};  // centre of mass in the body's frame
  float massKg = 0.0f;
  btVector3 localInertia{0, 0, 0};
  bool kinematic = false;
  bool allowSleep = true;
  uint64_t userId = 0;
  std::string tag;
  // The body's pose in its own frame as last worked out, with the Bullet transform it came from: the cars ask for
  // each other's poses many times a step, between which the transform stays put.
  struct PoseMemo {
    btTransform from;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool valid = false;
  };
  mutable PoseMemo pose;

  // Terrain and meshes are static rigid bodies too; only triggers are bare collision objects.
  btRigidBody* Rigid() const {
    const bool rigid = kind == SlotKind::Rigid || kind == SlotKind::Heightfield || kind == SlotKind::Mesh;
    return rigid ? static_cast<btRigidBody*>(object.get()) : nullptr;
  }
};

// A pair of slots with their generations, so a slot reused after a destroy never continues an old pair.
struct PairKey {
  uint32_t slotA, genA, slotB, genB;
  auto Tie() const { return std::tie(slotA, genA, slotB, genB); }
  bool operator<(const PairKey& o) const { return Tie() < o.Tie(); }
  bool operator==(const PairKey& o) const { return Tie() == o.Tie(); }
};

// Ray callback that skips one body and, unless asked, trigger volumes.
struct FilteredClosestRay : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* ignore = nullptr;
  bool hitTriggers = false;
  FilteredClosestRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == ignore) return false;
    if (!hitTriggers && (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
};

// Finds whether anything other than terrain (and the ignored body) has an AABB touching a box.
// Around a wheel ray, how far the box a terrain-only answer is shared over reaches: a car's other wheels.
constexpr float kSharedRayMarginM = 3.0f;

// Bodies whose bounds go to the broadphase fresh every step (everything but static and kinematic bodies): the
// rest keep theirs until they are moved, made or removed.
bool BoundsMoveEachStep(const btCollisionObject* o) { return !o->isStaticObject() || o->getUserIndex() < 0; }

struct NearbyObstacle : btBroadphaseAabbCallback {
  const btCollisionObject* ignore = nullptr;
  bool hitTriggers = false;
  bool settledOnly = false;  // leave out the bodies whose bounds move each step
  const std::vector<Slot>* slots = nullptr;
  bool found = false;
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == ignore) return true;
    if (settledOnly && BoundsMoveEachStep(obj)) return true;
    return Counts(obj);
  }
  // Whether obj is an obstacle; false (stop) when it is, as the broadphase callback means.
  bool Counts(const btCollisionObject* obj) {
    const int slot = obj->getUserIndex();
    const SlotKind kind = (*slots)[static_cast<size_t>(slot)].kind;
    if (kind == SlotKind::Heightfield) return true;
    if (kind == SlotKind::Trigger && !hitTriggers) return true;
    found = true;
    return false;
  }
};

// Bullet's default pools hold 4096 contact manifolds and as many pair algorithms (about 4 MB, made up front); a race
// has a few dozen touching pairs at once. Past the pool Bullet allocates one by one, so a pile-up still works.
constexpr int kContactPoolSize = 256;

btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
  return info;
}

// What a heightfield's pairs need to know of it: its grid (world heights), and the pose and bounds it was made with.
// A car body's pair with the terrain costs Bullet a walk over every triangle under the body each step, though a car
// rides on its wheel rays with the body clear of the ground: while the body's bounds are above every sample under
// them, that walk could find nothing.
struct TerrainTops {
  const HeightGrid* grid = nullptr;
  btTransform pose;
  btVector3 boundsMin, boundsMax;

  // The samples under [lo, hi] in x and z, a cell more all round: the corners of every triangle the physics
  // library looks at for a body with those bounds. False off the grid.
  struct Samples {
    int x0, x1, z0, z1;
  };
  bool SamplesUnder(const btVector3& lo, const btVector3& hi, Samples& r) const {
    const HeightGrid& g = *grid;
    r.x0 = static_cast<int>(std::floor((lo.x() - g.originM.x) / g.cellSizeM)) - 1;
    r.x1 = static_cast<int>(std::ceil((hi.x() - g.originM.x) / g.cellSizeM)) + 1;
    r.z0 = static_cast<int>(std::floor((lo.z() - g.originM.y) / g.cellSizeM)) - 1;
    r.z1 = static_cast<int>(std::ceil((hi.z() - g.originM.y) / g.cellSizeM)) + 1;
    return r.x0 >= 0 && r.z0 >= 0 && r.x1 < g.columns && r.z1 < g.rows;
  }

  // The highest sample under [lo, hi]; +infinity off the grid.
  float TopUnder(const btVector3& lo, const btVector3& hi) const {
    const HeightGrid& g = *grid;
    Samples r;
    if (!SamplesUnder(lo, hi, r)) return std::numeric_limits<float>::infinity();
    float top = -std::numeric_limits<float>::infinity();
    for (int z = r.z0; z <= r.z1; ++z) {
      const float* row = g.heightsM.data() + static_cast<size_t>(z) * g.columns;
      for (int x = r.x0; x <= r.x1; ++x) top = std::max(top, row[x]);
    }
    return g.baseHeightM + top;
  }

  // Whether every sample under [lo, hi] lies at least clearanceM beyond the plane through facePoint with the
  // outward normal faceNormal (world): then so does every triangle made of them.
  bool AllBeyond(const btVector3& lo, const btVector3& hi, const btVector3& facePoint, const btVector3& faceNormal,
                 float clearanceM) const {
    const HeightGrid& g = *grid;
    Samples r;
    if (!SamplesUnder(lo, hi, r)) return false;
    const float nx = faceNormal.x(), ny = faceNormal.y(), nz = faceNormal.z();
    // Beyond the plane: (p - facePoint) . n, split into what changes along a row and what does not.
    const float yBase = (g.baseHeightM - facePoint.y()) * ny;
    for (int z = r.z0; z <= r.z1; ++z) {
      const float* row = g.heightsM.data() + static_cast<size_t>(z) * g.columns;
      const float zPart = (g.originM.y + static_cast<float>(z) * g.cellSizeM - facePoint.z()) * nz + yBase;
      for (int x = r.x0; x <= r.x1; ++x) {
        const float beyond = (g.originM.x + static_cast<float>(x) * g.cellSizeM - facePoint.x()) * nx + row[x] * ny + zPart;
        if (!(beyond >= clearanceM)) return false;
      }
    }
    return true;
  }
};

// Leaves out the terrain pairs of bodies clear of the ground, where Bullet's own pass would change nothing: the
// pair's algorithm exists with every part's manifold made and empty, the body is inside the terrain's bounds (so no
// part's algorithm would be dropped), and either its bounds are above every sample under them by a wide margin (so
// no triangle is even looked at), or it is one box and every sample under its bounds lies well below the box's
// underside (so every triangle looked at is farther from the box than a contact is ever made). Anything else goes
// through Bullet as always.
class TerrainAwareDispatcher : public btCollisionDispatcher {
public:
  TerrainAwareDispatcher(btCollisionConfiguration* config, const std::vector<Slot>& slots)
      : btCollisionDispatcher(config), slots_(slots) {
    setNearCallback(&Near);
  }

  bool enabled = true;
  TerrainPairStats stats;

private:
  // Above the terrain's collision margin (4 cm), which Bullet adds to the body's bounds before it looks.
  static constexpr float kClearanceM = 0.1f;
  // Beyond the box's underside: a contact is made within the terrain's margin (4 cm) and the contact breaking
  // distance (2 cm) of the box; the rest is room for the rounding of world coordinates, a thousand times over.
  static constexpr float kUndersideClearanceM = 0.15f;
  // The underside is the face whose outward normal points most downward; one tipped further than this from
  // straight down (a car on its side) is left to Bullet.
  static constexpr float kUndersideMinDownDot = 0.5f;

  static void Near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    if (!static_cast<TerrainAwareDispatcher&>(dispatcher).ClearOfTerrain(pair))
      btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  }

  const TerrainTops* TopsOf(const btCollisionObject* o) const {
    const int slot = o->getUserIndex();
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) return nullptr;
    return slots_[static_cast<size_t>(slot)].tops.get();
  }

  bool ClearOfTerrain(const btBroadphasePair& pair) {
    if (!enabled || !pair.m_algorithm) return false;
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const TerrainTops* tops = TopsOf(a);
    const btCollisionObject* body = b;
    const btBroadphaseProxy* bodyProxy = pair.m_pProxy1;
    if (!tops) {
      tops = TopsOf(b);
      body = a;
      bodyProxy = pair.m_pProxy0;
    }
    if (!tops || TopsOf(body)) return false;
    const btCollisionObject* terrain = body == a ? b : a;
    if (!(terrain->getWorldTransform() == tops->pose)) return HandOn();
    const btCollisionShape* shape = body->getCollisionShape();
    const int parts = shape->isCompound() ? static_cast<const btCompoundShape*>(shape)->getNumChildShapes() : 1;
    if (!shape->isCompound() && !shape->isConvex()) return HandOn();
    // Every part's algorithm made, and no contact kept from earlier steps.
    manifolds_.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds_);
    if (manifolds_.size() != parts) return HandOn();
    for (int i = 0; i < manifolds_.size(); ++i)
      if (manifolds_[i]->getNumContacts() > 0) return HandOn();
    const btVector3& lo = bodyProxy->m_aabbMin;
    const btVector3& hi = bodyProxy->m_aabbMax;
    for (int k = 0; k < 3; ++k)
      if (lo[k] <= tops->boundsMin[k] || hi[k] >= tops->boundsMax[k]) return HandOn();
    if (lo.y() - kClearanceM > tops->TopUnder(lo, hi)) {
      ++stats.aboveEverySample;
      return true;
    }
    if (UndersideClear(*body, *tops, lo, hi)) {
      ++stats.belowTheUnderside;
      return true;
    }
    return HandOn();
  }

  bool HandOn() {
    ++stats.handedOn;
    return false;
  }

  // A body of one box (alone, or the one part of a compound): every sample under its bounds beyond the plane of
  // its underside. The box is on the other side of that plane, and each triangle is made of such samples.
  bool UndersideClear(const btCollisionObject& body, const TerrainTops& tops, const btVector3& lo,
                      const btVector3& hi) const {
    const btCollisionShape* shape = body.getCollisionShape();
    btTransform boxWorld = body.getWorldTransform();
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      if (compound->getNumChildShapes() != 1) return false;
      boxWorld = boxWorld * compound->getChildTransform(0);
      shape = compound->getChildShape(0);
    }
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    // Its full extent: the margin Bullet rounds a box's corners with lies inside it.
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    const btMatrix3x3& axes = boxWorld.getBasis();
    int down = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(axes[1][i]) > std::fabs(axes[1][down])) down = i;
    if (std::fabs(axes[1][down]) < kUndersideMinDownDot) return false;
    const btVector3 normal = axes.getColumn(down) * (axes[1][down] > 0.0f ? -1.0f : 1.0f);
    const btVector3 facePoint = boxWorld.getOrigin() + normal * half[down];
    return tops.AllBeyond(lo, hi, facePoint, normal, kUndersideClearanceM);
  }

  const std::vector<Slot>& slots_;
  btManifoldArray manifolds_;
};

// Bullet works out every body's bounds again each step and hands them to the broadphase. That must go on for all
// of them (leaving resting bodies out reorders the broadphase's pairs, and so changes how races come out), but a
// static body's bounds only change when it is moved: they are worked out once per pose and handed over as before.
class StaticBoundsWorld : public btDiscreteDynamicsWorld {
public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
      const int slot = o->getUserIndex();
      if (BoundsMoveEachStep(o)) {
        updateSingleAabb(o);
        continue;
      }
      if (static_cast<size_t>(slot) >= bounds_.size()) bounds_.resize(static_cast<size_t>(slot) + 1);
      Bounds& b = bounds_[static_cast<size_t>(slot)];
      // Bit for bit: a pose that compares equal with other bits (a zero's sign) only costs a fresh box.
      if (b.object != o || b.shape != o->getCollisionShape() ||
          std::memcmp(&b.pose, &o->getWorldTransform(), sizeof(btTransform)) != 0) {
        // As btCollisionWorld::updateSingleAabb does for a static body, to the bit.
        o->getCollisionShape()->getAabb(o->getWorldTransform(), b.min, b.max);
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        b.min -= threshold;
        b.max += threshold;
        b.object = o;
        b.shape = o->getCollisionShape();
        b.pose = o->getWorldTransform();
        ++settledChanges_;
      }
      HandOver(static_cast<btDbvtProxy*>(o->getBroadphaseHandle()), b.min, b.max);
    }
  }

  // btDbvtBroadphase::setAabb for a body handed the box its broadphase leaf already holds: to the same effect
  // (the update count; the body moved to the head of the current stage's list, which orders the pairs found
  // later) without the rest of the work. Anything else goes through setAabb itself.
  void HandOver(btDbvtProxy* proxy, const btVector3& min, const btVector3& max) {
    auto& broadphase = *static_cast<btDbvtBroadphase*>(m_broadphasePairCache);
    const btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    if (proxy->stage == btDbvtBroadphase::STAGECOUNT || !Intersect(proxy->leaf->volume, box) ||
        !proxy->leaf->volume.Contain(box)) {
      broadphase.setAabb(proxy, min, max, m_dispatcher1);
      return;
    }
    ++broadphase.m_updates_call;
    btDbvtProxy*& from = broadphase.m_stageRoots[proxy->stage];
    if (proxy->links[0])
      proxy->links[0]->links[1] = proxy->links[1];
    else
      from = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->m_aabbMin = min;
    proxy->m_aabbMax = max;
    proxy->stage = broadphase.m_stageCurrent;
    btDbvtProxy*& to = broadphase.m_stageRoots[broadphase.m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
  }

  // A body leaving the world: its slot may next hold another at the same address.
  void Forget(const btCollisionObject* o) {
    const int slot = o->getUserIndex();
    if (slot >= 0 && static_cast<size_t>(slot) < bounds_.size()) bounds_[static_cast<size_t>(slot)].object = nullptr;
    ++settledChanges_;
  }

  // Counts every change to the broadphase bounds of the bodies outside BoundsMoveEachStep, and to which bodies
  // are in the world: while it stands still, so do those bodies' boxes in the broadphase (handed the same
  // bounds each step, the broadphase keeps the box it has).
  uint64_t settledChanges() const { return settledChanges_; }
  void NoteSettledChange() { ++settledChanges_; }

private:
  struct Bounds {
    const btCollisionObject* object = nullptr;
    const btCollisionShape* shape = nullptr;
    btTransform pose;
    btVector3 min, max;
  };
  std::vector<Bounds> bounds_;
  uint64_t settledChanges_ = 1;
};

}  // namespace

// ---------------------------------------------------------------------------------------------- world state

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{SmallPools()};
  std::vector<Slot> slots;
  TerrainAwareDispatcher dispatcher{&config, slots};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btGhostPairCallback ghostCallback;
  std::unique_ptr<StaticBoundsWorld> world;

  std::vector<uint32_t> freeSlots;  // LIFO, so slot reuse is the same on every run
  std::vector<uint32_t> heightfields;  // slots, in creation order
  size_t liveCount = 0;
  uint64_t stepCount = 0;

  std::set<PairKey> triggerPairs;  // (trigger, body)
  std::set<PairKey> touchingPairs;  // (lower slot, higher slot)
  std::vector<ContactEvent> events;

  mutable RayStats rayStats;
  // Boxes the broadphase found holding no settled body but terrain (or, `clear` false, some other), for rays
  // that ignore `ignore` and triggers as `hitTriggers` says. A car's wheel rays share one query this way, step
  // after step until the car leaves the box; the settled bodies' changes (settledChanges) retire them. The
  // bodies that move each step are few (the cars): they are looked at one by one for every ray.
  struct SeenBox {
    btVector3 min, max;
    const btCollisionObject* ignore = nullptr;
    bool hitTriggers = false;
    bool clear = false;
    uint64_t epoch = 0;
  };
  std::array<SeenBox, 16> seenBoxes{};
  size_t nextSeenBox = 0;
  size_t lastSeenBox = 0;  // where the last ray's answer was found: the next one looks there first
  std::vector<const btDbvtProxy*> movers;  // the broadphase boxes of the bodies that move each step
  uint64_t moversEpoch = 0;
  mutable int misuseLogs = 0;
  const std::string emptyTag;

  explicit Impl(const WorldDef& def) {
    world = std::make_unique<StaticBoundsWorld>(&dispatcher, &broadphase, &solver, &config);
    dispatcher.enabled = def.leaveOutClearTerrainPairs;
    world->setGravity(ToBt(def.gravityMps2));
    world->getSolverInfo().m_numIterations = std::max(1, def.solverIterations);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
  }

  ~Impl() {
    for (Slot& s : slots) RemoveFromWorld(s);
    world.reset();
  }

  // --- slots and handles
  // Every call through a body id comes here (millions a race): the check stays small enough to inline and the
  // complaint about a stale id is kept out of line.
  const Slot* Get(BodyId id, const char* what) const {
    if (id.index == 0 || id.index > slots.size() || slots[id.index - 1].kind == SlotKind::Free ||
        slots[id.index - 1].generation != id.generation) {
      ReportStale(id, what);
      return nullptr;
    }
    return &slots[id.index - 1];
  }
  [[gnu::noinline, gnu::cold]] void ReportStale(BodyId id, const char* what) const {
    if (id.IsNull() || misuseLogs >= 16) return;
    ++misuseLogs;
    Log::Line(std::string("physics: ") + what + " on a stale body id " + std::to_string(id.index) + "/" +
              std::to_string(id.generation) + "; ignored");
  }
  Slot* Get(BodyId id, const char* what) { return const_cast<Slot*>(std::as_const(*this).Get(id, what)); }

  std::pair<uint32_t, Slot*> Allocate() {
    uint32_t index;
    if (!freeSlots.empty()) {
      index = freeSlots.back();
      freeSlots.pop_back();
    } else {
      index = static_cast<uint32_t>(slots.size());
      slots.emplace_back();
    }
    ++liveCount;
    return {index, &slots[index]};
  }

  BodyId Finish(uint32_t index, Slot& s) {
    s.object->setUserIndex(static_cast<int>(index));
    return BodyId{index + 1, s.generation};
  }

  void RemoveFromWorld(Slot& s) {
    if (!s.object) return;
    world->Forget(s.object.get());
    if (btRigidBody* rb = s.Rigid())
      world->removeRigidBody(rb);
    else if (s.kind != SlotKind::Free)
      world->removeCollisionObject(s.object.get());
  }

  void AddRigid(Slot& s) {
    world->NoteSettledChange();
    btRigidBody* rb = s.Rigid();
    if (s.kinematic)
      world->addRigidBody(rb, kGroupKinematic, kMaskKinematic);
    else if (s.massKg <= 0.0f)
      world->addRigidBody(rb, kGroupStatic, kMaskStatic);
    else
      world->addRigidBody(rb, kGroupDynamic, kMaskDynamic);
  }

  // Whether the broadphase holds nothing in [lo, hi] but heightfields, the ignored body and (unless hit) triggers.
  bool NothingButTerrainIn(const btVector3& lo, const btVector3& hi, const btCollisionObject* ignore,
                           bool hitTriggers) {
    const uint64_t epoch = world->settledChanges();
    auto within = [&](const SeenBox& b) {
      return b.epoch == epoch && b.ignore == ignore && b.hitTriggers == hitTriggers && lo.x() >= b.min.x() &&
             lo.y() >= b.min.y() && lo.z() >= b.min.z() && hi.x() <= b.max.x() && hi.y() <= b.max.y() &&
             hi.z() <= b.max.z();
    };
    auto query = [&](const btVector3& min, const btVector3& max, bool settledOnly) {
      NearbyObstacle nearby;
      nearby.ignore = ignore;
      nearby.hitTriggers = hitTriggers;
      nearby.settledOnly = settledOnly;
      nearby.slots = &slots;
      broadphase.aabbTest(min, max, nearby);
      return !nearby.found;
    };
    // Clear when any box seen holds this one and was clear: the box the last ray was answered from first, as
    // a car's next wheel ray mostly is.
    bool settledClear = false, wideSeen = false;
    for (size_t k = 0; k < seenBoxes.size(); ++k) {
      const size_t at = (lastSeenBox + k) % seenBoxes.size();
      if (!within(seenBoxes[at])) continue;
      wideSeen = true;
      if ((settledClear = seenBoxes[at].clear)) {
        lastSeenBox = at;
        break;
      }
    }
    if (!wideSeen) {
      // Wide enough for the other wheels of the same car and the next steps' rays.
      const btVector3 margin(kSharedRayMarginM, kSharedRayMarginM, kSharedRayMarginM);
      SeenBox& b = seenBoxes[nextSeenBox];
      lastSeenBox = nextSeenBox;
      nextSeenBox = (nextSeenBox + 1) % seenBoxes.size();
      b = SeenBox{lo - margin, hi + margin, ignore, hitTriggers, query(lo - margin, hi + margin, true), epoch};
      settledClear = b.clear;
    }
    if (!settledClear) return query(lo, hi, false);
    // The broadphase's own test on each box it holds for a moving body, as its tree walk would make it.
    if (moversEpoch != epoch) {
      movers.clear();
      const btCollisionObjectArray& all = world->getCollisionObjectArray();
      for (int i = 0; i < all.size(); ++i)
        if (BoundsMoveEachStep(all[i]))
          movers.push_back(static_cast<const btDbvtProxy*>(all[i]->getBroadphaseHandle()));
      moversEpoch = epoch;
    }
    const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
    NearbyObstacle nearby;
    nearby.hitTriggers = hitTriggers;
    nearby.slots = &slots;
    for (const btDbvtProxy* proxy : movers) {
      const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (obj == ignore || !Intersect(proxy->leaf->volume, bounds)) continue;
      if (!nearby.Counts(obj)) return false;
    }
    return true;
  }

  // --- transforms between the body's frame and Bullet's centre-of-mass frame
  btTransform ComTransform(const Slot& s, const glm::vec3& positionWorld, const glm::quat& rotationWorld) const {
    const glm::vec3 com = positionWorld + rotationWorld * s.comLocal;
    return btTransform(ToBt(rotationWorld), ToBt(com));
  }
  // Worked out afresh whenever the transform differs by a bit from the one remembered (the centre of mass
  // never changes within a slot's generation: a destroy clears the memo with the slot).
  const Slot::PoseMemo& BodyPose(const Slot& s) const {
    const btTransform& t = s.object->getWorldTransform();
    if (!s.pose.valid || std::memcmp(&s.pose.from, &t, sizeof t) != 0) {
      const glm::quat rotation = ToGlm(t.getRotation());
      s.pose = Slot::PoseMemo{t, ToGlm(t.getOrigin()) - rotation * s.comLocal, rotation, true};
    }
    return s.pose;
  }

  // --- shapes
  btCollisionShape* MakeConvex(const Shape& shape, Slot& s) {
    std::unique_ptr<btCollisionShape> made;
    switch (shape.kind) {
      case ShapeKind::Box: made = std::make_unique<btBoxShape>(ToBt(glm::max(shape.halfExtentsMeters, 0.001f))); break;
      case ShapeKind::Sphere: made = std::make_unique<btSphereShape>(std::max(shape.radiusMeters, 0.001f)); break;
      case ShapeKind::Capsule:
        made = std::make_unique<btCapsuleShape>(std::max(shape.radiusMeters, 0.001f),
                                                std::max(shape.cylinderHeightMeters, 0.0f));
        break;
      case ShapeKind::Compound:
        Log::Line("physics: nested compound shapes are not supported; using a unit box");
        made = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        break;
    }
    btCollisionShape* raw = made.get();
    s.childShapes.push_back(std::move(made));
    return raw;
  }

  // Builds the slot's shape; when the centre of mass is moved, the shape is wrapped so Bullet's origin can
  // stay at the centre of mass.
  void BuildShape(const Shape& shape, Slot& s) {
    const bool shifted = s.comLocal != glm::vec3(0.0f);
    if (shape.kind != ShapeKind::Compound && !shifted) {
      btCollisionShape* convex = MakeConvex(shape, s);
      s.shape = std::move(s.childShapes.back());
      s.childShapes.pop_back();
      (void)convex;
      return;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(shape.children.size()) + 1);
    if (shape.kind == ShapeKind::Compound) {
      if (shape.children.empty()) Log::Line("physics: compound shape without children; using a unit box");
      for (const Shape& child : shape.children) {
        btTransform t(ToBt(child.rotationLocal), ToBt(child.offsetLocal - s.comLocal));
        compound->addChildShape(t, MakeConvex(child, s));
      }
      if (shape.children.empty())
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(-s.comLocal)), MakeConvex(Shape{}, s));
    } else {
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(-s.comLocal)), MakeConvex(shape, s));
    }
    s.shape = std::move(compound);
  }

  // --- contact gathering after a step
  uint32_t SlotOf(const btCollisionObject* obj) const { return static_cast<uint32_t>(obj->getUserIndex()); }

  void Emit(ContactKind kind, uint32_t self, uint32_t selfGen, uint32_t other, uint32_t otherGen) {
    ContactEvent e;
    e.kind = kind;
    e.self = BodyId{self + 1, selfGen};
    e.other = BodyId{other + 1, otherGen};
    e.selfUserId = slots[self].userId;
    e.otherUserId = slots[other].userId;
    events.push_back(e);
  }

  void EmitBoth(ContactKind kind, const PairKey& k) {
    Emit(kind, k.slotA, k.genA, k.slotB, k.genB);
    Emit(kind, k.slotB, k.genB, k.slotA, k.genA);
  }

  void GatherContacts() {
    std::set<PairKey> triggersNow;
    std::set<PairKey> touchingNow;
    const int manifoldCount = dispatcher.getNumManifolds();
    for (int i = 0; i < manifoldCount; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int contacts = m->getNumContacts();
      if (contacts == 0) continue;
      float closest = m->getContactPoint(0).getDistance();
      for (int c = 1; c < contacts; ++c) closest = std::min(closest, m->getContactPoint(c).getDistance());
      uint32_t a = SlotOf(m->getBody0()), b = SlotOf(m->getBody1());
      const bool aTrigger = slots[a].kind == SlotKind::Trigger;
      const bool bTrigger = slots[b].kind == SlotKind::Trigger;
      if (aTrigger || bTrigger) {
        if (aTrigger && bTrigger) continue;
        if (closest > 0.0f) continue;
        if (bTrigger) std::swap(a, b);
        triggersNow.insert(PairKey{a, slots[a].generation, b, slots[b].generation});
      } else {
        if (closest > kTouchMeters) continue;
        if (b < a) std::swap(a, b);
        touchingNow.insert(PairKey{a, slots[a].generation, b, slots[b].generation});
      }
    }

    for (const PairKey& k : triggerPairs)
      if (!triggersNow.count(k)) EmitBoth(ContactKind::TriggerExit, k);
    for (const PairKey& k : triggersNow)
      EmitBoth(triggerPairs.count(k) ? ContactKind::TriggerStay : ContactKind::TriggerEnter, k);
    for (const PairKey& k : touchingNow)
      if (!touchingPairs.count(k)) EmitBoth(ContactKind::CollisionEnter, k);
    triggerPairs = std::move(triggersNow);
    touchingPairs = std::move(touchingNow);
  }

  void ForgetPairsOf(uint32_t slot) {
    auto drop = [slot](std::set<PairKey>& pairs) {
      for (auto it = pairs.begin(); it != pairs.end();)
        it = (it->slotA == slot || it->slotB == slot) ? pairs.erase(it) : std::next(it);
    };
    drop(triggerPairs);
    drop(touchingPairs);
  }

  // World inertia tensor (not inverse), for torques given as angular accelerations or velocity changes.
  btMatrix3x3 InertiaWorld(const Slot& s) const {
    const btMatrix3x3& r = s.object->getWorldTransform().getBasis();
    const btVector3& i = s.localInertia;
    return r.scaled(i) * r.transpose();
  }
};

// ---------------------------------------------------------------------------------------------- creation

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
  auto [index, s] = impl_->Allocate();
  s->kind = SlotKind::Rigid;
  s->massKg = std::max(def.massKg, 0.0f);
  if (!(def.massKg >= 0.0f)) Log::Line("physics: body '" + def.tag + "' has a negative mass; made static");
  s->kinematic = def.kinematic;
  s->allowSleep = def.allowSleep;
  s->userId = def.userId;
  s->tag = def.tag;
  s->comLocal = def.centerOfMassLocal;
  impl_->BuildShape(def.shape, *s);

  btVector3 inertia(0, 0, 0);
  if (s->massKg > 0.0f) {
    s->shape->calculateLocalInertia(s->massKg, inertia);
    inertia *= ToBt(def.inertiaScale);
  }
  s->localInertia = inertia;
  const bool moving = s->massKg > 0.0f && !s->kinematic;
  btRigidBody::btRigidBodyConstructionInfo info(moving ? s->massKg : 0.0f, nullptr, s->shape.get(),
                                                moving ? inertia : btVector3(0, 0, 0));
  info.m_startWorldTransform = impl_->ComTransform(*s, def.positionWorld, def.rotationWorld);
  info.m_friction = def.friction;
  info.m_restitution = def.restitution;
  info.m_linearDamping = def.linearDamping;
  info.m_angularDamping = def.angularDamping;
  auto body = std::make_unique<btRigidBody>(info);
  if (s->kinematic) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
  } else if (moving) {
    body->setLinearVelocity(ToBt(def.linearVelocityMps));
    body->setAngularVelocity(ToBt(def.angularVelocityRps));
    if (!def.allowSleep) body->setActivationState(DISABLE_DEACTIVATION);
  }
  s->object = std::move(body);
  impl_->AddRigid(*s);
  return impl_->Finish(index, *s);
}

BodyId PhysicsWorld::CreateTrigger(const TriggerDef& def) {
  auto [index, s] = impl_->Allocate();
  s->kind = SlotKind::Trigger;
  s->userId = def.userId;
  s->tag = def.tag;
  if (def.shape == TriggerShape::Sphere)
    s->shape = std::make_unique<btSphereShape>(std::max(def.radiusMeters, 0.001f));
  else
    s->shape = std::make_unique<btBoxShape>(ToBt(glm::max(def.halfExtentsMeters, 0.001f)));
  auto ghost = std::make_unique<btGhostObject>();
  ghost->setCollisionShape(s->shape.get());
  ghost->setWorldTransform(btTransform(ToBt(def.rotationWorld), ToBt(def.positionWorld)));
  ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  s->object = std::move(ghost);
  impl_->world->NoteSettledChange();
  impl_->world->addCollisionObject(s->object.get(), kGroupTrigger, kMaskTrigger);
  return impl_->Finish(index, *s);
}

BodyId PhysicsWorld::CreateHeightfield(const HeightfieldDef& def) {
  if (!def.grid.IsValid()) {
    Log::Line("physics: heightfield '" + def.tag + "' needs at least 2x2 samples, a positive spacing and " +
              "columns*rows heights; not created");
    return BodyId{};
  }
  auto [index, s] = impl_->Allocate();
  s->kind = SlotKind::Heightfield;
  s->userId = def.userId;
  s->tag = def.tag;
  s->grid = std::make_unique<HeightGrid>(def.grid);
  const HeightGrid& g = *s->grid;
  const auto [lo, hi] = std::minmax_element(g.heightsM.begin(), g.heightsM.end());
  const float rawMin = *lo, rawMax = *hi;
  // Bullet centres the terrain on its bounding box; the body's frame is the grid corner instead.
  auto shape = std::make_unique<btHeightfieldTerrainShape>(g.columns, g.rows, g.heightsM.data(), rawMin,
                                                           rawMax, 1, false);
  shape->setLocalScaling(btVector3(g.cellSizeM, 1.0f, g.cellSizeM));
  s->comLocal = glm::vec3(g.SizeXM() * 0.5f, (rawMin + rawMax) * 0.5f, g.SizeZM() * 0.5f);
  s->shape = std::move(shape);
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s->shape.get());
  info.m_startWorldTransform = impl_->ComTransform(*s, glm::vec3(g.originM.x, g.baseHeightM, g.originM.y), glm::quat(1, 0, 0, 0));
  info.m_friction = def.friction;
  s->object = std::make_unique<btRigidBody>(info);
  impl_->AddRigid(*s);
  s->tops = std::make_unique<TerrainTops>();
  s->tops->grid = s->grid.get();
  s->tops->pose = s->object->getWorldTransform();
  s->shape->getAabb(s->tops->pose, s->tops->boundsMin, s->tops->boundsMax);
  impl_->heightfields.push_back(index);
  return impl_->Finish(index, *s);
}

BodyId PhysicsWorld::CreateTriangleMesh(const TriangleMeshDef& def) {
  if (def.indices.size() < 3 || def.indices.size() % 3 != 0) {
    Log::Line("physics: triangle mesh '" + def.tag + "' needs a multiple of three indices; not created");
    return BodyId{};
  }
  for (uint32_t i : def.indices)
    if (i >= def.verticesLocal.size()) {
      Log::Line("physics: triangle mesh '" + def.tag + "' has an index past its vertices; not created");
      return BodyId{};
    }
  auto [index, s] = impl_->Allocate();
  s->kind = SlotKind::Mesh;
  s->userId = def.userId;
  s->tag = def.tag;
  s->mesh = std::make_unique<btTriangleMesh>(true, false);
  for (size_t i = 0; i < def.indices.size(); i += 3)
    s->mesh->addTriangle(ToBt(def.verticesLocal[def.indices[i]]), ToBt(def.verticesLocal[def.indices[i + 1]]),
                         ToBt(def.verticesLocal[def.indices[i + 2]]));
  s->shape = std::make_unique<btBvhTriangleMeshShape>(s->mesh.get(), true);
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s->shape.get());
  info.m_startWorldTransform = btTransform(ToBt(def.rotationWorld), ToBt(def.positionWorld));
  info.m_friction = def.friction;
  s->object = std::make_unique<btRigidBody>(info);
  impl_->AddRigid(*s);
  return impl_->Finish(index, *s);
}

BodyId PhysicsWorld::CreateStaticBox(const glm::vec3& centerWorld, const glm::vec3& halfExtentsMeters,
                                     const glm::quat& rotationWorld, uint64_t userId, const std::string& tag) {
  BodyDef def;
  def.shape = Shape::Box(halfExtentsMeters);
  def.massKg = 0.0f;
  def.positionWorld = centerWorld;
  def.rotationWorld = rotationWorld;
  def.userId = userId;
  def.tag = tag;
  def.friction = 0.7f;
  return CreateBody(def);
}

// ---------------------------------------------------------------------------------------------- destruction

void PhysicsWorld::Destroy(BodyId id) {
  Slot* s = impl_->Get(id, "Destroy");
  if (!s) return;
  const uint32_t index = id.index - 1;
  impl_->RemoveFromWorld(*s);
  if (s->kind == SlotKind::Heightfield)
    impl_->heightfields.erase(std::find(impl_->heightfields.begin(), impl_->heightfields.end(), index));
  impl_->ForgetPairsOf(index);
  const uint32_t nextGeneration = s->generation + 1;
  *s = Slot{};
  s->generation = nextGeneration == 0 ? 1 : nextGeneration;
  impl_->freeSlots.push_back(index);
  --impl_->liveCount;
}

bool PhysicsWorld::IsValid(BodyId id) const {
  return id.index != 0 && id.index <= impl_->slots.size() && impl_->slots[id.index - 1].kind != SlotKind::Free &&
         impl_->slots[id.index - 1].generation == id.generation;
}

size_t PhysicsWorld::BodyCount() const { return impl_->liveCount; }

// ---------------------------------------------------------------------------------------------- body state

uint64_t PhysicsWorld::UserId(BodyId id) const {
  const Slot* s = impl_->Get(id, "UserId");
  return s ? s->userId : 0;
}

const std::string& PhysicsWorld::Tag(BodyId id) const {
  const Slot* s = impl_->Get(id, "Tag");
  return s ? s->tag : impl_->emptyTag;
}

float PhysicsWorld::MassKg(BodyId id) const {
  const Slot* s = impl_->Get(id, "MassKg");
  return s && s->kind == SlotKind::Rigid ? s->massKg : 0.0f;
}

bool PhysicsWorld::IsDynamic(BodyId id) const {
  const Slot* s = impl_->Get(id, "IsDynamic");
  return s && s->kind == SlotKind::Rigid && s->massKg > 0.0f && !s->kinematic;
}

glm::vec3 PhysicsWorld::Position(BodyId id) const {
  const Slot* s = impl_->Get(id, "Position");
  return s ? impl_->BodyPose(*s).position : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::Rotation(BodyId id) const {
  const Slot* s = impl_->Get(id, "Rotation");
  return s ? impl_->BodyPose(*s).rotation : glm::quat(1, 0, 0, 0);
}

glm::vec3 PhysicsWorld::CenterOfMassWorld(BodyId id) const {
  const Slot* s = impl_->Get(id, "CenterOfMassWorld");
  return s ? ToGlm(s->object->getWorldTransform().getOrigin()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetTransform(BodyId id, const glm::vec3& positionWorld, const glm::quat& rotationWorld) {
  Slot* s = impl_->Get(id, "SetTransform");
  if (!s) return;
  const btTransform t = impl_->ComTransform(*s, positionWorld, glm::normalize(rotationWorld));
  if (btRigidBody* rb = s->Rigid()) {
    rb->setCenterOfMassTransform(t);
    rb->activate(true);
  } else {
    s->object->setWorldTransform(t);
    s->object->setInterpolationWorldTransform(t);
  }
  impl_->world->updateSingleAabb(s->object.get());
  if (!BoundsMoveEachStep(s->object.get())) impl_->world->NoteSettledChange();
}

void PhysicsWorld::SetPosition(BodyId id, const glm::vec3& positionWorld) {
  if (impl_->Get(id, "SetPosition")) SetTransform(id, positionWorld, Rotation(id));
}

void PhysicsWorld::SetRotation(BodyId id, const glm::quat& rotationWorld) {
  if (impl_->Get(id, "SetRotation")) SetTransform(id, Position(id), rotationWorld);
}

glm::vec3 PhysicsWorld::LinearVelocity(BodyId id) const {
  const Slot* s = impl_->Get(id, "LinearVelocity");
  const btRigidBody* rb = s ? s->Rigid() : nullptr;
  return rb ? ToGlm(rb->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetLinearVelocity(BodyId id, const glm::vec3& velocityMps) {
  Slot* s = impl_->Get(id, "SetLinearVelocity");
  btRigidBody* rb = s ? s->Rigid() : nullptr;
  if (!rb || s->kinematic || s->massKg <= 0.0f) return;
  rb->setLinearVelocity(ToBt(velocityMps));
  rb->activate(true);
}

glm::vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
  const Slot* s = impl_->Get(id, "AngularVelocity");
  const btRigidBody* rb = s ? s->Rigid() : nullptr;
  return rb ? ToGlm(rb->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const glm::vec3& angularVelocityRps) {
  Slot* s = impl_->Get(id, "SetAngularVelocity");
  btRigidBody* rb = s ? s->Rigid() : nullptr;
  if (!rb || s->kinematic || s->massKg <= 0.0f) return;
  rb->setAngularVelocity(ToBt(angularVelocityRps));
  rb->activate(true);
}

glm::vec3 PhysicsWorld::VelocityAtPoint(BodyId id, const glm::vec3& pointWorld) const {
  const Slot* s = impl_->Get(id, "VelocityAtPoint");
  const btRigidBody* rb = s ? s->Rigid() : nullptr;
  if (!rb) return glm::vec3(0.0f);
  return ToGlm(rb->getVelocityInLocalPoint(ToBt(pointWorld) - rb->getCenterOfMassPosition()));
}

glm::mat3 PhysicsWorld::InverseInertiaWorld(BodyId id) const {
  const Slot* s = impl_->Get(id, "InverseInertiaWorld");
  const btRigidBody* rb = s ? s->Rigid() : nullptr;
  return rb ? ToGlm(rb->getInvInertiaTensorWorld()) : glm::mat3(0.0f);
}

// ---------------------------------------------------------------------------------------------- forces

namespace {

// Dynamic bodies only: static, kinematic and trigger slots take no forces.
btRigidBody* Pushable(Slot* s) {
  btRigidBody* rb = s ? s->Rigid() : nullptr;
  if (!rb || s->kinematic || s->massKg <= 0.0f) return nullptr;
  return rb;
}

}  // namespace

void PhysicsWorld::ApplyForceAtPoint(BodyId id, const glm::vec3& forceWorld, const glm::vec3& pointWorld,
                                     ForceMode mode) {
  Slot* s = impl_->Get(id, "ApplyForceAtPoint");
  btRigidBody* rb = Pushable(s);
  if (!rb) return;
  const btVector3 rel = ToBt(pointWorld) - rb->getCenterOfMassPosition();
  const btVector3 f = ToBt(forceWorld);
  switch (mode) {
    case ForceMode::Force: rb->applyForce(f, rel); break;
    case ForceMode::Acceleration: rb->applyForce(f * s->massKg, rel); break;
    case ForceMode::Impulse: rb->applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: rb->applyImpulse(f * s->massKg, rel); break;
  }
  rb->activate();
}

void PhysicsWorld::ApplyForce(BodyId id, const glm::vec3& forceWorld, ForceMode mode) {
  Slot* s = impl_->Get(id, "ApplyForce");
  if (btRigidBody* rb = Pushable(s)) ApplyForceAtPoint(id, forceWorld, ToGlm(rb->getCenterOfMassPosition()), mode);
}

void PhysicsWorld::ApplyRelativeForce(BodyId id, const glm::vec3& forceLocal, ForceMode mode) {
  if (impl_->Get(id, "ApplyRelativeForce")) ApplyForce(id, Rotation(id) * forceLocal, mode);
}

void PhysicsWorld::ApplyTorque(BodyId id, const glm::vec3& torqueWorld, ForceMode mode) {
  Slot* s = impl_->Get(id, "ApplyTorque");
  btRigidBody* rb = Pushable(s);
  if (!rb) return;
  const btVector3 t = ToBt(torqueWorld);
  switch (mode) {
    case ForceMode::Force: rb->applyTorque(t); break;
    case ForceMode::Acceleration: rb->applyTorque(impl_->InertiaWorld(*s) * t); break;
    case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: rb->applyTorqueImpulse(impl_->InertiaWorld(*s) * t); break;
  }
  rb->activate();
}

void PhysicsWorld::ApplyRelativeTorque(BodyId id, const glm::vec3& torqueLocal, ForceMode mode) {
  if (impl_->Get(id, "ApplyRelativeTorque")) ApplyTorque(id, Rotation(id) * torqueLocal, mode);
}

// ---------------------------------------------------------------------------------------------- kinematic

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
  Slot* s = impl_->Get(id, "SetKinematic");
  btRigidBody* rb = s ? s->Rigid() : nullptr;
  if (!rb || s->kinematic == kinematic) return;
  if (s->massKg <= 0.0f) {
    Log::Line("physics: SetKinematic on static body '" + s->tag + "' ignored");
    return;
  }
  impl_->world->removeRigidBody(rb);
  s->kinematic = kinematic;
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->clearForces();
  if (kinematic) {
    rb->setMassProps(0.0f, btVector3(0, 0, 0));
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->setMassProps(s->massKg, s->localInertia);
    rb->setCollisionFlags(rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->forceActivationState(s->allowSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    rb->activate(true);
  }
  rb->updateInertiaTensor();
  impl_->AddRigid(*s);
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
  const Slot* s = impl_->Get(id, "IsKinematic");
  return s && s->kinematic;
}

// ---------------------------------------------------------------------------------------------- stepping

void PhysicsWorld::Step(float dtSeconds) {
  if (!(dtSeconds > 0.0f)) {
    Log::Line("physics: Step with a non-positive time step ignored");
    return;
  }
  // maxSubSteps = 0: exactly one step of dtSeconds; the engine owns the fixed-step accumulator.
  impl_->world->stepSimulation(dtSeconds, 0, dtSeconds);
  ++impl_->stepCount;
  impl_->GatherContacts();
}

std::vector<ContactEvent> PhysicsWorld::DrainContacts() {
  std::vector<ContactEvent> out;
  out.swap(impl_->events);
  return out;
}

uint64_t PhysicsWorld::StepCount() const { return impl_->stepCount; }

glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(impl_->world->getGravity()); }

// ---------------------------------------------------------------------------------------------- ray casts

std::optional<RayHit> PhysicsWorld::Raycast(const glm::vec3& fromWorld, const glm::vec3& toWorld,
                                            const RayQuery& query) const {
  const Slot* ignoreSlot = query.ignore ? impl_->Get(query.ignore, "Raycast ignore") : nullptr;
  const btCollisionObject* ignore = ignoreSlot ? ignoreSlot->object.get() : nullptr;

  if (query.terrainFastPath && !impl_->heightfields.empty()) {
    // Terrain alone under the ray: sample the grid instead of walking Bullet's triangles.
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    const btVector3 lo = ToBt(glm::min(fromWorld, toWorld)) - pad, hi = ToBt(glm::max(fromWorld, toWorld)) + pad;
    if (impl_->NothingButTerrainIn(lo, hi, ignore, query.hitTriggers)) {
      bool covered = false;
      std::optional<RayHit> best;
      for (uint32_t index : impl_->heightfields) {
        const Slot& s = impl_->slots[index];
        const HeightGrid& g = *s.grid;
        if (!g.Covers(fromWorld.x, fromWorld.z) || !g.Covers(toWorld.x, toWorld.z)) continue;
        covered = true;
        if (auto hit = g.Raycast(fromWorld, toWorld); hit && (!best || hit->distanceMeters < best->distanceMeters)) {
          best = RayHit{hit->pointWorld, hit->normalWorld, hit->distanceMeters, BodyId{index + 1, s.generation},
                        s.userId};
        }
      }
      if (covered) {
        ++impl_->rayStats.fastPath;
        return best;
      }
    }
  }

  ++impl_->rayStats.worldTests;
  FilteredClosestRay cb(ToBt(fromWorld), ToBt(toWorld));
  cb.ignore = ignore;
  cb.hitTriggers = query.hitTriggers;
  impl_->world->rayTest(ToBt(fromWorld), ToBt(toWorld), cb);
  if (!cb.hasHit()) return std::nullopt;
  RayHit hit;
  hit.pointWorld = ToGlm(cb.m_hitPointWorld);
  hit.normalWorld = glm::normalize(ToGlm(cb.m_hitNormalWorld));
  hit.distanceMeters = glm::length(toWorld - fromWorld) * cb.m_closestHitFraction;
  const uint32_t index = impl_->SlotOf(cb.m_collisionObject);
  hit.body = BodyId{index + 1, impl_->slots[index].generation};
  hit.userId = impl_->slots[index].userId;
  return hit;
}

const HeightGrid* PhysicsWorld::TerrainAt(float xWorld, float zWorld) const {
  for (uint32_t index : impl_->heightfields)
    if (impl_->slots[index].grid->Covers(xWorld, zWorld)) return impl_->slots[index].grid.get();
  return nullptr;
}

RayStats PhysicsWorld::RayCounters() const { return impl_->rayStats; }
void PhysicsWorld::ResetRayCounters() { impl_->rayStats = RayStats{}; }
TerrainPairStats PhysicsWorld::TerrainPairCounters() const { return impl_->dispatcher.stats; }

// ---------------------------------------------------------------------------------------------- state hash

uint64_t PhysicsWorld::StateHash() const {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
  };
  auto mixVec = [&](const btVector3& v) {
    const float f[3] = {float(v.x()), float(v.y()), float(v.z())};
    mix(f, sizeof f);
  };
  for (uint32_t i = 0; i < impl_->slots.size(); ++i) {
    const Slot& s = impl_->slots[i];
    if (s.kind == SlotKind::Free) continue;
    mix(&i, sizeof i);
    const btTransform& t = s.object->getWorldTransform();
    mixVec(t.getOrigin());
    const btQuaternion q = t.getRotation();
    const float qf[4] = {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
    mix(qf, sizeof qf);
    if (const btRigidBody* rb = s.Rigid()) {
      mixVec(rb->getLinearVelocity());
      mixVec(rb->getAngularVelocity());
    }
  }
  return h;
}

}  // namespace mud
