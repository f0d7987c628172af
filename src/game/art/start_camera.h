// The camera that shows a race's start: a slow arc round the grid, looking from the field to the way ahead,
// until the chase camera takes over. Only looks; moves its own object.
#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/engine.h"

namespace game::art {

// The camera that shows the start: a slow arc round the grid until the chase camera takes over. Angles are
// headings round `centerM` (0 straight ahead of the grid, 90 to its left, 180 behind).
class StartCameraDrift : public mud::Component {
public:
  std::string_view TypeName() const override { return "StartCameraDrift"; }
  glm::vec3 centerM{0.0f};
  float gridHeadingDeg = 0.0f;
  float fromAngleDeg = -22.0f, toAngleDeg = -165.0f;
  float fromRadiusM = 34.0f, toRadiusM = 12.0f;
  float fromHeightM = 6.5f, toHeightM = 3.0f;
  glm::vec3 lookAtM{0.0f};     // where it looks at first ...
  glm::vec3 lookAtEndM{0.0f};  // ... and at the end of the sweep
  float seconds = 4.0f;
  // Where the arc puts the camera at a share 0..1 of the sweep.
  glm::vec3 PositionAt(float share) const;
  // Seen from above, the line from the camera at `share` of the sweep to `centerM` passes every post's
  // centre (a pillar of the start gate, say) by at least `clearM`.
  bool SeesCenterPast(float share, const std::vector<glm::vec3>& postsM, float clearM) const;
  // Turns the sweep's first angle by the least whole step that keeps the grid in sight past every post for
  // the whole sweep; left as it is when it already does, or when no turn within kMostTurnDeg would.
  void KeepCenterInSightPast(const std::vector<glm::vec3>& postsM, float clearM);
  static constexpr float kTurnStepDeg = 4.0f, kMostTurnDeg = 60.0f;

protected:
  void Update() override;

private:
  float t_ = 0.0f;
};

}  // namespace game::art
