// The menu cameras in a running engine with the input state and the touch controls as services, fed the way
// the app feeds them each frame: the turntable's idle turn and drag turn (mouse and finger), its level
// stance away from the origin and its unwrapped yaw; the orbit camera's drag rates, pitch limits, start
// angles and time scale, its missing target, its static instance and ClampAngle's turn corrections.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "game/vehicles/camera_move.h"
#include "game/vehicles/mouse_orbit_script.h"
#include "packages/touchcontrols/touch_controls.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr glm::vec2 kScreen{1280.0f, 720.0f};

float YawDegrees(const glm::quat& q) {
  const glm::vec3 f = q * glm::vec3(0.0f, 0.0f, -1.0f);
  return glm::degrees(std::atan2(-f.x, -f.z));
}

class MenuCameras : public ::testing::Test {
protected:
  void SetUp() override {
    engine.SetService(&input);
    engine.SetService(&touch);
  }
  // Builds "Home" with whatever the case puts in it and makes it live.
  void Load(std::function<void(mud::Scene&)> build) {
    engine.AddScene("Home", [build](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      build(s);
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
  }
  // One frame as the app runs it: input events, touch controls, then the engine.
  void Frame(std::function<void()> events = nullptr) {
    input.BeginFrame();
    if (events) events();
    touch.Update(input, kFrame, kScreen);
    engine.Frame(kFrame);
  }

  mud::Engine engine;
  mud::input::InputState input;
  mud::touch::TouchControls touch;
};

// ---------------------------------------------------------------------------------------------- CameraMove

TEST_F(MenuCameras, TurntableTurnsByItselfAtSpeedTimesIdleSpeedAndStaysLevelAwayFromTheOrigin) {
  CameraMove* turntable = nullptr;
  Load([&](mud::Scene& s) {
    mud::Object* o = s.CreateObject("Turntable");
    o->transform().localPosition = {30.0f, 2.0f, -40.0f};  // far from the origin: still no tilt
    turntable = o->AddComponent<CameraMove>();
    turntable->speedH = 10.0f;
    turntable->idelSpeed = 2.0f;
    turntable->move = 5.0f;
  });
  Frame();
  const float before = turntable->move;
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR(turntable->move - before, 20.0f, 0.01f);  // one second at 10 × 2 degrees per second
  const glm::quat q = turntable->object().transform().WorldRotation();
  EXPECT_NEAR(YawDegrees(q), turntable->move, 0.01f);
  const glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(up.y, 1.0f, 1e-5f) << "pitch and roll stay 0";
}

// The same drag by mouse and by finger.
class TurntableDrag : public MenuCameras, public ::testing::WithParamInterface<bool> {
protected:
  bool finger() const { return GetParam(); }
  void Press(glm::vec2 at) {
    if (finger()) {
      input.InjectTouch(7, mud::input::TouchPhase::Down, at);
    } else {
      input.InjectMouseMove(at, glm::vec2(0.0f));
      input.InjectMouseButton(mud::input::MouseButton::Left, true);
    }
  }
  void MoveTo(glm::vec2 at, glm::vec2 delta) {
    if (finger()) input.InjectTouch(7, mud::input::TouchPhase::Move, at);
    else input.InjectMouseMove(at, delta);
  }
  void Release(glm::vec2 at) {
    if (finger()) input.InjectTouch(7, mud::input::TouchPhase::Up, at);
    else input.InjectMouseButton(mud::input::MouseButton::Left, false);
  }
};

TEST_P(TurntableDrag, WhileDraggingTheTurntableTurnsOnlyByTheDrag) {
  CameraMove* turntable = nullptr;
  Load([&](mud::Scene& s) {
    turntable = s.CreateObject("Turntable")->AddComponent<CameraMove>();
    turntable->speedH = 10.0f;
    turntable->idelSpeed = 2.0f;
  });
  glm::vec2 at{600.0f, 300.0f};
  Frame([&] { Press(at); });
  Frame();
  // Held still: no turn at all, idle or otherwise.
  const float held = turntable->move;
  Frame();
  EXPECT_FLOAT_EQ(turntable->move, held);
  // 3 pixels to the right per frame for 10 frames: 30 units of "Mouse X" at 10 degrees each.
  for (int i = 0; i < 10; ++i)
    Frame([&] {
      at.x += 3.0f;
      MoveTo(at, glm::vec2(3.0f, 0.0f));
    });
  EXPECT_NEAR(turntable->move - held, 300.0f, 0.01f);
  // Let go: idle turning resumes.
  Frame([&] { Release(at); });
  const float released = turntable->move;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_NEAR(turntable->move - released, 10.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Pointer, TurntableDrag, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Finger" : "Mouse"; });

TEST_F(MenuCameras, TurntableYawIsNeverWrappedAndNoTouchControlsMeansIdleTurning) {
  engine.SetService<mud::touch::TouchControls>(nullptr);
  CameraMove* turntable = nullptr;
  Load([&](mud::Scene& s) {
    turntable = s.CreateObject("Turntable")->AddComponent<CameraMove>();
    turntable->speedH = 30.0f;
    turntable->idelSpeed = 1.0f;
    turntable->move = 350.0f;
  });
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_NEAR(turntable->move, 350.0f + 60.0f, 0.6f);  // two seconds at 30 degrees per second, not wrapped
  EXPECT_NEAR(YawDegrees(turntable->object().transform().WorldRotation()), std::remainder(turntable->move, 360.0f), 0.01f);
}

// ---------------------------------------------------------------------------------------------- MouseOrbitScript

class OrbitCamera : public MenuCameras {
protected:
  void LoadOrbit(bool withTarget = true) {
    Load([&](mud::Scene& s) {
      mud::Object* car = s.CreateObject("Car");
      car->transform().localPosition = {4.0f, 0.5f, -6.0f};
      mud::Object* cam = s.CreateObject("Main Camera");
      // Facing yaw 30 and looking down 15 degrees.
      cam->transform().localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) *
                                       glm::angleAxis(glm::radians(-15.0f), glm::vec3(1, 0, 0));
      cam->transform().localPosition = {1.0f, 2.0f, 3.0f};
      orbit = cam->AddComponent<MouseOrbitScript>();
      if (withTarget) orbit->target = car;
      orbit->offset = {0.0f, 1.0f, 0.0f};
      target = car;
    });
  }
  void Drag(glm::vec2 mouseAxes) {
    Frame([&] { input.InjectMouseMove(glm::vec2(640.0f, 360.0f), glm::vec2(mouseAxes.x, -mouseAxes.y)); });
  }
  MouseOrbitScript* orbit = nullptr;
  mud::Object* target = nullptr;
};

TEST_F(OrbitCamera, StartsFromTheCamerasOwnAnglesSetsTimeScaleOneAndLooksAtTheTarget) {
  engine.time().SetTimeScale(0.3f);  // a failed race's slow motion, left behind
  LoadOrbit();
  Frame();
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.0f);
  EXPECT_NEAR(orbit->x, 30.0f, 1e-3f);
  EXPECT_NEAR(orbit->y, 15.0f, 1e-3f);
  EXPECT_EQ(orbit->distance, 10.0f);
  EXPECT_EQ(orbit->xSpeed, 250.0f);
  EXPECT_EQ(orbit->ySpeed, 120.0f);
  EXPECT_EQ(orbit->yMinLimit, -20.0f);
  EXPECT_EQ(orbit->yMaxLimit, 80.0f);
  const mud::Transform& cam = orbit->object().transform();
  // Same orientation as it started with, at the orbit distance from target + offset, looking at it.
  const glm::quat start = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(-15.0f), glm::vec3(1, 0, 0));
  EXPECT_NEAR(std::fabs(glm::dot(cam.WorldRotation(), start)), 1.0f, 1e-5f);
  const glm::vec3 aim = target->transform().WorldPosition() + orbit->offset;
  EXPECT_NEAR(glm::length(cam.WorldPosition() - aim), 10.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(cam.Forward(), glm::normalize(aim - cam.WorldPosition())), 1.0f, 1e-5f);
  EXPECT_GT(cam.WorldPosition().y, aim.y) << "looking down means standing above";
  EXPECT_EQ(orbit->position, cam.WorldPosition());
}

TEST_F(OrbitCamera, DragsTurnAtTheDesignedRatesAndThePitchStaysWithinItsLimits) {
  LoadOrbit();
  Frame();
  Drag({10.0f, 0.0f});
  EXPECT_NEAR(orbit->x, 30.0f + 50.0f, 1e-3f);
  EXPECT_NEAR(orbit->y, 15.0f, 1e-3f);
  Drag({0.0f, 10.0f});  // up
  EXPECT_NEAR(orbit->y, 15.0f - 24.0f, 1e-3f);
  for (int i = 0; i < 20; ++i) {
    Drag({0.0f, 10.0f});
    ASSERT_GE(orbit->y, -20.0f);
  }
  EXPECT_FLOAT_EQ(orbit->y, -20.0f);
  for (int i = 0; i < 20; ++i) {
    Drag({3.0f, -10.0f});
    ASSERT_LE(orbit->y, 80.0f);
  }
  EXPECT_FLOAT_EQ(orbit->y, 80.0f);
  // Only the pitch is limited: the yaw keeps counting.
  EXPECT_GT(orbit->x, 360.0f);
  const mud::Transform& cam = orbit->object().transform();
  const glm::vec3 aim = target->transform().WorldPosition() + orbit->offset;
  EXPECT_NEAR(glm::length(cam.WorldPosition() - aim), 10.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(cam.Forward(), glm::normalize(aim - cam.WorldPosition())), 1.0f, 1e-5f);
  // The target moves: the camera follows it the same frame.
  target->transform().localPosition += glm::vec3(5.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_NEAR(glm::length(cam.WorldPosition() - (target->transform().WorldPosition() + orbit->offset)), 10.0f, 1e-4f);
}

TEST_F(OrbitCamera, WithoutATargetTheCameraStaysWhereItIs) {
  LoadOrbit(false);
  Frame();
  Drag({10.0f, 10.0f});
  const mud::Transform& cam = orbit->object().transform();
  EXPECT_EQ(cam.WorldPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_NEAR(YawDegrees(cam.WorldRotation()), 30.0f, 1e-3f);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.0f);
}

TEST(ClampAngleTest, OneTurnIsTakenOffEitherEndThenTheAngleIsClamped) {
  struct Case {
    float angle, min, max, expected;
  };
  const Case cases[] = {
      {-365.0f, -20.0f, 80.0f, -5.0f},   // brought to -5, inside the limits
      {400.0f, -20.0f, 80.0f, 40.0f},    // brought to 40
      {-725.0f, -20.0f, 80.0f, -20.0f},  // only one turn: -365, then clamped
      {90.0f, -20.0f, 80.0f, 80.0f},
      {-30.0f, -20.0f, 80.0f, -20.0f},
      {-360.0f, -400.0f, 400.0f, -360.0f},  // exactly one turn is left alone
      {360.0f, -400.0f, 400.0f, 360.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(MouseOrbitScript::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

}  // namespace
}  // namespace game
