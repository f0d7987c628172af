#include "engine/bodies/physics_binding.h"

#include "engine/bodies/physics_scene.h"
#include "engine/core/log.h"

#include <cstring>

namespace mud::physics {
namespace {
// A transform's local position, rotation and scale, and a stamp's copy of them, as one run of bytes: glm's
// vectors and quaternion are plain floats, so neither leaves a gap between them.
constexpr size_t kLocalPoseBytes = sizeof(glm::vec3) + sizeof(glm::quat) + sizeof(glm::vec3);
static_assert(sizeof(glm::vec3) == 3 * sizeof(float) && sizeof(glm::quat) == 4 * sizeof(float) &&
                  alignof(glm::vec3) == alignof(float) && alignof(glm::quat) == alignof(float),
              "the local pose must be floats end to end for LocalPosesUnchanged's single comparison");
// Pose changes below these are the float noise of writing a pose back, not code moving the object.
constexpr float kMovedMeters = 1e-4f;
constexpr float kTurnedDot = 1.0f - 1e-7f;
}  // namespace

PhysicsScene* PhysicsBinding::physicsScene() const { return PhysicsScene::Of(*this); }

bool PhysicsBinding::isBound() const {
  const PhysicsScene* ps = physicsScene();
  return body_ && ps && ps->world().IsValid(body_);
}

void PhysicsBinding::SyncTransformFromBody() {
  if (PhysicsScene* ps = physicsScene(); ps && body_ && ps->world().IsValid(body_)) PullPose(ps->world());
}

void PhysicsBinding::OnEnable() {
  if (!body_) Bind();
}

void PhysicsBinding::OnDisable() {
  // A hidden object leaves the world; a wrapped body is its maker's business.
  if (owned_ && !object().activeInHierarchy()) Unbind();
}

void PhysicsBinding::OnDestroy() { Unbind(); }

void PhysicsBinding::Bind() {
  if (body_) return;
  PhysicsScene* ps = physicsScene();
  if (!ps) return;
  body_ = CreateBody(ps->world(), PackObjectId(object().id()));
  owned_ = true;
  if (!body_) {
    Log::Line("physics: no body made for '" + object().Path() + "' (" + std::string(TypeName()) + ")");
    return;
  }
  RememberPose();
  ps->Register(*this);
  OnBound(ps->world());
}

void PhysicsBinding::Unbind() {
  PhysicsScene* ps = physicsScene();
  if (ps) {
    ps->Unregister(*this);
    if (body_ && owned_) ps->world().Destroy(body_);
  }
  body_ = BodyId{};
  owned_ = true;
}

void PhysicsBinding::Wrap(BodyId external) {
  PhysicsScene* ps = physicsScene();
  if (!ps || !ps->world().IsValid(external)) {
    Log::Line("physics: '" + object().Path() + "' cannot wrap a body that is not in its scene's world");
    return;
  }
  if (body_ == external) return;
  Unbind();
  body_ = external;
  owned_ = false;
  // The maker placed the body: the object goes where the body is.
  PullPose(ps->world());
  ps->Register(*this);
  OnBound(ps->world());
}

void PhysicsBinding::RememberPose() {
  lastPosition_ = object().transform().WorldPosition();
  lastRotation_ = object().transform().WorldRotation();
  lastRotationOffUnit_ = std::abs(glm::dot(lastRotation_, lastRotation_)) < kTurnedDot;
  StampLocalPoses();
}

void PhysicsBinding::StampLocalPoses() {
  int level = 0;
  for (const Object* o = &object(); o; o = o->parent(), ++level) {
    if (level == kStampDepth) {
      stampLevels_ = 0;
      return;
    }
    const Transform& t = o->transform();
    stamp_[level] = {o, t.localPosition, t.localRotation, t.localScale};
  }
  stampLevels_ = level;
}

bool PhysicsBinding::LocalPosesUnchanged() const {
  // A rotation a touch off unit length reads as turned against itself (below kTurnedDot): such a body is
  // pushed every step, so it is never skipped.
  if (stampLevels_ == 0 || lastRotationOffUnit_) return false;
  const Object* o = &object();
  for (int level = 0; level < stampLevels_; ++level, o = o->parent()) {
    if (o != stamp_[level].object) return false;
    // Bit for bit, which is cheaper: a pose equal in value but not in bits (a zero's sign) is composed and
    // found unmoved below.
    // Position, rotation and scale lie end to end in both, so one comparison covers the three.
    const Transform& t = o->transform();
    const LocalPose& was = stamp_[level];
    if (std::memcmp(&t.localPosition, &was.position, kLocalPoseBytes) != 0) return false;
  }
  return o == nullptr;  // and no new parent above the chain
}

void PhysicsBinding::PushPoseIfMoved(PhysicsWorld& world) {
  if (LocalPosesUnchanged()) return;  // the world pose would come out as it was: nothing moved
  const glm::vec3 p = object().transform().WorldPosition();
  const glm::quat q = object().transform().WorldRotation();
  const glm::vec3 d = p - lastPosition_;
  if (glm::dot(d, d) > kMovedMeters * kMovedMeters || std::abs(glm::dot(q, lastRotation_)) < kTurnedDot) {
    world.SetTransform(body_, p, glm::normalize(q));
    lastPosition_ = p;
    lastRotation_ = q;
    lastRotationOffUnit_ = std::abs(glm::dot(lastRotation_, lastRotation_)) < kTurnedDot;
    StampLocalPoses();
  }
}

void PhysicsBinding::PullPose(const PhysicsWorld& world) {
  object().transform().SetWorldPosition(world.Position(body_));
  object().transform().SetWorldRotation(world.Rotation(body_));
  RememberPose();
}

}  // namespace mud::physics
