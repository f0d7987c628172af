// One floating notice on the race screen: sets its words and removes its own object once its animation
// clip has run. Sits on the root of a notice prefab; knows nothing of the race or of what the words mean.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class FloatingText : public mud::Component {
public:
  std::string_view TypeName() const override { return "FloatingText"; }

  // Plays the notice's animation; its object also carries the Text that shows the words.
  mud::Ref<mud::ui::AnimationPlayer> animator;

  // Writes the words into the Text on the animator's object.
  void SetText(const std::string& text);

protected:
  // The notice is made active at once when it is copied, so its lifetime is fixed right then.
  void OnEnable() override;

private:
  bool destructionScheduled_ = false;
};

}  // namespace game
