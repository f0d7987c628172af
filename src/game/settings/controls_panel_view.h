// The Controls screen's texts kept in step with the key bindings: each time the screen shows, every race
// action's keys and pad control, and a line on the chosen control scheme; long key names shrink to their
// column. Reads the stored bindings and scheme; the screen's layout is its builder's.
#pragma once
#include <array>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "packages/touchcontrols/bindings.h"

namespace game {

class ControlsPanelView : public mud::Component {
public:
  std::string_view TypeName() const override { return "ControlsPanelView"; }
  std::array<mud::Ref<mud::ui::Text>, mud::touch::kActionCount> keys, pads;
  mud::Ref<mud::ui::Text> schemeText;
  static constexpr float kValueFontSize = 32.0f;
  static constexpr float kSmallestFontSize = 27.0f;  // 18 px at 1280x720

protected:
  void OnEnable() override;

private:
  // Long key names ("Keypad Enter / Right Bracket") shrink to their column instead of running past it.
  void Fit(mud::ui::Text& t) const;
};

}  // namespace game
