// The lock marks of the mode screen (the modes' lock badges, the level tiles' badges) in the colours of the
// markers the player chose, each time the screen shows: the standard muted lock, or a white lock on black
// for high contrast. The lock tells by its shape either way. Display only.
#pragma once
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class LockMarks : public mud::Component {
public:
  std::string_view TypeName() const override { return "LockMarks"; }

  struct Mark {
    mud::Ref<mud::ui::Image> icon;  // the lock itself
    mud::Ref<mud::ui::Image> disc;  // the round badge under it, if any
  };
  std::vector<Mark> marks;
  // The standard colours, as built.
  glm::vec4 iconColour{1.0f}, discColour{0.0f, 0.0f, 0.0f, 0.9f};

  // Puts every mark in the chosen colours now.
  void Apply();

protected:
  void OnEnable() override { Apply(); }
};

}  // namespace game
