// Seeded headless races hashed as they run: the pose and speed of every car, the race state, the clock and
// the nitro bar, sampled through the race. Everything the simulation decides feeds the hash, so a change to
// car physics, the AI, the triggers, the rules or their order shows here. The camera and every drawn thing
// stay out of it: a change to what the player only sees must not move the hash.
//
// When a change means to alter the simulation, check that the levels still play (mudlark --validate-levels)
// and put the value this test prints in place of the recorded one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/platform/vibration.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/race/game_manager.h"
#include "game/keys/store_keys.h"
#include "packages/analytics/analytics_client.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/autopilot.h"
#include "scenes/scene_catalogue.h"

namespace scenes {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kSampleEveryFrames = 15;

// FNV-1a over the bytes of what it is fed; floats go in bit for bit.
class Hash {
public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
  }
  void Add(float f) { Add(&f, sizeof f); }
  void Add(double d) { Add(&d, sizeof d); }
  void Add(uint64_t n) { Add(&n, sizeof n); }
  void Add(bool b) { Add(static_cast<uint64_t>(b)); }
  void Add(glm::vec3 v) {
    for (int i = 0; i < 3; ++i) Add(v[i]);
  }
  void Add(glm::quat q) {
    for (int i = 0; i < 4; ++i) Add(q[i]);
  }
  uint64_t value() const { return value_; }

private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

// The services a race reaches, as the headless game provides them, and the keys a player would hold.
class RaceDeterminism : public testing::Test {
protected:
  void SetUp() override {
    mud::Log::SetQuiet(true);
    mud::audio::AudioDevice::Options o;
    o.forceSilent = true;
    audio = std::make_unique<mud::audio::AudioDevice>(o);
    bank = mud::audio::LoadSoundBank(*audio);
    analytics.Initialise("");
    NewEngine();
  }

  // A fresh engine: no physics step, clock or random draw carried over from an earlier race.
  void NewEngine() {
    engine_ = std::make_unique<mud::Engine>();
    mud::Engine& engine = *engine_;
    engine.SetService<mud::Store>(store.get());
    engine.SetService<mud::audio::AudioDevice>(audio.get());
    engine.SetService<mud::audio::SoundBank>(&bank);
    engine.SetService<mud::Vibration>(&vibration);
    engine.SetService<mud::analytics::AnalyticsClient>(&analytics);
    engine.SetService<mud::input::InputState>(&input);
    engine.SetService<mud::touch::TouchControls>(&touch);
    SceneContext context;
    context.headless = true;
    RegisterScenes(engine, context);
    engine.random().Seed(20240611);
  }

  void Enter(int level, int mode) {
    mud::Engine& engine = *engine_;
    store->SetInt(game::keys::kMode, mode);
    store->SetInt(game::keys::kLevel, level);
    store->SetInt(game::keys::kSelectedVehicle, 1);
    ASSERT_TRUE(engine.LoadSceneImmediately("Level " + std::to_string(level))) << mud::Log::Recent().back();
    stepsBefore = engine.fixedStepCount();
  }

  // One frame as the app runs it: the touch controls read the held keys, then the engine steps.
  void Frame() {
    mud::Engine& engine = *engine_;
    touch.Update(input, static_cast<float>(kFrame), {1920, 1080});
    engine.Frame(kFrame);
    input.BeginFrame();
  }

  void Sample(Hash& h) const {
    const mud::Engine& engine = *engine_;
    h.Add(engine.fixedStepCount() - stepsBefore);
    h.Add(engine.time().timeScale());
    const game::GameManager* gm = game::GameManager::instance;
    ASSERT_NE(gm, nullptr);
    h.Add(gm->isGameStarted);
    h.Add(gm->isLevelCompleted);
    h.Add(gm->isLevelFailed);
    h.Add(gm->levelTime);
    if (const mud::ui::Slider* bar = gm->nitroBar.Get()) h.Add(bar->value());
    // Every car of the scene in creation order, shown or not (the player's cars, then the opponents).
    for (const auto& o : engine.activeScene()->objects()) {
      if (o->destroyed() || !o->activeInHierarchy()) continue;
      const auto* body = o->GetComponent<mud::physics::RigidBody>();
      if (!body || !(o->CompareTag("Player") || o->CompareTag("Opponent"))) continue;
      h.Add(o->transform().WorldPosition());
      h.Add(o->transform().WorldRotation());
      h.Add(body->velocity());
    }
  }

