// The frame-time counter: a small readout in a corner of every scene ("16.7 ms  60 fps", the mean over the
// last quarter second of real time), for players tuning their settings. It lives in the surviving scene, so
// it stays through scene changes; the frame-time setting shows or hides it. Depends on the engine core and
// the UI widgets.
#pragma once
#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace mud::ui {
class Text;
}

namespace game {

class FrameTimeCounter : public mud::Component {
public:
  std::string_view TypeName() const override { return "FrameTimeCounter"; }
  static constexpr std::string_view kObjectName = "frameTimeCounter";
  static constexpr double kWindowSeconds = 0.25;
  mud::Ref<mud::ui::Text> text;

protected:
  void Update() override;

private:
  double seconds_ = 0;
  int frames_ = 0;
};

// Shows or hides the counter, making it (in the surviving scene) the first time it is shown.
void ShowFrameTimeCounter(mud::Engine& engine, bool shown);
// The counter's object while it exists (tests, automation).
mud::Object* FindFrameTimeCounter(const mud::Engine& engine);

}  // namespace game
