#include "game/vehicles/camera_move.h"

#include <glm/gtc/quaternion.hpp>

#include "packages/touchcontrols/touch_controls.h"

namespace game {

void CameraMove::Update() {
  const mud::touch::TouchControls* touch = mud::touch::TouchControls::Of(engine());
  const float step = touch && touch->GetMouseButton(0)
                         ? touch->GetAxis(mud::touch::axis::kMouseX) * speedH
                         : static_cast<float>(engine().time().deltaTime()) * speedH * idelSpeed;
  // The stored yaw is never wrapped; only the rotation built from it goes round.
  move += step;
  // Yaw only: the turned object never tilts, wherever it stands in the world.
  object().transform().SetWorldRotation(glm::angleAxis(glm::radians(move), glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace game
