// The race HUD's top-right corner at every UI size: the house-ad banner keeps its own size there whatever
// the UI size, so the map and the pause and reset buttons are kept its width and height clear of it as on
// the designed screen; the map keeps its designed size on the screen (a larger map would cover the road);
// and where the HUD has grown too wide for its top row (the readouts, the time trial's clock and the two
// buttons beside the banner's room), the buttons go down under the clock, beside the map. Moves only the
// rects it is given; looks, no rules.
#pragma once
#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace game {

class HudArrange : public mud::Component {
public:
  std::string_view TypeName() const override { return "HudArrange"; }

  mud::ObjectRef hud;  // the HUD's root, filling the canvas
  mud::ObjectRef map, pause, reset;
  // The banner's room at the designed UI size, in reference pixels from the top and the right edge, and
  // the width the top row needs for the readouts, the clock and the buttons besides it.
  float bannerDown = 95.0f, bannerLeft = 500.0f;
  float topRowWidth = 1700.0f;
  float mapFromRight = 40.0f, mapSize = 300.0f;
  float buttonSize = 110.0f, buttonGap = 20.0f, buttonsTop = 40.0f, belowClock = 160.0f;

  // Whether the buttons sit in the top row (as designed) or under the clock, as of the last frame.
  bool buttonsInTopRow() const { return inTopRow_; }

protected:
  void Start() override { Arrange(); }
  void LateUpdate() override { Arrange(); }
  bool OnlyLooks() const override { return true; }

private:
  void Arrange();
  bool inTopRow_ = true;
};

}  // namespace game
