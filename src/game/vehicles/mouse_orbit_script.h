// The menu orbit camera: circles `target` under mouse or finger drags, at `distance`, with its pitch held
// between yMinLimit and yMaxLimit, and keeps the most recent instance reachable. It resets the game's time
// scale to 1 when it starts. Reads the engine's own input axes; must not depend on SDL, GL or race rules.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"

namespace game {

class MouseOrbitScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "MouseOrbitScript"; }

  mud::ObjectRef target;     // the object to orbit; without one the camera stays where it is
  float distance = 10.0f;    // orbit radius, metres
  float minDistance = 4.0f;  // kept for the scenes; no behaviour reads it
  float maxDistance = 12.0f;
  float xSpeed = 250.0f;     // degrees of yaw per unit of "Mouse X", × 0.02
  float ySpeed = 120.0f;     // degrees of pitch per unit of "Mouse Y", × 0.02
  float yMinLimit = -20.0f;  // lowest pitch, degrees
  float yMaxLimit = 80.0f;   // highest pitch, degrees
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the last orientation computed
  glm::vec3 position{0.0f};                    // the last position computed
  glm::vec3 offset{0.0f};                      // added to the target's position
  // The orbit angles, degrees. x is the yaw as the engine turns objects (counter-clockwise seen from above);
  // y is how far the camera looks down at the target: 0 level with it, 80 nearly straight down, -20 a little
  // from below. Only y is limited.
  float x = 0.0f;
  float y = 0.0f;

  // The most recently created orbit camera; cleared when it goes (only if it still points here).
  static inline thread_local MouseOrbitScript* instance = nullptr;

  // Brings an angle below -360 up by one turn, then one above 360 down by one turn, then clamps it.
  static float ClampAngle(float angle, float min, float max);

protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

}  // namespace game
