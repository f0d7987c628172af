// The game's scenes played headless through the real UI system, for tests that walk Home and its races as a
// player does: the race's services, input, touch controls and the UI on one engine, each frame stepped the
// way the app steps it (the driving controls see no input while a dialog holds the controls).
// A test target using it defines MUDLARK_ASSETS_DIR.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/render/font.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "packages/touchcontrols/touch_controls.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"

namespace mud::test {

struct GameScreens : RaceServices {
  static constexpr double kFrame = 1.0 / 60.0;

  // The game's scenes on the engine, from the assets; with the game's own faces words measure as drawn.
  void StartScreens(scenes::SceneContext context = {}, bool realFonts = true) {
    ProvideTo(engine);
    engine.SetService<input::InputState>(&input);
    engine.SetService<touch::TouchControls>(&touch);
    engine.SetService<ui::UiSystem>(&ui);
    if (realFonts) {
      fonts = FontSet::LoadDefault();
      ui.SetFonts(fonts.get());
    }
    context.assetsDir = MUDLARK_ASSETS_DIR;
    context.headless = true;
    scenes::RegisterScenes(engine, context);
  }

  void Frame() {
    ui.Update(engine, input, screen);
    touch.Update(ui.HoldsControls() ? input::InputState() : input, static_cast<float>(kFrame), screen);
    engine.Frame(kFrame);
    input.BeginFrame();
  }
  void RunFor(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) Frame();
  }
  bool RunUntil(const std::function<bool()>& done, double limitSeconds) {
    for (int i = 0; i < static_cast<int>(limitSeconds / kFrame) && !done(); ++i) Frame();
    return done();
  }
  bool Shown(const std::string& path) const {
    const Object* o = engine.Find(path);
    return o && o->activeInHierarchy();
  }
  // The button's own click, as a pointer on it makes, then a frame for what it opened.
  void Click(const std::string& path) {
    Object* o = engine.Find(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << path;
    o->GetComponent<ui::Button>()->Click();
    Frame();
  }

  glm::vec2 screen{1280, 720};
  input::InputState input;
  touch::TouchControls touch;
  std::unique_ptr<FontSet> fonts;
  ui::UiSystem ui;
  Engine engine;  // last: torn down first
};

}  // namespace mud::test
