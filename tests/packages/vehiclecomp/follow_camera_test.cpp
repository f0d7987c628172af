// The chase camera's views as a player sees them: near and far chase from behind at their own distances,
// the bumper view rides on the car's nose, look-back cuts to a view back over the car and cuts straight
// back, a hairpin at speed never leaves the car off the middle of the screen for long, a nitro boost's
// widening takes at most a third of the car's size on screen, and a knock shakes the view without moving
// where it settles.
#include "packages/vehiclecomp/follow_camera.h"

#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/view/camera.h"
#include "engine/view/camera_settings.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace mud::vehicle {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kPi = 3.14159265358979f;
const glm::vec2 kScreen{1280, 720};

// Flat ground 600 m square at y = 0, and a stand-in car the test moves by hand, 0.8 m above it.
class Chase : public testing::Test {
protected:
  void Build(int cameras = 1) {
    engine.AddScene("S", [cameras](Engine&, Scene& s) -> BuildSteps {
      s.AddSystem<physics::PhysicsScene>();
      HeightGrid g;
      g.columns = g.rows = 301;
      g.cellSizeM = 2.0f;
      g.originM = {-300.0f, -300.0f};
      g.heightsM.assign(static_cast<size_t>(g.columns) * g.rows, 0.0f);
      s.CreateObject("Ground")->AddComponent<physics::TerrainCollider>()->grid = g;
      Object* car = s.CreateObject("Car");
      car->transform().localPosition = glm::vec3(0.0f, 0.8f, 150.0f);
      for (int i = 0; i < cameras; ++i) {
        Object* cam = s.CreateObject("cam" + std::to_string(i));
        cam->AddComponent<view::Camera>()->depth = 10 - i;
        cam->AddComponent<FollowCamera>()->target = car;
      }
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  }
  Transform& Car() { return engine.Find("Car")->transform(); }
  Object& Cam(int i = 0) { return *engine.Find("cam" + std::to_string(i)); }
  FollowCamera& Follow(int i = 0) { return *Cam(i).GetComponent<FollowCamera>(); }
  float YawDeg() const { return yawDeg_; }

  // One frame of the car driving at speedMps with its heading turning at turnDegPerSecond.
  void Step(float speedMps, float turnDegPerSecond = 0.0f) {
    const float dt = static_cast<float>(kFrame);
    yawDeg_ += turnDegPerSecond * dt;
    const glm::quat rot = glm::angleAxis(yawDeg_ * kPi / 180.0f, glm::vec3(0, 1, 0));
    Car().localRotation = rot;
    Car().localPosition += rot * glm::vec3(0, 0, -1) * (speedMps * dt);
    engine.Frame(kFrame);
  }
  void Drive(double seconds, float speedMps, float turn = 0.0f) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) Step(speedMps, turn);
  }
  // Where the car is on screen, from -1 (left edge) to 1 (right edge).
  float CarScreenX(int i = 0) {
    const glm::vec3 p = Cam(i).GetComponent<view::Camera>()->WorldToScreenPoint(Car().WorldPosition(), kScreen);
    return p.x / kScreen.x * 2.0f - 1.0f;
  }
  // The camera's offset from the car in the car's own frame: z > 0 behind, z < 0 ahead.
  glm::vec3 CameraInCarFrame(int i = 0) {
    return glm::inverse(Car().WorldRotation()) * (Cam(i).transform().WorldPosition() - Car().WorldPosition());
  }

  Engine engine;
  float yawDeg_ = 0.0f;
};

struct ViewCase {
  const char* name;
  CameraView view;
  float minBehindM, maxBehindM;  // along the car, behind its centre (negative: ahead of it)
  float minAboveM, maxAboveM;
};

class ChaseViews : public Chase, public testing::WithParamInterface<ViewCase> {};

