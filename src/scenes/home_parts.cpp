#include "scenes/home_parts.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/ui/ui_system.h"
#include "game/menus/car_selection_script.h"
#include "game/menus/level_selection.h"
#include "game/menus/main_menu_script.h"
#include "game/menus/mode_selection_script.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace scenes::home {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

// ---------------------------------------------------------------- common widgets

Object* CreateScreen(Object* canvas, const std::string& name) {
  Object* screen = ui::CreateRect(canvas, name, Placement::Fill());
  // A large UI size grows the screen's parts only as far as its layout keeps them apart: past that the
  // whole screen is drawn smaller as one.
  auto* frame = screen->AddComponent<ui::FitInParent>();
  frame->mode = ui::FitInParent::Mode::Frame;
  frame->minSizePx = kScreenLeastRoom;
  return screen;
}

// The back button is created unbound; the caller finds it under backButtonName and binds it.
Object* CreateScreenHeader(Object* screen, const std::string& title, const std::string& backButtonName) {
  const auto& theme = ui::DefaultTheme();
  Object* header = ui::CreateRect(screen, "Header", Placement::Span({0, 0}, {1, 0}, {0, 150}, {0, 0}, {0.5f, 0}));
  // A dark band behind the title keeps it readable over the bright sky.
  auto* band = ui::CreateImage(header, "Band", Placement::Fill(), {0.02f, 0.03f, 0.05f, 0.55f})->GetComponent<ui::Image>();
  band->gradient = true;
  band->gradientBottom = {0.02f, 0.03f, 0.05f, 0.0f};
  ui::CreateIconButton(header, backButtonName, "back", Placement::At(anchor::Left, {60, 0}, {100, 100}, {0, 0.5f}));
  ui::CreateText(header, "Title", title, theme.headingFontSize, Placement::At(anchor::Left, {190, 0}, {1000, 100}, {0, 0.5f}),
                 {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  return header;
}

// Returns the Text component and not the pill, so the caller can write the amount directly.
ui::Text* CreateCoinPill(Object* parent, const std::string& name, const std::string& textName, glm::vec2 position) {
  const auto& theme = ui::DefaultTheme();
  Object* pill = ui::CreatePanel(parent, name, Placement::At(anchor::TopRight, position, {360, 96}));
  // Half the height of 96, which makes the ends full half circles.
  pill->GetComponent<ui::Image>()->cornerRadius = 48;
  ui::CreateIcon(pill, "Coin", "coin", Placement::At(anchor::Left, {20, 0}, {72, 72}, {0, 0.5f}));
  // In the 360 wide pill the text is 360 - 130 = 230 wide and ends 30 from the right, so it starts
  // at 100, just past the coin, which ends at 92.
  Object* text = ui::CreateText(pill, textName, "0", theme.headingFontSize * 0.8f,
                                Placement::Span({0, 0}, {1, 1}, {-130, 0}, {-30, 0}, {1, 0.5f}),
                                {.align = ui::TextAlign::Right, .color = {1.0f, 0.86f, 0.35f, 1}, .bold = true});
  text->GetComponent<ui::RectTransform>()->anchoredPosition = {-30, 0};
  return text->GetComponent<ui::Text>();
}

Object* CreateNotice(Object* parent, const std::string& name, const std::string& title, const std::string& body,
                     glm::vec2 size) {
  const auto& theme = ui::DefaultTheme();
  Object* notice = ui::CreateModal(parent, name, size, title);
  Object* panel = notice->Find("Panel");
  // Nearly opaque: the busy screens under a notice must not show through its text.
  ui::Image* card = ui::ImageOn(panel);
  // Both ends of the card's gradient get the same alpha; setting one alone would leave the other
  // end as it was.
  card->gradientBottom.a = card->color.a = 0.98f;
  // The size is relative to the panel: a 960 by 480 notice leaves 840 by 140 for the body, clear
  // of the title and the buttons.
  ui::CreateText(panel, "Body", body, theme.bodyFontSize,
                 Placement::Span({0, 0}, {1, 1}, {-120, -340}, {0, -10}),
                 {.color = theme.textMuted, .wordWrap = true});
  notice->SetActive(false);
  return notice;
}

Object* CreateNoticeButton(Object* notice, const std::string& name, const std::string& label, int slot, int slots,
                           ui::ButtonStyle style) {
  Object* panel = notice->Find("Panel");
  // Wide enough, with the label's type a little under the buttons' own, that the longest answer ("WATCH
  // VIDEO") keeps a margin inside its button.
  const float width = slots > 1 ? 380.0f : 400.0f, gap = 40.0f;
  const float x = (slot - (slots - 1) * 0.5f) * (width + gap);
  Object* button = ui::CreateButton(panel, name, label, Placement::At(anchor::Bottom, {x, -60}, {width, 110}, {0.5f, 1}), style);
  ui::LabelOf(button)->fontSize = 38.0f;
  return button;
}

}  // namespace scenes::home
