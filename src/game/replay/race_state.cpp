/*
 * Condenses one moment of a race into a 64-bit hash, and into a keyframe that carries this hash
 * beside readable values. The hash takes in the controller's state and the bodies of the player's
 * and opponents' cars, while the keyframe's own pose and engine values come from the active car
 * alone. Both read the race through const references and change nothing in it.
 */
#include "game/replay/race_state.h"

#include <cstring>

#include "engine/bodies/rigid_body.h"
#include "engine/ui/widgets.h"
#include "game/race/game_manager.h"
#include "game/race/player_run.h"
#include "game/race/race_progress.h"
#include "game/race/track_tags.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game::replay {

namespace {

class Hasher {
public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Xor before multiply, as in 64-bit FNV-1a, makes the result depend on byte order, so
    // reordering, adding or dropping an Add in RaceStateHash changes the hashes it gives.
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
  }
  // Takes the raw bytes, so T must have no padding; 0.0f and -0.0f hash differently although they
  // compare equal.
  template <class T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
  void Add(bool b) { Add(static_cast<uint8_t>(b)); }
  void Add(const glm::vec3& v) { Add(&v[0], sizeof(float) * 3); }
  // Copied out as w, x, y, z so the hash does not depend on how glm lays out a quaternion.
  void Add(const glm::quat& q) {
    const float f[4] = {q.w, q.x, q.y, q.z};
    Add(f, sizeof f);
  }
  uint64_t value() const { return value_; }

private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

float NitroBar(const GameManager& gm) {
  const mud::ui::Slider* bar = gm.nitroBar.Get();
  return bar ? bar->value() : 0.0f;
}

}  // namespace

uint64_t RaceStateHash(const mud::Engine& engine, const mud::Scene& scene, const GameManager& gm) {
  Hasher h;
  h.Add(engine.time().timeScale());
  h.Add(gm.isGameStarted);
  h.Add(gm.isGamePaused);
  h.Add(gm.isLevelCompleted);
  h.Add(gm.isLevelFailed);
  h.Add(gm.levelTime);
  h.Add(NitroBar(gm));
  // Cars enter in scene order with no name or id, so the same cars listed in another order hash
  // differently.
  for (const auto& o : scene.objects()) {
    if (o->destroyed() || !(o->CompareTag(tags::kPlayer) || o->CompareTag(tags::kOpponent))) continue;
    const auto* body = o->GetComponent<mud::physics::RigidBody>();
    if (!body) continue;
    h.Add(o->activeInHierarchy());
    h.Add(o->transform().WorldPosition());
    h.Add(o->transform().WorldRotation());
    h.Add(body->velocity());
    h.Add(body->angularVelocity());
  }
  return h.value();
}

Keyframe TakeKeyframe(uint32_t step, const mud::Engine& engine, const mud::Scene& scene, const GameManager& gm,
                      const PlayerRun* run, const RaceProgress* progress) {
  Keyframe k;
  k.step = step;
  // Without an active car, the pose, velocity and engine fields keep Keyframe's defaults.
  if (const mud::Object* car = gm.activeCar.Get()) {
    k.positionM = car->transform().WorldPosition();
    k.rotation = car->transform().WorldRotation();
    if (const auto* body = car->GetComponentInChildren<mud::physics::RigidBody>()) {
      k.velocityMps = body->velocity();
      k.angularVelocityRadps = body->angularVelocity();
    }
    if (const auto* controller = car->GetComponentInChildren<mud::vehicle::VehicleController>()) {
      k.engineRpm = controller->EngineRpm();
      k.gear = controller->CurrentGear();
    }
  }
  k.nitroBar = NitroBar(gm);
  k.clockSeconds = gm.levelTime;
  k.raceSteps = run ? static_cast<uint32_t>(run->raceSteps()) : 0;
  k.gatesPassed = progress ? progress->gatesPassed() : 0;
  // The states combine: a started, paused race carries kStarted | kPaused.
  k.flags = (gm.isGameStarted ? keyframe_flag::kStarted : 0) | (gm.isGamePaused ? keyframe_flag::kPaused : 0) |
            (gm.isLevelCompleted ? keyframe_flag::kCompleted : 0) | (gm.isLevelFailed ? keyframe_flag::kFailed : 0);
  k.raceHash = RaceStateHash(engine, scene, gm);
  return k;
}

}  // namespace game::replay
