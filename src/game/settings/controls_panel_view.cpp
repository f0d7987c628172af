/*
 * Fills the Controls screen's texts each time the component is enabled, so a binding changed in
 * the meantime shows on the next visit. OnEnable loads the stored bindings, joins each action's
 * keys into one text and its pad controls into another, passes both to Fit, then picks the
 * sentence for the control scheme.
 */
#include "game/settings/controls_panel_view.h"

#include <string>

#include "engine/ui/ui_system.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/settings/key_bindings.h"

namespace game {

void ControlsPanelView::Fit(mud::ui::Text& t) const {
  const auto* ui = mud::ui::UiSystem::Of(engine());
  const auto* rect = t.object().GetComponent<mud::ui::RectTransform>();
  // Starts from full size on each call, so a column that shrank for a long name grows back for a
  // short one.
  t.fontSize = kValueFontSize;
  if (!ui || !rect) return;
  // Stops at 27 even if the text is still too wide, so it takes at most five steps down from 32.
  while (t.fontSize > kSmallestFontSize && ui->MeasureText(t.text, t.fontSize, t.bold).x > rect->sizeDelta.x)
    t.fontSize -= 1.0f;
}

void ControlsPanelView::OnEnable() {
  const mud::touch::Bindings b = LoadBindings(engine());
  for (const mud::touch::ActionInfo& info : mud::touch::Actions()) {
    const int i = static_cast<int>(info.action);
    const mud::touch::ActionBinding& slot = b[info.action];
    std::string keyText;
    for (const std::string& k : slot.keys) {
      if (k.empty()) continue;
      if (!keyText.empty()) keyText += " / ";
      keyText += k;
    }
    std::string padText(mud::touch::PadControlName(slot.pad));
    // The left stick always steers, whatever the buttons say.
    if (info.action == mud::touch::Action::SteerLeft || info.action == mud::touch::Action::SteerRight)
      padText += std::string(padText.empty() ? "" : " / ") + "left stick";
    if (auto* t = keys[i].Get()) {
      t->text = keyText.empty() ? "-" : keyText;
      Fit(*t);
    }
    if (auto* t = pads[i].Get()) {
      t->text = padText.empty() ? "-" : padText;
      Fit(*t);
    }
  }
  if (auto* t = schemeText.Get()) {
    const bool wheel = Prefs::GetString(engine(), keys::kControls) == keys::kControlsSteering;
    t->text = wheel ? "Steering wheel scheme: steering eases to full lock and centres itself when you let go."
                    : "Touch buttons scheme: direct steering that sweeps to full lock at once.";
  }
}

}  // namespace game
