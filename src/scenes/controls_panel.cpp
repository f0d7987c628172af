/*
 * Builds the controls card as a fixed table: a title, column headings, one row per action and two
 * notes below. The labels are written here, but the key, gamepad and scheme texts start empty and
 * are handed to the ControlsPanelView on the same card. Each action's numeric value picks both its
 * row and its slot in the view's arrays, so the order of the action list has no effect on the
 * layout.
 */
#include "scenes/controls_panel.h"

#include <array>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/settings/controls_panel_view.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "packages/touchcontrols/bindings.h"

namespace scenes {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;

namespace {

// Every position on the card that goes through here is measured from its top-left corner, with y
// growing downwards.
Placement TopLeft(float x, float y, float w, float h) { return Placement::At(anchor::TopLeft, {x, y}, {w, h}, {0, 0}); }

}  // namespace

Object* BuildControlsPanel(Object* parent, const ControlsPanelOptions& options) {
  const auto& theme = mud::ui::DefaultTheme();
  // Opaque: the menu behind must not show through the rows.
  glm::vec4 cardColor = theme.panel;
  cardColor.a = 0.98f;
  Object* card = mud::ui::CreatePanel(parent, "controlsCard", Placement::Centered({kControlsCardWidth, kControlsCardHeight}), cardColor);
  auto* view = card->AddComponent<game::ControlsPanelView>();
  mud::ui::CreateText(card, "ControlsTitle", "CONTROLS", theme.headingFontSize, TopLeft(60, 30, 800, 80),
                      {.align = mud::ui::TextAlign::Left, .color = theme.accent, .bold = true});
  // The close button exists only when there is a handler to call; without one the card has no way
  // out of its own.
  if (options.onClose)
    mud::ui::CreateIconButton(card, "ControlsCloseButton", "close", Placement::At(anchor::TopRight, {-40, 30}, {90, 90}))
        ->GetComponent<mud::ui::Button>()
        ->Bind(options.closeHandlerName, options.onClose);

  // Headings and rows share these columns, so moving one here moves both. The 370 wide labels end
  // exactly where the keys start (60 + 370 = 430), and the keys end at 990, 20 short of the
  // gamepad column.
  constexpr float kActionX = 60, kKeysX = 430, kKeysWidth = 560, kPadX = 1010, kPadWidth = 530, kTop = 140, kRow = 52;
  const mud::ui::TextOptions heading{.align = mud::ui::TextAlign::Left, .color = theme.textMuted, .bold = true};
  mud::ui::CreateText(card, "ActionHeading", "ACTION", theme.smallFontSize, TopLeft(kActionX, kTop, 400, 40), heading);
  mud::ui::CreateText(card, "KeyboardHeading", "KEYBOARD", theme.smallFontSize, TopLeft(kKeysX, kTop, kKeysWidth, 40), heading);
  mud::ui::CreateText(card, "PadHeading", "GAMEPAD", theme.smallFontSize, TopLeft(kPadX, kTop, kPadWidth, 40), heading);
  const mud::ui::TextOptions left{.align = mud::ui::TextAlign::Left};
  const mud::ui::TextOptions value{.align = mud::ui::TextAlign::Left, .color = theme.accent, .bold = true};
  for (const mud::touch::ActionInfo& info : mud::touch::Actions()) {
    const int i = static_cast<int>(info.action);
    // Rows start 50 below the headings: action 0 sits at 190, action 1 at 242, action 3 at 346.
    // The band starts 4 higher and is a full row tall, which leaves 4 above and below the 44 tall
    // texts.
    const float y = kTop + 50 + i * kRow;
    // Alternate rows carry a faint band, so a long row is easy to follow across.
    if (i % 2 == 0)
      mud::ui::CreateImage(card, std::string(info.id) + "Band", TopLeft(40, y - 4, kControlsCardWidth - 80, kRow),
                           glm::vec4(1, 1, 1, 0.04f), mud::ui::ImageShape::Rounded);
    mud::ui::CreateText(card, std::string(info.id) + "Label", std::string(info.label), 32, TopLeft(kActionX, y, 370, 44), left);
    // The slot is the action's value, so the view's arrays must have room for the highest one.
    view->keys[i] = mud::ui::CreateText(card, std::string(info.id) + "Keys", "", 32, TopLeft(kKeysX, y, kKeysWidth, 44), value)
                        ->GetComponent<mud::ui::Text>();
    view->pads[i] = mud::ui::CreateText(card, std::string(info.id) + "Pad", "", 32, TopLeft(kPadX, y, kPadWidth, 44), value)
                        ->GetComponent<mud::ui::Text>();
  }
  // Clears the rows by count, not by the last one drawn: ten actions would put the notes at 730.
  // An action valued at kActionCount or more would land on top of them. The second note starts 46
  // lower, just past the 40 tall scheme text.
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
