/*
 * Keeps the object's mesh matched to the player's high-contrast choice, checked at start and each
 * LateUpdate.
 */
#include "game/race/marker_look.h"

#include "engine/view/mesh_renderer.h"
#include "game/race/race_markers.h"

namespace game {

void MarkerLook::Apply() {
  auto* renderer = object().GetComponent<mud::view::MeshRenderer>();
  if (!renderer) return;
  const std::shared_ptr<const mud::MeshData>& wanted = HighContrastChosen(engine()) ? highContrast : standard;
  // An unset mesh leaves the current one in place.
  if (wanted && renderer->mesh != wanted) renderer->mesh = wanted;
}

}  // namespace game
