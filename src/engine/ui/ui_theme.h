// The look of Mudlark's menus and HUD in one plain struct: colours, font sizes, corner radii and the
// accent. Scene builders get it through the builder helpers (ui_builder.h); the UI system reads the
// focus and caret colours from it. Plain data; depends on GLM only.
#pragma once
#include <glm/glm.hpp>

namespace mud::ui {

struct Theme {
  // Dusk over a dirt track: deep slate panels, a hot orange accent, warm sand for secondary text.
  glm::vec4 accent{1.00f, 0.50f, 0.08f, 1};       // primary buttons, bars, focus
  glm::vec4 accentDark{0.86f, 0.27f, 0.03f, 1};   // bottom of the accent gradient
  glm::vec4 secondary{0.24f, 0.29f, 0.36f, 1};    // secondary buttons (top of gradient)
  glm::vec4 secondaryDark{0.14f, 0.17f, 0.22f, 1};
  glm::vec4 danger{0.90f, 0.22f, 0.20f, 1};
  glm::vec4 dangerDark{0.62f, 0.10f, 0.10f, 1};
  glm::vec4 success{0.36f, 0.78f, 0.30f, 1};
  glm::vec4 successDark{0.18f, 0.52f, 0.16f, 1};
  glm::vec4 panel{0.07f, 0.09f, 0.12f, 0.90f};       // dialog and card backgrounds
  glm::vec4 panelBorder{1, 1, 1, 0.10f};
  glm::vec4 backdrop{0.02f, 0.03f, 0.05f, 0.62f};   // dims the screen behind a modal dialog
  glm::vec4 text{1, 1, 1, 1};
  glm::vec4 textMuted{0.80f, 0.76f, 0.68f, 1};      // warm sand
  glm::vec4 textOnAccent{1, 1, 1, 1};
  glm::vec4 trackBackground{0.03f, 0.04f, 0.06f, 0.75f};  // slider and bar background
  glm::vec4 nitro{0.20f, 0.78f, 1.00f, 1};
  glm::vec4 fieldBackground{0.02f, 0.03f, 0.05f, 0.80f};
  glm::vec4 focusRing{1.00f, 0.78f, 0.30f, 1};

  float titleFontSize = 96;  // reference pixels (1920x1080 canvas)
  float headingFontSize = 60;
  float bodyFontSize = 38;
  float buttonFontSize = 42;
  float smallFontSize = 28;
  float hudFontSize = 48;

  float cornerRadius = 16;
  float buttonCornerRadius = 14;
  float panelShadow = 28;
  float buttonShadow = 10;
  float textOutline = 0;
  glm::vec2 buttonRectSize{400, 100};  // default button size, reference pixels
};

// The game's theme (a copy of the defaults; builders take a theme by reference so a screen can vary it).
const Theme& DefaultTheme();

}  // namespace mud::ui
