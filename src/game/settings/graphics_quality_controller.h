// The graphics-quality setting ("Low", "High" or "Ultra" under "Quality"): one button operation per level,
// and the stored level applied when the component is created. A level shows its highlight, selects the
// renderer's quality level (0, 2 or 5) through the engine's graphics settings and switches bloom through
// the scene's bloom switch, when there is one. The highlights may be unset (the race scene's copy).
// Depends on the engine core, the store and the view's graphics settings.
#pragma once
#include "engine/core/engine.h"

namespace game {

class GraphicsQualityController : public mud::Component {
public:
  std::string_view TypeName() const override { return "GraphicsQualityController"; }
  void ListOperations(mud::OperationList& ops) override;

  mud::ObjectRef lowQualityImg;
  mud::ObjectRef HighQualityImg;
  mud::ObjectRef UltraQualityimg;

  void SetLowGraphics();
  void SetHighGraphics();
  void SetUltraGraphics();

protected:
  void Awake() override;

private:
  void Apply(std::string_view stored);
};

}  // namespace game
