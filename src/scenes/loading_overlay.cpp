/*
 * Builds the overlay as one panel with everything else as its children, so switching the panel
 * switches the whole screen. The caller gets plain pointers to the panel, bar and percentage, and
 * the progress is driven from elsewhere through them.
 */
#include "scenes/loading_overlay.h"

#include "engine/ui/ui_builder.h"

namespace scenes {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

LoadingOverlay BuildLoadingOverlay(Object* canvas, bool shown) {
  const auto& theme = ui::DefaultTheme();
  Object* panel = ui::CreateImage(canvas, "loadingPanel", Placement::Fill(), {0.03f, 0.04f, 0.06f, 1.0f},
                                  ui::ImageShape::Rect, true);
  auto* back = panel->GetComponent<ui::Image>();
  back->gradient = true;
  back->gradientBottom = {0.10f, 0.07f, 0.05f, 1.0f};
  // Vertical offsets grow downward from the centre: title at -150, LOADING at -40, bar at 30,
  // percentage at 100.
  ui::CreateText(panel, "Title", "MUDLARK", theme.titleFontSize, Placement::Centered({1000, 130}, {0, -150}),
                 {.color = theme.accent, .bold = true});
  ui::CreateText(panel, "LoadingTitle", "LOADING", theme.bodyFontSize, Placement::Centered({800, 60}, {0, -40}),
                 {.color = theme.textMuted, .bold = true});
  Object* bar = ui::CreateLoadingBar(panel, "loadingBar", 100, Placement::Centered({900, 34}, {0, 30}));
  // Starts empty, so no figure shows until the first progress is written.
  Object* text = ui::CreateText(panel, "loadingPercentageText", "", theme.bodyFontSize, Placement::Centered({400, 60}, {0, 100}));
  ui::CreateText(panel, "Tip", "Tip: win the highest open level of a mode to open the next one.", theme.smallFontSize,
                 Placement::At(anchor::Bottom, {0, -90}, {1400, 50}), {.color = theme.textMuted});
  panel->SetActive(shown);
  return {panel, bar->GetComponent<ui::Slider>(), text->GetComponent<ui::Text>()};
}

}  // namespace scenes
