/*
 * Writes the name labels of the opponents and the player once, in Start; only the player's label
 * is touched again, turned in LateUpdate.
 */
#include "game/vehicles/car_info.h"

#include "engine/ui/utf8_text.h"
#include "engine/view/camera.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {

void AICarsInfo::Start() {
  if (names.empty()) return;
  const int count = static_cast<int>(names.size());
  // One draw per label, in label order, so a seeded race always names the same drivers.
  for (size_t k = 0; k < aiCarPlayersNameText.size(); ++k) {
    // Drawn before the label is checked, so an unset label still uses up its draw and later ones
    // keep their names.
    const int index = engine().random().Range(0, count);
    const std::string symbol = k < symbols.size() && !symbols[k].empty() ? symbols[k] + " " : std::string();
    if (mud::ui::Text* text = aiCarPlayersNameText[k].Get()) text->text = symbol + names[static_cast<size_t>(index)];
  }
}

void PlayerCarInfo::Start() {
  if (mud::ui::Text* text = playerName.Get())
    text->text = mud::ui::utf8::Truncate(Prefs::GetString(engine(), keys::kPlayerName), keys::kPlayerNameShownCharacters);
}

void PlayerCarInfo::LateUpdate() {
  mud::ui::Text* text = playerName.Get();
  const mud::view::Camera* camera = mud::view::Camera::Main(engine());
  if (!text || !camera) return;
  // Copying the rotation, not aiming at the camera's position, keeps the text parallel to the
  // screen.
  text->object().transform().SetWorldRotation(camera->object().transform().WorldRotation());
}

}  // namespace game
