// Knocks as the player feels them: driving into a prop or a rival gives one knock per hit (dust off a prop,
// sparks off a rival, at the front of the car where they met) with the body-knock sound; driving on the
// ground, nudging at walking pace, pushing on against it or hitting what is neither gives none; the chase
// camera jolts with a hit, unless the player asked for less motion.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/view/camera.h"
#include "engine/view/camera_settings.h"
#include "engine/view/mesh_renderer.h"
#include "game/race/track_tags.h"
#include "game/vehicles/contact_feedback.h"
#include "packages/vehicle/car_profile.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "packages/vehiclecomp/player_car.h"

namespace game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Flat ground, the player's car at the origin facing -Z, and a solid thing some way ahead of it.
class Knocks : public ::testing::Test {
protected:
  void Build(std::string_view obstacleTag, float aheadM = 25.0f) {
    mud::Log::SetQuiet(true);
    mud::audio::AudioDevice::Options o;
    o.forceSilent = true;
    audio = std::make_unique<mud::audio::AudioDevice>(o);
    bank = mud::audio::LoadSoundBank(*audio);
    engine.SetService<mud::audio::AudioDevice>(audio.get());
    engine.SetService<mud::audio::SoundBank>(&bank);
    const std::string tag(obstacleTag);
    engine.AddScene("S", [tag, aheadM](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      s.AddSystem<mud::physics::PhysicsScene>();
      mud::HeightGrid g;
      g.columns = g.rows = 151;
      g.cellSizeM = 2.0f;
      g.originM = {-150.0f, -150.0f};
      g.heightsM.assign(static_cast<size_t>(g.columns) * g.rows, 0.0f);
      s.CreateObject("Ground")->AddComponent<mud::physics::TerrainCollider>()->grid = g;
      const mud::vehicle::CarProfile profile = mud::vehicle::DefaultCarProfile();
      mud::Object* car = s.CreateObject("Car");
      car->transform().localPosition = glm::vec3(0, profile.body.heightM * 0.5f + profile.body.groundClearanceM + 0.05f, 0);
      car->AddComponent<mud::vehicle::PlayerCar>()->profile = profile;
      mud::Object* sparks = s.CreateObject("Sparks");
      sparks->AddComponent<mud::view::ParticleEmitter>()->emitting = false;
      mud::Object* dust = s.CreateObject("Dust");
      dust->AddComponent<mud::view::ParticleEmitter>()->emitting = false;
      auto* knock = car->AddComponent<ContactFeedback>();
      knock->sparks = sparks;
      knock->dust = dust;
      // Two chase cameras on the car: the knock jolts the first; the second shows where it would be without.
      for (int i = 0; i < 2; ++i) {
        mud::Object* cam = s.CreateObject("cam" + std::to_string(i));
        cam->AddComponent<mud::view::Camera>()->depth = 10 - i;
        cam->AddComponent<mud::vehicle::FollowCamera>()->target = car;
      }
      knock->camera = s.Find("cam0");
      mud::Object* wall = s.CreateObject("Obstacle");
      wall->SetTag(tag);
      wall->transform().localPosition = glm::vec3(0, 1.0f, -aheadM);
      wall->AddComponent<mud::physics::BoxCollider>()->halfExtentsMeters = glm::vec3(3.0f, 1.0f, 0.5f);
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  }
  void Drive(double seconds, float throttle) {
    mud::vehicle::DriveInput in;
    in.throttle = throttle;
    Car().SetDriveInput(in);
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) engine.Frame(kFrame);
  }
  mud::vehicle::PlayerCar& Car() { return *engine.Find("Car")->GetComponent<mud::vehicle::PlayerCar>(); }
  ContactFeedback& Knock() { return *engine.Find("Car")->GetComponent<ContactFeedback>(); }
  int Burst(const char* emitter) { return engine.Find(emitter)->GetComponent<mud::view::ParticleEmitter>()->pendingBurst; }

  std::unique_ptr<mud::audio::AudioDevice> audio;
  mud::audio::SoundBank bank;
  mud::Engine engine;
};

struct HitCase {
  const char* name;
  std::string_view tag;
  float aheadM;    // where the thing stands
  float throttle;  // how hard the car drives into it
  bool knocks;
  const char* flies = "";  // the emitter that bursts
  const char* stays = "";  // the one that does not
};

class Hit : public Knocks, public ::testing::WithParamInterface<HitCase> {};

TEST_P(Hit, KnocksOnceWithItsEffectAtTheFrontAndTheThudOrNotAtAll) {
  const HitCase c = GetParam();
  Build(c.tag, c.aheadM);
  const uint64_t sounds = audio->Stats().oneShotsStarted;
  Drive(6.0, c.throttle);  // into it, then pushing on against it
  const float gap = std::abs(engine.Find("Car")->transform().WorldPosition().z - engine.Find("Obstacle")->transform().WorldPosition().z);
  ASSERT_LT(gap, 3.5f) << c.name << ": the car never reached it";
  if (!c.knocks) {
    EXPECT_EQ(Knock().knocks(), 0) << c.name << " at " << Knock().lastImpactMps() << " m/s";
    EXPECT_EQ(audio->Stats().oneShotsStarted, sounds) << c.name;
    return;
  }
  ASSERT_EQ(Knock().knocks(), 1) << c.name << ": one hit is one knock, however long it pushes on";
  EXPECT_GT(Knock().lastImpactMps(), 5.0f);
  EXPECT_GT(Burst(c.flies), 8) << c.name;
  EXPECT_EQ(Burst(c.stays), 0) << c.name;
  EXPECT_EQ(audio->Stats().oneShotsStarted, sounds + 1) << "one thud";
  const glm::vec3 at = engine.Find(c.flies)->transform().WorldPosition();
  EXPECT_LT(at.z, engine.Find("Car")->transform().WorldPosition().z - 1.0f) << "where the nose met it";
}

// The jolt is motion on the screen: gone with reduce motion, while the sparks and the thud still tell of the hit.
struct JoltCase {
  const char* name;
  bool reduceMotion;
  bool jolts;
};

class Jolt : public Knocks, public ::testing::WithParamInterface<JoltCase> {};

TEST_P(Jolt, AHitJoltsTheChaseCameraOnlyWithoutReduceMotion) {
  const JoltCase& c = GetParam();
  static mud::view::CameraSettings settings;  // outlives the fixture's engine, which reads it as it goes
  settings = {};
  settings.reduceMotion = c.reduceMotion;
  engine.SetService<mud::view::CameraSettings>(&settings);
  Build(tags::kOpponent);
  const uint64_t sounds = audio->Stats().oneShotsStarted;
  mud::vehicle::DriveInput in;
  in.throttle = 1.0f;
  Car().SetDriveInput(in);
  float apartM = 0.0f;
  for (int i = 0; i < 6 * 60; ++i) {
    engine.Frame(kFrame);
    apartM = std::max(apartM, glm::length(engine.Find("cam0")->transform().WorldPosition() -
                                          engine.Find("cam1")->transform().WorldPosition()));
  }
  ASSERT_EQ(Knock().knocks(), 1) << "the car hit the rival";
  EXPECT_EQ(apartM > 0.02f, c.jolts) << "the knocked camera strayed " << apartM << " m from the other";
  EXPECT_GT(Burst("Sparks"), 8);
  EXPECT_EQ(audio->Stats().oneShotsStarted, sounds + 1) << "the thud either way";
}

INSTANTIATE_TEST_SUITE_P(Settings, Jolt,
                         ::testing::Values(JoltCase{"AllTheMotion", false, true}, JoltCase{"ReduceMotion", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Things, Hit,
    ::testing::Values(HitCase{"RivalHitHard", tags::kOpponent, 25.0f, 1.0f, true, "Sparks", "Dust"},
                      HitCase{"PropHitHard", tags::kProp, 25.0f, 1.0f, true, "Dust", "Sparks"},
                      HitCase{"PropNudged", tags::kProp, 4.5f, 0.1f, false},
                      HitCase{"UntaggedWallHitHard", "Untagged", 25.0f, 1.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
