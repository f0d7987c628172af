/*
 * Turns collision reports into effects: FixedUpdate keeps the velocity and ages the cooldown,
 * OnCollisionEnter filters contacts by tag, velocity change and cooldown, and Knock restarts the
 * cooldown and plays the effects. The stored velocity must predate the physics step, or the
 * difference would miss the hit.
 */
#include "game/vehicles/contact_feedback.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/audio/synth.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/time.h"
#include "engine/view/mesh_renderer.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "packages/vehiclecomp/player_car.h"

namespace game {

void ContactFeedback::FixedUpdate() {
  // The velocity before this step's physics: the contact report that follows compares against it.
  if (const auto* rb = object().GetComponent<mud::physics::RigidBody>()) lastVelocity_ = rb->velocity();
  sinceKnock_ += static_cast<float>(mud::Time::kFixedDeltaSeconds);
}

void ContactFeedback::OnCollisionEnter(mud::Object& other) {
  const bool rival = other.CompareTag(rivalTag);
  if (!rival && !other.CompareTag(propTag)) return;
  const auto* rb = object().GetComponent<mud::physics::RigidBody>();
  if (!rb) return;
  const float impact = glm::length(rb->velocity() - lastVelocity_);
  // The negated test also turns away a NaN impact. A refused contact does not reset the timer, so
  // it never prolongs the cooldown.
  if (!(impact >= minImpactMps) || sinceKnock_ < cooldownSeconds) return;
  Knock(other, impact, rival);
}

void ContactFeedback::Knock(mud::Object& other, float impactMps, bool rival) {
  sinceKnock_ = 0.0f;
  ++knocks_;
  lastImpactMps_ = impactMps;
  // With the default limits, 7.25 m/s gives (7.25 - 2.5) / (12 - 2.5) = 0.5, hence 28 particles.
  // fullImpactMps must stay above minImpactMps, since equal values leave a zero divisor.
  const float strength = std::clamp((impactMps - minImpactMps) / (fullImpactMps - minImpactMps), 0.0f, 1.0f);

  // Where the two met: from the car's centre toward the other object, stopped at the car's own outline.
  const mud::Transform& me = object().transform();
  const glm::vec3 centre = me.WorldPosition();
  glm::vec3 half(0.9f, 0.5f, 2.0f);
  if (const auto* pc = object().GetComponent<mud::vehicle::PlayerCar>())
    half = glm::vec3(pc->profile.body.widthM, pc->profile.body.heightM, pc->profile.body.lengthM) * 0.5f;
  glm::vec3 toward = glm::inverse(me.WorldRotation()) * (other.transform().WorldPosition() - centre);
  toward.y = 0.0f;
  // The larger ratio picks the side the line crosses: with half sizes 0.9 and 2, an offset of
  // (1.8, 2) gives 2, so the point lands at (0.9, 1). The floor avoids dividing by zero when the
  // centres coincide.
  const float reach = std::max({std::abs(toward.x) / half.x, std::abs(toward.z) / half.z, 1e-3f});
  const glm::vec3 contact = centre + me.WorldRotation() * (toward / reach);

  if (mud::Object* fx = (rival ? sparks : dust).Get()) {
    fx->transform().SetWorldPosition(contact);
    if (auto* emitter = fx->GetComponent<mud::view::ParticleEmitter>()) emitter->Burst(8 + static_cast<int>(40.0f * strength));
  }
  if (mud::Object* cam = camera.Get())
    if (auto* follow = cam->GetComponent<mud::vehicle::FollowCamera>())
      follow->Shake(0.06f + 0.28f * strength, 0.18f + 0.25f * strength);
  auto* audio = engine().service<mud::audio::AudioDevice>();
  const auto* bank = engine().service<mud::audio::SoundBank>();
  if (audio && bank) {
    // Harder knocks are louder and a touch deeper; rivals ring a little higher than a tree trunk.
    const float pitch = (rival ? 1.15f : 0.95f) - 0.15f * strength;
    // Pitch falls from 1.15 to 1.0 for a rival and from 0.95 to 0.8 for a prop.
    audio->PlayOneShot((*bank)[mud::audio::Sound::BodyKnock], 0.35f + 0.65f * strength, pitch);
  }
}

}  // namespace game
