// The race list's heading with the rivals' difficulty beside the mode ("RACE  ·  RIVALS: EASY"), read from the
// settings each time the list shows, so a change in Settings is seen on the way back. Display only.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class RivalsLine : public mud::Component {
public:
  std::string_view TypeName() const override { return "RivalsLine"; }

  mud::Ref<mud::ui::Text> text;
  std::string heading;  // the mode's own, before the rivals

  // "RACE  ·  RIVALS: NORMAL" for a difficulty value (an unknown one reads as the setting reads it).
  static std::string LineFor(const std::string& heading, int difficulty);

protected:
  void OnEnable() override;
};

}  // namespace game
