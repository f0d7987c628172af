// A real engine with one scene built by the test, an injected input state and a UI system, plus
// helpers that click, type and press keys the way a player's frame would deliver them.
#pragma once
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace mud::ui::test {

inline constexpr double kFrame = 1.0 / 60.0;

class UiFixture : public ::testing::Test {
protected:
  Engine engine;
  input::InputState input;
  UiSystem ui;
  glm::vec2 screen{1920, 1080};

  // Builds the test's scene (the builder runs inside a real scene load) and lays it out once.
  void Build(std::function<void(Scene&)> build) {
    engine.AddScene("UiTest", [build](Engine&, Scene& s) -> BuildSteps {
      build(s);
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("UiTest"));
    Tick();
  }

  // One player frame: fresh edges, the test's events, UI routing, then the engine's frame.
  void Tick(const std::function<void(input::InputState&)>& events = {}) {
    input.BeginFrame();
    if (events) events(input);
    ui.Update(engine, input, screen);
    engine.Frame(kFrame);
  }

  Object* Obj(const std::string& path) {
    Object* o = engine.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }

  glm::vec2 CenterOf(const std::string& path) {
    auto c = ui.ScreenCenterOf(*Obj(path));
    EXPECT_TRUE(c.has_value()) << path << " is not laid out";
    return c.value_or(glm::vec2(-1000));
  }

  void PointerDown(glm::vec2 p) {
    Tick([p](input::InputState& in) {
      in.InjectMouseMove(p);
      in.InjectMouseButton(input::MouseButton::Left, true);
    });
  }
  void PointerUp(glm::vec2 p) {
    Tick([p](input::InputState& in) {
      in.InjectMouseMove(p);
      in.InjectMouseButton(input::MouseButton::Left, false);
    });
  }
  void ClickAt(glm::vec2 p) {
    PointerDown(p);
    PointerUp(p);
  }
  void Press(const std::string& key) {
    Tick([&key](input::InputState& in) { in.InjectKey(key, true); });
    Tick([&key](input::InputState& in) { in.InjectKey(key, false); });
  }
  void Type(const std::string& text) {
    Tick([&text](input::InputState& in) { in.InjectText(text); });
  }

  // Counts clicks on a button from now on.
  std::shared_ptr<int> CountClicks(const std::string& path) {
    auto count = std::make_shared<int>(0);
    Obj(path)->GetComponent<Button>()->Bind("Test.Count", [count] { ++*count; });
    return count;
  }
};

}  // namespace mud::ui::test