TEST_P(ChaseViews, SitWhereTheViewSaysAndLookTheWayTheCarGoes) {
  const ViewCase& c = GetParam();
  Build();
  Follow().SetView(c.view);
  EXPECT_EQ(Follow().view(), c.view);
  Drive(3.0, 12.0f);
  const glm::vec3 local = CameraInCarFrame();
  EXPECT_GE(local.z, c.minBehindM) << c.name;
  EXPECT_LE(local.z, c.maxBehindM) << c.name;
  EXPECT_GE(local.y, c.minAboveM) << c.name;
  EXPECT_LE(local.y, c.maxAboveM) << c.name;
  EXPECT_LT(std::abs(local.x), 0.3f) << c.name << ": straight behind a car going straight";
  const glm::vec3 carForward = Car().WorldRotation() * glm::vec3(0, 0, -1);
  EXPECT_GT(glm::dot(Cam().transform().Forward(), carForward), 0.9f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Views, ChaseViews,
                         testing::Values(ViewCase{"ChaseNear", CameraView::ChaseNear, 5.5f, 9.0f, 1.5f, 3.5f},
                                         ViewCase{"ChaseFar", CameraView::ChaseFar, 9.0f, 13.5f, 2.8f, 5.0f},
                                         ViewCase{"Bumper", CameraView::Bumper, -3.0f, -1.0f, 0.2f, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Let go (the finish clears the target) the chase views stay where they are, behind the car; the bumper
// view would be left inside the car as it drives on, so it steps back to where the near chase stands and
// stays there, looking at the car.
TEST_P(ChaseViews, LetGoTheCameraStaysBehindTheCarAndOutOfIt) {
  const ViewCase& c = GetParam();
  Build();
  Follow().SetView(c.view);
  Drive(3.0, 12.0f);
  Follow().target = ObjectRef();
  Step(12.0f);
  const glm::vec3 parked = Cam().transform().WorldPosition();
  const glm::vec3 local = CameraInCarFrame();
  EXPECT_GT(local.z, 4.0f) << c.name << ": behind the car";
  EXPECT_GT(local.y, 1.0f) << c.name << ": above it";
  Drive(1.0, 12.0f);
  EXPECT_LT(glm::distance(Cam().transform().WorldPosition(), parked), 1e-3f) << c.name << ": and stays put";
  EXPECT_GT(CameraInCarFrame().z, 10.0f) << c.name << ": while the car drives away";
}

TEST_F(Chase, FarShowsTheCarSmallerThanNear) {
  Build(2);
  Follow(1).SetView(CameraView::ChaseFar);
  Drive(3.0, 12.0f);
  EXPECT_GT(glm::length(CameraInCarFrame(1)), glm::length(CameraInCarFrame(0)) + 2.5f);
}

class LookBack : public Chase, public testing::WithParamInterface<CameraView> {};

TEST_P(LookBack, CutsToAViewBackOverTheCarAndCutsStraightBack) {
  const CameraView view = GetParam();
  Build();
  Follow().SetView(view);
  Drive(2.0, 12.0f);
  const glm::vec3 carForward = Car().WorldRotation() * glm::vec3(0, 0, -1);
  // The chase view moves round in front of the car; the bumper view turns round on the rear bumper.
  auto inPlace = [&] { return view == CameraView::Bumper ? CameraInCarFrame().z > 1.0f : CameraInCarFrame().z < -4.0f; };
  Follow().lookBack = true;
  Step(12.0f);
  EXPECT_TRUE(inPlace()) << "at once: " << CameraInCarFrame().z;
  EXPECT_LT(glm::dot(Cam().transform().Forward(), carForward), -0.9f) << "looking back";
  Drive(1.0, 12.0f);
  EXPECT_TRUE(inPlace()) << "and there while held: " << CameraInCarFrame().z;
  Follow().lookBack = false;
  Step(12.0f);
  EXPECT_GT(glm::dot(Cam().transform().Forward(), carForward), 0.9f) << "forward again in one frame";
  if (view != CameraView::Bumper) {
    EXPECT_GT(CameraInCarFrame().z, 4.0f) << "behind again, without swinging past";
  }
}

INSTANTIATE_TEST_SUITE_P(Views, LookBack, testing::Values(CameraView::ChaseNear, CameraView::ChaseFar, CameraView::Bumper),
                         [](const testing::TestParamInfo<CameraView>& info) {
                           switch (info.param) {
                             case CameraView::ChaseNear: return std::string("ChaseNear");
                             case CameraView::ChaseFar: return std::string("ChaseFar");
                             case CameraView::Bumper: return std::string("Bumper");
                           }
                           return std::string("View") + std::to_string(static_cast<int>(info.param));
                         });

TEST_F(Chase, AHairpinAtSpeedKeepsTheCarInTheMiddleOfTheScreen) {
  Build();
  Drive(2.0, 20.0f);
  // 150 degrees in under a second at 20 m/s: a hairpin taken flat out.
  float worstScreenX = 0.0f;
  for (int i = 0; i < 50; ++i) {
    Step(20.0f, 180.0f);
    worstScreenX = std::max(worstScreenX, std::abs(CarScreenX()));
  }
  int framesToCatchUp = 0;
  while (Follow().headingLagDegrees() > 8.0f && framesToCatchUp < 600) {
    Step(20.0f);
    worstScreenX = std::max(worstScreenX, std::abs(CarScreenX()));
    ++framesToCatchUp;
  }
  // The view leads the car into the turn a little; it must never leave it out by the frame's edge.
  EXPECT_LT(worstScreenX, 0.45f) << "the car drifts toward the edge of the frame";
  EXPECT_LE(framesToCatchUp, 24) << "the camera is still swinging round 0.4 s after the turn";
}

TEST_F(Chase, ANitroBoostWidensTheViewButTheCarLosesAtMostAThirdOfWhatTheWideningAloneWouldTake) {
  Build(2);
  Follow(1).boostShrinkShare = 1.0f;  // the chase that only widens, for comparison
  auto carWidthPx = [&](int i) {
    const view::Camera& cam = *Cam(i).GetComponent<view::Camera>();
    const glm::vec3 side = Car().WorldRotation() * glm::vec3(0.9f, 0, 0);
    return glm::length(glm::vec2(cam.WorldToScreenPoint(Car().WorldPosition() + side, kScreen)) -
                       glm::vec2(cam.WorldToScreenPoint(Car().WorldPosition() - side, kScreen)));
  };
  Drive(3.0, 25.0f);
  const float plain = carWidthPx(0);
  ASSERT_NEAR(plain, carWidthPx(1), 0.5f);
  for (int i = 0; i < 180; ++i) {
    for (int c = 0; c < 2; ++c) Follow(c).EaseBoostWidening(60.0f, 0.2f);
    Step(25.0f);
  }
  const float boosted = carWidthPx(0), wideningAlone = carWidthPx(1);
  EXPECT_NEAR(Cam(0).GetComponent<view::Camera>()->fieldOfViewDegrees, Cam(1).GetComponent<view::Camera>()->fieldOfViewDegrees, 0.01f)
      << "the view widens just as much";
  EXPECT_LT(wideningAlone, plain * 0.5f) << "the widening alone leaves the car a speck";
  EXPECT_LE(plain - boosted, (plain - wideningAlone) / 3.0f + 1.0f) << plain << " px, boosted " << boosted;
  EXPECT_GT(glm::length(CameraInCarFrame(0)), 2.5f) << "and the camera stays well clear of the car";
}

TEST_F(Chase, AKnockShakesTheViewAndSettlesWhereItWouldHaveBeen) {
  Build(2);
  Drive(2.0, 10.0f);
  Follow(0).Shake(0.4f, 0.35f);
  float moved = 0.0f;
  for (int i = 0; i < 10; ++i) {
    Step(10.0f);
    moved = std::max(moved, glm::length(Cam(0).transform().WorldPosition() - Cam(1).transform().WorldPosition()));
  }
  EXPECT_GT(moved, 0.05f) << "a knock is felt";
  EXPECT_LT(moved, 0.5f) << "but it is a knock, not a crash";
  Drive(0.5, 10.0f);
  EXPECT_LT(glm::length(Cam(0).transform().WorldPosition() - Cam(1).transform().WorldPosition()), 0.01f);
}

// Reduce motion: the same knock and the same boost leave the view where the car alone puts it, while
// without it they move it; the view's own widening with speed is the car's motion and stays.
struct MotionCase {
  const char* name;
  bool reduceMotion;
  bool shakes, widens;
};

class Motion : public Chase, public testing::WithParamInterface<MotionCase> {};

TEST_P(Motion, KnocksAndBoostsMoveTheViewOnlyWithoutReduceMotion) {
  const MotionCase& c = GetParam();
  static view::CameraSettings settings;  // outlives the fixture's engine, which reads it as it goes
  settings.reduceMotion = c.reduceMotion;
  engine.SetService<view::CameraSettings>(&settings);
  Build(2);  // two cameras on the car: the first knocked and boosted, the second left alone
  Drive(2.0, 20.0f);
  const float plainFov = Cam(1).GetComponent<view::Camera>()->fieldOfViewDegrees;
  Follow(0).Shake(0.4f, 0.35f);
  float moved = 0.0f;
  for (int i = 0; i < 20; ++i) {
    Follow(0).EaseBoostWidening(60.0f, 0.2f);
    Step(20.0f);
    moved = std::max(moved, glm::length(Cam(0).transform().WorldPosition() - Cam(1).transform().WorldPosition()));
  }
  const float fov = Cam(0).GetComponent<view::Camera>()->fieldOfViewDegrees;
  EXPECT_EQ(moved > 0.05f, c.shakes) << "moved " << moved;
  EXPECT_EQ(fov > plainFov + 5.0f, c.widens) << fov << " vs " << plainFov;
  EXPECT_GT(plainFov, settings.fieldOfViewDegrees) << "the speed widening stays either way";
}

INSTANTIATE_TEST_SUITE_P(Settings, Motion,
                         testing::Values(MotionCase{"AllTheMotion", false, true, true},
                                         MotionCase{"ReduceMotion", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mud::vehicle
