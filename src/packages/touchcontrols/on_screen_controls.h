// The on-screen control sets of the touch-controls package as scene objects: the buttons set and the
// steering-wheel set draw themselves from the shared layout and offer themselves to the TouchControls service
// while shown. They only draw and report; the hit tests and the axes live in TouchControls. Must not depend on the physics, the vehicle packages or game rules.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "packages/touchcontrols/touch_controls.h"

namespace mud::touch {

// Put on an object under a Canvas (the object's rect is stretched to the screen). The set is in play while
// the object is shown and the service says on-screen controls show (a touch seen, or forced by settings);
// the settings screen shows one set object and hides the other.
class OnScreenControls : public Component {
public:
  std::string_view TypeName() const override { return "OnScreenControls"; }
  OnScreenSet set = OnScreenSet::Buttons;
  glm::vec4 padColor{1, 1, 1, 0.22f};
  glm::vec4 heldColor{1, 0.7f, 0.2f, 0.55f};

  // The child holding every drawn pad, shown only while the controls show.
  Object* visuals() const { return visuals_.Get(); }

protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;

private:
  void Build();
  ObjectRef visuals_;
  ObjectRef left_, right_, wheel_, wheelKnob_, throttle_, brake_, handbrake_, nitro_;
};

}  // namespace mud::touch
