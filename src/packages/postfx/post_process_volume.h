// The post-processing package: a volume component whose profile holds the screen effects a scene asks
// for (today the bloom glow). While the volume's object is shown its profile drives the engine's
// graphics switches, which the renderer follows; a scene without a volume keeps what was last set.
// Depends on the engine core and the view's graphics settings; must not depend on the renderer or game code.
#pragma once
#include "engine/core/engine.h"

namespace mud::postfx {

// The bloom effect's settings inside a profile; `active` switches the effect on or off.
struct BloomSettings {
  bool active = false;
};

struct PostProcessProfile {
  BloomSettings bloom;
};

class PostProcessVolume : public Component {
public:
  std::string_view TypeName() const override { return "PostProcessVolume"; }
  PostProcessProfile profile;

  // Pushes the profile to the graphics settings now (the effect's owner calls this after a change; the
  // volume also picks up changes by itself once per frame).
  void Apply();

protected:
  // The profile starts as the game looks right now, so building a scene never flips an effect the
  // player's settings chose; only a change to the profile does.
  void Awake() override;
  void LateUpdate() override { Apply(); }
};

}  // namespace mud::postfx
