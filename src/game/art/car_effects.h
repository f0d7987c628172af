// How the race's cars look as they drive, beside their bodies: an opponent's drawn wheels turning with its
// raycast car's, and dust behind the wheels on dry ground and spray where they run through water. Only
// looks (headless races leave them out); reads the cars of the vehicle packages and changes nothing.
#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/engine.h"

namespace game::art {

// An opponent's drawn wheels follow its raycast car's wheels.
class OpponentWheels : public mud::Component {
public:
  std::string_view TypeName() const override { return "OpponentWheels"; }
  std::vector<mud::ObjectRef> wheels;  // front-left, front-right, rear-left, rear-right

protected:
  void Update() override;
};

// Dust behind a car's wheels on dry ground and spray where they run through water: reads the car's
// wheels (player or opponent) and drives two emitters on child objects.
class WheelSpray : public mud::Component {
public:
  std::string_view TypeName() const override { return "WheelSpray"; }
  mud::ObjectRef dust;   // an object with a ParticleEmitter, at the rear axle
  mud::ObjectRef spray;  // the same for water
  struct Water {
    glm::vec2 centerM{0.0f};
    glm::vec2 halfSizeM{0.0f};
    float headingDeg = 0.0f;
    float levelM = 0.0f;
  };
  std::vector<Water> water;

protected:
  void Update() override;
};

}  // namespace game::art