  uint64_t AutopilotRace(int level, int mode, double seconds) {
    Enter(level, mode);
    Hash h;
    std::string error;
    bool autopilot = false;
    const int frames = static_cast<int>(seconds / kFrame);
    for (int i = 0; i < frames; ++i) {
      Frame();
      if (!autopilot) autopilot = mud::vehicle::SetPlayerAutopilot(*engine_, true, error);
      if (i % kSampleEveryFrames == 0) Sample(h);
    }
    EXPECT_TRUE(autopilot) << error;
    return h.value();
  }

  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  std::unique_ptr<mud::audio::AudioDevice> audio;
  mud::audio::SoundBank bank;
  mud::Vibration vibration;
  mud::analytics::AnalyticsClient analytics;
  mud::input::InputState input;
  mud::touch::TouchControls touch;
  std::unique_ptr<mud::Engine> engine_;  // after the services it is given, so it goes first
  uint64_t stepsBefore = 0;
};

// Recorded on the code as it was when this test was written; see the top of the file before changing them.
// The nitro drive's value moved once, on purpose, when the nitro's push went into the car's controls and the
// car's own nitro force and tank went (the drive boosts by the race's nitro bar alone since). The multiplayer
// race's moved when Haybale, which races as a rival on level 1, was tuned to be faster than the first car.
constexpr uint64_t kMultiplayerRaceHash = 0x79d7d2d83e5ae0c2ull;
constexpr uint64_t kNitroDriveHash = 0x4768118f9843cf03ull;

TEST_F(RaceDeterminism, AutopilotMultiplayerRaceHashesAsRecorded) {
  // Level 1 against its opponents to the finish and a little past it: the start hold, the racing, the
  // gates, the opponents' finish and the end-of-race braking all feed the hash.
  const uint64_t hash = AutopilotRace(1, game::keys::kModeMultiPlayer, 52.0);
  EXPECT_TRUE(game::GameManager::instance && game::GameManager::instance->isLevelCompleted);
  EXPECT_EQ(hash, kMultiplayerRaceHash) << "simulation hash 0x" << std::hex << hash;
}

TEST_F(RaceDeterminism, KeyboardDriveWithNitroHashesAsRecorded) {
  // The player's own keys in a time trial: full throttle from the start, the nitro held in bursts, a
  // steer to the right, then braking; the nitro's push and its bar feed the hash.
  Enter(2, game::keys::kModeTimeTrial);
  Hash h;
  float lowestBar = 1e9f;
  const int frames = static_cast<int>(16.0 / kFrame);
  for (int i = 0; i < frames; ++i) {
    const double t = i * kFrame;
    if (i == 0) input.InjectKey("Up", true);
    if (t >= 4.0 && t < 4.0 + kFrame) input.InjectKey("Left Shift", true);
    if (t >= 9.0 && t < 9.0 + kFrame) input.InjectKey("Left Shift", false);
    if (t >= 10.0 && t < 10.0 + kFrame) input.InjectKey("Right", true);
    if (t >= 11.0 && t < 11.0 + kFrame) input.InjectKey("Left Shift", true);
    if (t >= 12.0 && t < 12.0 + kFrame) {
      input.InjectKey("Right", false);
      input.InjectKey("Up", false);
      input.InjectKey("Down", true);
    }
    Frame();
    if (i % kSampleEveryFrames == 0) Sample(h);
    if (const mud::ui::Slider* bar = game::GameManager::instance->nitroBar.Get()) lowestBar = std::min(lowestBar, bar->value());
  }
  EXPECT_LT(lowestBar, 30.0f) << "the drive must boost, or the nitro stays out of the hash";
  EXPECT_EQ(h.value(), kNitroDriveHash) << "simulation hash 0x" << std::hex << h.value();
}

TEST_F(RaceDeterminism, TheSameRaceTwiceHashesTheSame) {
  // Guards the recorded values themselves: a hash that moved between two fresh engines would make them
  // worthless (uninitialised state, iteration over unordered containers, the wall clock, a static left
  // over from the last race).
  const uint64_t first = AutopilotRace(3, game::keys::kModeFree, 12.0);
  NewEngine();
  const uint64_t second = AutopilotRace(3, game::keys::kModeFree, 12.0);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace scenes
