// The physics world: rigid bodies, static terrain and meshes, trigger volumes, buffered contact reports and
// ray casts, stepped one fixed step at a time. Bodies are reached through generation-checked BodyIds; each
// carries a user id so the engine can map it back to its object. Bullet stays inside physics_world.cpp.
// Must not depend on the object core, the renderer or any game code.
#pragma once
#include "engine/core/handle.h"
#include "engine/terrain/height_grid.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mud {

// A handle to a body or trigger (index = slot + 1); an id whose body was destroyed reads invalid forever.
using BodyId = Handle<struct BodyTag>;

enum class ShapeKind { Box, Sphere, Capsule, Compound };

// A collision shape. Capsules stand along their local Y axis. Children of a compound are placed by their
// offsetLocal / rotationLocal; those two are ignored at the top level.
struct Shape {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 halfExtentsMeters{0.5f};  // box
  float radiusMeters = 0.5f;          // sphere, capsule
  float cylinderHeightMeters = 1.0f;  // capsule: the straight part between the two half spheres
  glm::vec3 offsetLocal{0.0f};
  glm::quat rotationLocal{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<Shape> children;  // compound only; no nested compounds

  static Shape Box(const glm::vec3& halfExtentsMeters);
  static Shape Sphere(float radiusMeters);
  static Shape Capsule(float radiusMeters, float cylinderHeightMeters);
  static Shape Compound(std::vector<Shape> children);
  // Places this shape inside a compound.
  Shape& At(const glm::vec3& offsetLocal, const glm::quat& rotationLocal = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
};

struct BodyDef {
  Shape shape = Shape::Box(glm::vec3(0.5f));
  float massKg = 1.0f;  // 0 makes a static body
  glm::vec3 positionWorld{0.0f};
  glm::quat rotationWorld{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 linearVelocityMps{0.0f};
  glm::vec3 angularVelocityRps{0.0f};
  // Where the centre of mass sits in the body's own frame; lowering it is what keeps a car on its wheels.
  // Positions and rotations read and written through the world are always those of the body's frame.
  glm::vec3 centerOfMassLocal{0.0f};
  // Multiplies the inertia the shape would give (per local axis); > 1 makes a body harder to spin.
  glm::vec3 inertiaScale{1.0f};
  float friction = 0.6f;
  float restitution = 0.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  bool kinematic = false;
  // Resting bodies fall asleep after ~2 s and then ignore forces; cars must never sleep.
  bool allowSleep = true;
  uint64_t userId = 0;
  std::string tag;
};

enum class TriggerShape { Box, Sphere };

struct TriggerDef {
  TriggerShape shape = TriggerShape::Box;
  glm::vec3 halfExtentsMeters{0.5f};
  float radiusMeters = 0.5f;
  glm::vec3 positionWorld{0.0f};
  glm::quat rotationWorld{1.0f, 0.0f, 0.0f, 0.0f};
  uint64_t userId = 0;
  std::string tag;
};

// Static terrain. The world keeps its own copy of the grid so it can be sampled after creation.
struct HeightfieldDef {
  HeightGrid grid;
  float friction = 0.9f;
  uint64_t userId = 0;
  std::string tag;
};

struct TriangleMeshDef {
  std::vector<glm::vec3> verticesLocal;
  std::vector<uint32_t> indices;  // three per triangle
  glm::vec3 positionWorld{0.0f};
  glm::quat rotationWorld{1.0f, 0.0f, 0.0f, 0.0f};
  float friction = 0.7f;
  uint64_t userId = 0;
  std::string tag;
};

// How a force or torque is taken, in the engine's usual four ways.
enum class ForceMode {
  Force,           // newtons (newton-metres), over the next step
  Acceleration,    // m/s² (rad/s²) over the next step, whatever the mass
  Impulse,         // N·s, at once
  VelocityChange,  // m/s (rad/s), at once, whatever the mass
};

enum class ContactKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

// One buffered contact report, addressed to `self`. Every overlap or first touch is reported twice, once
// for each side, so the engine only has to deliver each event to the object of selfUserId.
struct ContactEvent {
  ContactKind kind = ContactKind::CollisionEnter;
  uint64_t selfUserId = 0;
  uint64_t otherUserId = 0;
  BodyId self;
  BodyId other;
};

struct RayHit {
  glm::vec3 pointWorld{0.0f};
  glm::vec3 normalWorld{0.0f, 1.0f, 0.0f};
  float distanceMeters = 0.0f;
  BodyId body;
  uint64_t userId = 0;
};

struct RayQuery {
  BodyId ignore;             // typically the caster's own body
  bool hitTriggers = false;  // trigger volumes are transparent to rays unless asked for
  // Sample heightfields directly when nothing else is near the ray; off forces the general world test.
  bool terrainFastPath = true;
};

struct WorldDef {
  glm::vec3 gravityMps2{0.0f, -9.81f, 0.0f};
  int solverIterations = 10;
  // A body's pair with the terrain is left out of a step while nothing the physics library would do with it
  // can change anything (below). Off, every pair goes through the library's own pass: for checking that
  // leaving them out changes nothing.
  bool leaveOutClearTerrainPairs = true;
};

// Counts for benchmarks and for checking that the fast path is taken.
struct RayStats {
  uint64_t fastPath = 0;
  uint64_t worldTests = 0;
};

// How the steps' body-terrain pairs went: left out because the body's bounds are above every sample under
// them, left out because every sample under them is clear below the underside of the body's box, or handed to
// the physics library.
struct TerrainPairStats {
  uint64_t aboveEverySample = 0;
  uint64_t belowTheUnderside = 0;
  uint64_t handedOn = 0;
};

class PhysicsWorld {
public:
  explicit PhysicsWorld(const WorldDef& def = WorldDef{});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Advances exactly one step of dtSeconds (the engine calls it at 120 Hz), then gathers contact reports.
  // Forces applied before the call act during this step and are cleared after it.
  void Step(float dtSeconds);
  // Contact reports gathered by the steps since the last call, in step order; the buffer is emptied.
  std::vector<ContactEvent> DrainContacts();
  uint64_t StepCount() const;
  glm::vec3 Gravity() const;

  // --- creation and destruction ---
  BodyId CreateBody(const BodyDef& def);
  BodyId CreateTrigger(const TriggerDef& def);
  BodyId CreateHeightfield(const HeightfieldDef& def);
  BodyId CreateTriangleMesh(const TriangleMeshDef& def);
  BodyId CreateStaticBox(const glm::vec3& centerWorld, const glm::vec3& halfExtentsMeters,
                         const glm::quat& rotationWorld = glm::quat(1.0f, 0.0f, 0.0f, 0.0f), uint64_t userId = 0,
                         const std::string& tag = {});
  // Removes a body of any kind; its id and every copy of it read invalid from now on. Pairs it was part of
  // end silently (no exit report), as for an object destroyed mid-race.
  void Destroy(BodyId id);
  bool IsValid(BodyId id) const;
  size_t BodyCount() const;

  // --- per-body state. Invalid ids log once per call site misuse and read as zero / identity. ---
  uint64_t UserId(BodyId id) const;
  const std::string& Tag(BodyId id) const;
  float MassKg(BodyId id) const;  // 0 for static bodies and triggers
  bool IsDynamic(BodyId id) const;
  glm::vec3 Position(BodyId id) const;
  glm::quat Rotation(BodyId id) const;
  glm::vec3 CenterOfMassWorld(BodyId id) const;
  // Teleports the body's frame (triggers and kinematic bodies too); velocities are kept.
  void SetTransform(BodyId id, const glm::vec3& positionWorld, const glm::quat& rotationWorld);
  void SetPosition(BodyId id, const glm::vec3& positionWorld);
  void SetRotation(BodyId id, const glm::quat& rotationWorld);
  // Velocity of the centre of mass.
  glm::vec3 LinearVelocity(BodyId id) const;
  void SetLinearVelocity(BodyId id, const glm::vec3& velocityMps);
  glm::vec3 AngularVelocity(BodyId id) const;
  void SetAngularVelocity(BodyId id, const glm::vec3& angularVelocityRps);
  glm::vec3 VelocityAtPoint(BodyId id, const glm::vec3& pointWorld) const;
  glm::mat3 InverseInertiaWorld(BodyId id) const;

  // Forces and torques in world axes, or relative to the body (its local axes).
  void ApplyForce(BodyId id, const glm::vec3& forceWorld, ForceMode mode = ForceMode::Force);
  void ApplyForceAtPoint(BodyId id, const glm::vec3& forceWorld, const glm::vec3& pointWorld,
                         ForceMode mode = ForceMode::Force);
  void ApplyRelativeForce(BodyId id, const glm::vec3& forceLocal, ForceMode mode = ForceMode::Force);
  void ApplyTorque(BodyId id, const glm::vec3& torqueWorld, ForceMode mode = ForceMode::Force);
  void ApplyRelativeTorque(BodyId id, const glm::vec3& torqueLocal, ForceMode mode = ForceMode::Force);

  // A kinematic body is frozen in place: no gravity, no forces, it pushes dynamic bodies but is not pushed.
  // Turning it back restores the mass and wakes the body.
  void SetKinematic(BodyId id, bool kinematic);
  bool IsKinematic(BodyId id) const;

  // --- queries ---
  std::optional<RayHit> Raycast(const glm::vec3& fromWorld, const glm::vec3& toWorld,
                                const RayQuery& query = RayQuery{}) const;
  // The first heightfield that covers (x, z), or nullptr. Valid until that heightfield is destroyed.
  const HeightGrid* TerrainAt(float xWorld, float zWorld) const;
  RayStats RayCounters() const;
  void ResetRayCounters();
  TerrainPairStats TerrainPairCounters() const;

  // A hash of every body's position, rotation and velocities, bit for bit, in slot order: two runs of the
  // same scene with the same steps give the same value.
  uint64_t StateHash() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mud
