// The next gate's arrow in the colours of the markers the player chose: the builder gives it the arrow made
// in the standard colours and in the high-contrast ones, and it shows the one chosen, at once when the choice
// changes in the pause panel. Only looks.
#pragma once
#include <memory>

#include "engine/core/engine.h"
#include "engine/render/meshgen.h"

namespace game {

class MarkerLook : public mud::Component {
public:
  std::string_view TypeName() const override { return "MarkerLook"; }
  std::shared_ptr<const mud::MeshData> standard, highContrast;

protected:
  void Start() override { Apply(); }
  void LateUpdate() override { Apply(); }
  bool OnlyLooks() const override { return true; }

private:
  void Apply();
};

}  // namespace game
