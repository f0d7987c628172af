// What a knock feels like from the driver's seat: when the player's car hits a rival or a prop hard enough,
// sparks (off a rival's bodywork) or dust (off a tree, rock or post) fly where the two met, the chase camera
// jolts and a thud sounds, each scaled by how hard the hit was. The hit's strength is the change of the
// car's velocity over the step that made contact. Reads the car and the contact reports; changes nothing in
// the race.
#pragma once
#include <string_view>

#include "engine/core/engine.h"
#include "game/race/track_tags.h"

namespace game {

class ContactFeedback : public mud::Component {
public:
  std::string_view TypeName() const override { return "ContactFeedback"; }

  mud::ObjectRef sparks;  // an object with a ParticleEmitter, moved to the contact and burst
  mud::ObjectRef dust;    // the same for knocks on props
  mud::ObjectRef camera;  // the chase camera (its FollowCamera) that jolts; unset, nothing jolts

  // Objects with this tag give sparks; objects with propTag give dust; anything else (the ground, the track's
  // triggers and zones) gives nothing.
  std::string_view rivalTag = tags::kOpponent;
  std::string_view propTag = tags::kProp;

  float minImpactMps = 2.5f;    // a nudge below this (about 9 km/h) is not a knock
  float fullImpactMps = 12.0f;  // the hardest knock the effects grow to
  float cooldownSeconds = 0.25f;  // scraping along a rival is one knock, not a stream of them

  int knocks() const { return knocks_; }
  float lastImpactMps() const { return lastImpactMps_; }

  void OnCollisionEnter(mud::Object& other) override;

protected:
  void FixedUpdate() override;

private:
  void Knock(mud::Object& other, float impactMps, bool rival);

  glm::vec3 lastVelocity_{0.0f};
  float sinceKnock_ = 1e9f;
  int knocks_ = 0;
  float lastImpactMps_ = 0.0f;
};

}  // namespace game
