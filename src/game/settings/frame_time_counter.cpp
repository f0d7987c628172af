/*
 * Averages real frame time over a short window and shows it as text on a canvas in the surviving
 * scene. ShowFrameTimeCounter builds the canvas when none is found and hands its text to the
 * component, whose Update rewrites it once per window. Unscaled time keeps the readout about real
 * frames when game time is slowed.
 */
#include "game/settings/frame_time_counter.h"

#include <cstdio>

#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"

namespace game {

void FrameTimeCounter::Update() {
  seconds_ += engine().time().unscaledDeltaTime();
  ++frames_;
  if (seconds_ < kWindowSeconds) return;
  // frames_ is at least 1 here because it was just counted. 20 frames in 0.25 s give 12.5 ms and
  // 80 fps.
  const double ms = 1000.0 * seconds_ / frames_;
  char line[48];
  std::snprintf(line, sizeof line, "%.1f ms  %.0f fps", ms, ms > 0 ? 1000.0 / ms : 0.0);
  if (auto* t = text.Get()) t->text = line;
  seconds_ = 0;
  frames_ = 0;
}

mud::Object* FindFrameTimeCounter(const mud::Engine& engine) {
  for (FrameTimeCounter* c : engine.ComponentsOfType<FrameTimeCounter>()) return &c->object();
  return nullptr;
}

void ShowFrameTimeCounter(mud::Engine& engine, bool shown) {
  mud::Object* root = FindFrameTimeCounter(engine);
  // Hiding a counter that does not exist must not build one.
  if (!root && !shown) return;
  if (!root) {
    mud::Scene& scene = engine.survivingScene();
    // Above every panel, scene fades included: the readout is about the frame, whatever it shows.
    root = mud::ui::CreateCanvas(scene, std::string(FrameTimeCounter::kObjectName), 1000);
    mud::ui::TextOptions options;
    options.align = mud::ui::TextAlign::Left;
    options.color = {1.0f, 0.95f, 0.6f, 0.9f};
    options.outlineWidth = 2.0f;
    mud::Object* label = mud::ui::CreateText(root, "frameTimeText", "", 26.0f,
                                             mud::ui::Placement::At(mud::ui::anchor::BottomLeft, {18, -14}, {360, 36},
                                                                    {0.0f, 1.0f}),
                                             options);
    auto* counter = root->AddComponent<FrameTimeCounter>();
    counter->text = label->GetComponent<mud::ui::Text>();
  }
  root->SetActive(shown);
}

}  // namespace game
