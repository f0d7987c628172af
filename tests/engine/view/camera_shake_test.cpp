// The rumble's stand-in shakes the main camera's view and settles back to none; with reduce motion on it
// never starts, and one under way stops the frame the setting is turned on.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/engine.h"
#include "engine/view/camera.h"
#include "engine/view/camera_shake.h"

namespace mud::view {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct ShakeCase {
  const char* name;
  bool reduceMotion;        // when the shake is asked for
  bool reduceMotionLater;   // turned on a few frames into it
  bool shakesAtFirst;
};

class Shake : public testing::TestWithParam<ShakeCase> {};

TEST_P(Shake, MovesTheViewOnlyWhileMotionIsWelcome) {
  const ShakeCase& c = GetParam();
  Engine engine;
  engine.AddScene("S", [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("cam")->AddComponent<Camera>();
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  Camera& cam = *engine.Find("cam")->GetComponent<Camera>();
  CameraSettings settings;
  settings.reduceMotion = c.reduceMotion;
  CameraShake shake(&settings);
  shake.Start(0.7f, 0.5f);
  float moved = 0.0f;
  for (int i = 0; i < 5; ++i) {
    engine.Frame(kDt);
    shake.Apply(engine, kDt);
    moved = std::max(moved, glm::length(cam.shakeOffset));
  }
  EXPECT_EQ(moved > 0.01f, c.shakesAtFirst) << moved;
  settings.reduceMotion = c.reduceMotion || c.reduceMotionLater;
  engine.Frame(kDt);
  shake.Apply(engine, kDt);
  if (settings.reduceMotion) {
    EXPECT_EQ(cam.shakeOffset, glm::vec3(0.0f)) << "put back at once";
    EXPECT_FALSE(shake.Shaking());
  }
  for (int i = 0; i < 60; ++i) shake.Apply(engine, kDt);
  EXPECT_EQ(cam.shakeOffset, glm::vec3(0.0f)) << "settled once its time is over";
}

INSTANTIATE_TEST_SUITE_P(Settings, Shake,
                         testing::Values(ShakeCase{"AllTheMotion", false, false, true},
                                         ShakeCase{"ReduceMotion", true, false, false},
                                         ShakeCase{"ReduceMotionTurnedOnMidShake", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mud::view
