// Layout checks for a screen as the UI system lays it out: every word fits its rect at the size it is drawn,
// every control and word lies on the screen and inside its panel (the nearest object above it with an
// image: a card, a dialog, a button), and no two controls of one panel overlap. Used by the tests that lay
// out the game's screens at every window and UI size. Header-only; needs the UI system and gtest.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace mud::test {

struct LayoutFault {
  std::string what;
};

inline bool IsControl(const Object& o) {
  return o.GetComponent<ui::Button>() || o.GetComponent<ui::Toggle>() || o.GetComponent<ui::InputField>() ||
         (o.GetComponent<ui::Slider>() && o.GetComponent<ui::Slider>()->interactable);
}

// The panel an object sits in: the nearest object above it with an image, or null (the canvas).
inline const Object* PanelOf(const Object& o) {
  for (const Object* p = o.parent(); p; p = p->parent())
    if (p->GetComponent<ui::Image>() || p->GetComponent<ui::Canvas>()) return p;
  return nullptr;
}

// Checks everything shown under `root` (one screen or dialog, as a player sees it); `screen` is the window
// in pixels. Objects scrolled out of a scroll view are left to the scroll view; `hungOutside` names the
// controls placed beside their panel on purpose (they must still be on the screen). Returns the faults.
inline std::vector<std::string> LayoutFaults(const ui::UiSystem& ui, const Object& root, glm::vec2 screen,
                                             const std::vector<std::string>& hungOutside = {}) {
  std::vector<std::string> faults;
  const auto inside = [](const glm::vec4& r, const glm::vec4& in) {
    return r.x >= in.x - 1.0f && r.y >= in.y - 1.0f && r.x + r.z <= in.x + in.z + 1.0f && r.y + r.w <= in.y + in.w + 1.0f;
  };
  const auto overlap = [](const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.x + b.z - 1.0f && b.x < a.x + a.z - 1.0f && a.y < b.y + b.w - 1.0f && b.y < a.y + a.w - 1.0f;
  };
  const glm::vec4 window{0, 0, screen.x, screen.y};
  std::map<const Object*, std::vector<std::pair<const Object*, glm::vec4>>> controlsByPanel;
  std::vector<const Object*> stack{&root};
  while (!stack.empty()) {
    const Object* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    const auto rect = ui.ScreenRectOf(*o);
    if (!rect) continue;
    bool scrolled = false;  // a child of a scroll view: its own test brings it into view
    for (const Object* p = o->parent(); p && !scrolled; p = p->parent()) scrolled = p->GetComponent<ui::ScrollView>() != nullptr;
    if (scrolled) continue;
    for (const Object* c : o->children()) stack.push_back(c);
    const auto* t = o->GetComponent<ui::Text>();
    const bool words = t && !t->text.empty() && t->color.a > 0.01f;
    if (!words && !IsControl(*o)) continue;
    const std::string name = o->Path();
    if (!inside(*rect, window)) faults.push_back(name + " runs off the screen");
    if (const Object* panel = PanelOf(*o)) {
      bool hung = false;
      for (const Object* a = o; a && !hung; a = a->parent())
        for (const std::string& h : hungOutside) hung = hung || a->name() == h;
      if (const auto panelRect = ui.ScreenRectOf(*panel);
          !hung && panelRect && !panel->GetComponent<ui::Canvas>() && !inside(*rect, *panelRect))
        faults.push_back(name + " runs out of " + panel->Path());
      if (IsControl(*o)) controlsByPanel[panel].push_back({o, *rect});
    }
    if (words && !t->wordWrap) {
      const float width = ui.MeasureText(t->text, t->ShownFontSize(), t->bold).x * ui.PixelScaleOf(*o);
      if (width > rect->z + 1.5f) faults.push_back("\"" + t->text + "\" overflows " + name);
    }
  }
  for (const auto& [panel, controls] : controlsByPanel)
    for (size_t i = 0; i < controls.size(); ++i)
      for (size_t j = i + 1; j < controls.size(); ++j)
        if (overlap(controls[i].second, controls[j].second))
          faults.push_back(controls[i].first->Path() + " and " + controls[j].first->Path() + " overlap");
  return faults;
}

}  // namespace mud::test
