// A name over a car on the race screen: keeps a canvas text over its car by projecting the car's position
// (plus a lift to just over the roof) through the main camera, sizes the name by the car's distance (a near
// car's name larger, a far one's smaller), and hides it while the car is hidden, behind the camera or far
// away, and while a result or pause panel covers the race. Only looks; reads the race through its race
// context and the cars' profiles for their roofs.
#pragma once
#include "engine/core/engine.h"
#include "game/race/race_context.h"

namespace game {

class ScreenLabel : public mud::Component {
public:
  explicit ScreenLabel(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "ScreenLabel"; }
  mud::ObjectRef target;
  bool followActiveCar = false;  // the player's label: whichever car the race controller picked
  float liftM = 1.8f;  // above the target's centre when it is not a car
  float maxDistanceM = 90.0f;
  // The text's own size is the size at this distance; nearer it grows up to maxScale, farther it shrinks
  // down to minScale.
  float referenceDistanceM = 14.0f;
  float minScale = 0.55f, maxScale = 1.2f;

  // The font size the label has for a car this far away.
  float FontSizeAt(float distanceM) const;

protected:
  void Awake() override;
  void LateUpdate() override;
  bool OnlyLooks() const override { return true; }

private:
  float LiftOver(mud::Object& car);
  RaceContext& race_;
  float baseFontSize_ = 30.0f;
  // The lift worked out for the last car followed: finding a car's profile walks all its components.
  mud::ObjectRef liftFor_;
  float lift_ = 0.0f;
};

}  // namespace game
