#include "scenes/controls_panel.h"

#include <array>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/settings/key_bindings.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "packages/touchcontrols/bindings.h"

namespace scenes {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;

namespace {

Placement TopLeft(float x, float y, float w, float h) { return Placement::At(anchor::TopLeft, {x, y}, {w, h}, {0, 0}); }

// Keeps the texts in step with the bindings each time the screen is shown.
class ControlsPanelView : public mud::Component {
public:
  std::string_view TypeName() const override { return "ControlsPanelView"; }
  std::array<mud::Ref<mud::ui::Text>, mud::touch::kActionCount> keys, pads;
  mud::Ref<mud::ui::Text> schemeText;
  static constexpr float kValueFontSize = 32.0f;
  static constexpr float kSmallestFontSize = 27.0f;  // 18 px at 1280x720

protected:
  // Long key names ("Keypad Enter / Right Bracket") shrink to their column instead of running past it.
  void Fit(mud::ui::Text& t) const {
    const auto* ui = mud::ui::UiSystem::Of(engine());
    const auto* rect = t.object().GetComponent<mud::ui::RectTransform>();
    t.fontSize = kValueFontSize;
    if (!ui || !rect) return;
    while (t.fontSize > kSmallestFontSize && ui->MeasureText(t.text, t.fontSize, t.bold).x > rect->sizeDelta.x)
      t.fontSize -= 1.0f;
  }

  void OnEnable() override {
    const mud::touch::Bindings b = game::LoadBindings(engine());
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
      const bool wheel = game::Prefs::GetString(engine(), game::keys::kControls) == game::keys::kControlsSteering;
      t->text = wheel ? "Steering wheel scheme: steering eases to full lock and centres itself when you let go."
                      : "Touch buttons scheme: direct steering that sweeps to full lock at once.";
    }
  }
};

}  // namespace

Object* BuildControlsPanel(Object* parent, const ControlsPanelOptions& options) {
  const auto& theme = mud::ui::DefaultTheme();
  // Opaque: the menu behind must not show through the rows.
  glm::vec4 cardColor = theme.panel;
  cardColor.a = 0.98f;
  Object* card = mud::ui::CreatePanel(parent, "controlsCard", Placement::Centered({kControlsCardWidth, kControlsCardHeight}), cardColor);
  auto* view = card->AddComponent<ControlsPanelView>();
  mud::ui::CreateText(card, "ControlsTitle", "CONTROLS", theme.headingFontSize, TopLeft(60, 30, 800, 80),
                      {.align = mud::ui::TextAlign::Left, .color = theme.accent, .bold = true});
  if (options.onClose)
    mud::ui::CreateIconButton(card, "ControlsCloseButton", "close", Placement::At(anchor::TopRight, {-40, 30}, {90, 90}))
        ->GetComponent<mud::ui::Button>()
        ->Bind(options.closeHandlerName, options.onClose);

  constexpr float kActionX = 60, kKeysX = 430, kKeysWidth = 560, kPadX = 1010, kPadWidth = 530, kTop = 140, kRow = 52;
  const mud::ui::TextOptions heading{.align = mud::ui::TextAlign::Left, .color = theme.textMuted, .bold = true};
  mud::ui::CreateText(card, "ActionHeading", "ACTION", theme.smallFontSize, TopLeft(kActionX, kTop, 400, 40), heading);
  mud::ui::CreateText(card, "KeyboardHeading", "KEYBOARD", theme.smallFontSize, TopLeft(kKeysX, kTop, kKeysWidth, 40), heading);
  mud::ui::CreateText(card, "PadHeading", "GAMEPAD", theme.smallFontSize, TopLeft(kPadX, kTop, kPadWidth, 40), heading);
  const mud::ui::TextOptions left{.align = mud::ui::TextAlign::Left};
  const mud::ui::TextOptions value{.align = mud::ui::TextAlign::Left, .color = theme.accent, .bold = true};
  for (const mud::touch::ActionInfo& info : mud::touch::Actions()) {
    const int i = static_cast<int>(info.action);
    const float y = kTop + 50 + i * kRow;
    // Alternate rows carry a faint band, so a long row is easy to follow across.
    if (i % 2 == 0)
      mud::ui::CreateImage(card, std::string(info.id) + "Band", TopLeft(40, y - 4, kControlsCardWidth - 80, kRow),
                           glm::vec4(1, 1, 1, 0.04f), mud::ui::ImageShape::Rounded);
    mud::ui::CreateText(card, std::string(info.id) + "Label", std::string(info.label), 32, TopLeft(kActionX, y, 370, 44), left);
    view->keys[i] = mud::ui::CreateText(card, std::string(info.id) + "Keys", "", 32, TopLeft(kKeysX, y, kKeysWidth, 44), value)
                        ->GetComponent<mud::ui::Text>();
    view->pads[i] = mud::ui::CreateText(card, std::string(info.id) + "Pad", "", 32, TopLeft(kPadX, y, kPadWidth, 44), value)
                        ->GetComponent<mud::ui::Text>();
  }
  const float notesY = kTop + 50 + mud::touch::kActionCount * kRow + 20;
  const mud::ui::TextOptions note{.align = mud::ui::TextAlign::Left, .color = theme.textMuted, .wordWrap = true};
  view->schemeText =
      mud::ui::CreateText(card, "controlsSchemeText", "", theme.smallFontSize, TopLeft(kActionX, notesY, kControlsCardWidth - 120, 40), note)
          ->GetComponent<mud::ui::Text>();
  mud::ui::CreateText(card, "controlsMenuText",
                      "Menus: arrows or D-pad move, Enter or A chooses, Esc or B goes back. F11: fullscreen. "
                      "Change any binding under Settings, Controls.",
                      theme.smallFontSize, TopLeft(kActionX, notesY + 46, kControlsCardWidth - 120, 80), note);
  return card;
}

}  // namespace scenes
