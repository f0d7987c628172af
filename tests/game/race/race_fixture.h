// A race scene made in the test: GameManager with every panel, text and slider it drives, an AudioScript,
// a timer text with a pulse animation and fake player cars, plus the services the race reaches (store,
// silent audio device, vibration, analytics, and the ad service over a fake ad client in the surviving scene). Scenes "Home" and "Level 1".."Level 10" are in the build,
// so the leave buttons really load. Time runs on the engine's virtual clock, one 1/60 s frame at a time.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/vibration.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/race/game_manager.h"
#include "game/services/ads_plugin_script.h"
#include "game/settings/audio_script.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "packages/ads/fake_ad_client.h"
#include "packages/analytics/analytics_client.h"
#include "packages/vehicle/vehicle_controller.h"
#include "support/stub_sounds.h"

namespace game::test {

inline constexpr double kFrame = 1.0 / 60.0;

// The player car as the race controller sees it: speed and gear set by the test, resets counted.
class FakeCar : public mud::vehicle::VehicleController {
public:
  float speedMps = 0.0f;
  int gear = 1;
  int resets = 0;
  float SpeedMps() const override { return speedMps; }
  int CurrentGear() const override { return gear; }
  float EngineRpm() const override { return 900.0f; }
  void ResetCar() override { ++resets; }
  void ResetToSafePoint() override {}
};

// Scene values of the race made by the fixture; tests change them before entering the race.
struct RaceSetup {
  float gameStartTime = 3.0f;
  float levelFailedTime = 2.0f;
  float levelCompleteTime = 3.0f;
  float levelTime = 90.0f;
  int carCount = 3;
  bool withAudioScript = true;
  bool withAdService = true;  // read when the first race is entered
  float loadingBarMax = 100.0f;  // the range of the loading bar is a scene value
};

class RaceFixture : public ::testing::Test {
protected:
  RaceFixture() {
    mud::Log::SetQuiet(true);
    mud::audio::AudioDevice::Options options;
    options.forceSilent = true;
    audio = std::make_unique<mud::audio::AudioDevice>(options);
    bank = mud::test::StubSoundBank(*audio);
    engine.SetService<mud::Store>(store.get());
    engine.SetService<mud::audio::AudioDevice>(audio.get());
    engine.SetService<mud::Vibration>(&vibration);
    engine.SetService<mud::analytics::AnalyticsClient>(&analytics);
    engine.SetService<mud::audio::SoundBank>(&bank);
    analytics.Initialise("");
    analytics.SetClock([this] { return engine.time().unscaledTime(); });

    auto empty = [](mud::Engine&, mud::Scene&) -> mud::BuildSteps { co_return; };
    engine.AddScene("Boot", empty);
    engine.AddScene("Splash", empty);
    engine.AddScene(std::string(scene_names::kHome), empty);
    for (int n = 1; n <= scene_names::kNumberOfLevels; ++n)
      engine.AddScene(scene_names::LevelSceneName(n), [this](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
        BuildRace(s);
        co_return;
      });
    previousLauncher = mud::SetUrlLauncher([this](const std::vector<std::string>& argv) {
      openedUrls.push_back(argv.size() > 1 ? argv[1] : "");
      return true;
    });
  }
  ~RaceFixture() override { mud::SetUrlLauncher(previousLauncher); }

  // Writes the race hand-over keys, loads the level's scene and runs its first frame (the start step).
  void EnterRace(int mode, int level, int selectedVehicle = 1) {
    if (setup.withAdService && !AdsPluginScript::Instance()) {
      engine.SetService<mud::ads::AdClient>(&fakeAds);
      engine.survivingScene().CreateObject("AdsPluginScript")->AddComponent<AdsPluginScript>();
    }
    store->SetInt(keys::kMode, mode);
    store->SetInt(keys::kLevel, level);
    store->SetInt(keys::kSelectedVehicle, selectedVehicle);
    ASSERT_TRUE(engine.LoadSceneImmediately(scene_names::LevelSceneName(level < 1 ? 1 : level)));
    engine.Frame(kFrame);
    ASSERT_NE(Gm(), nullptr);
  }
  // Enters the race and runs until StartGame has run.
  void EnterStartedRace(int mode, int level, int selectedVehicle = 1) {
    EnterRace(mode, level, selectedVehicle);
    RunUntil([this] { return Gm()->isGameStarted; }, setup.gameStartTime + 1.0);
    ASSERT_TRUE(Gm()->isGameStarted);
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame(kFrame);
  }
  void Run(double seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
  // Runs frames until the condition holds or the virtual time limit passes; returns the real seconds run.
  double RunUntil(const std::function<bool()>& done, double limitSeconds) {
    const double start = engine.time().unscaledTime();
    while (!done() && engine.time().unscaledTime() - start < limitSeconds) engine.Frame(kFrame);
    return engine.time().unscaledTime() - start;
  }

  GameManager* Gm() const { return GameManager::instance; }
  mud::Object* Obj(const std::string& name) const { return engine.Find(name); }
  bool Shown(const std::string& name) const {
    const mud::Object* o = engine.Find(name);
    return o && o->activeInHierarchy();
  }
  std::string TextOf(const std::string& name) const {
    const mud::Object* o = engine.Find(name);
    const auto* t = o ? o->GetComponent<mud::ui::Text>() : nullptr;
    return t ? t->text : "(no text)";
  }
  FakeCar* Car(int number) const {
    mud::Object* o = engine.Find("Car" + std::to_string(number));
    return o ? o->GetComponent<FakeCar>() : nullptr;
  }
  mud::physics::RigidBody* Body(int number) const {
    mud::Object* o = engine.Find("Car" + std::to_string(number));
    return o ? o->GetComponent<mud::physics::RigidBody>() : nullptr;
  }
  int Cues(AudioScript::Cue cue) const { return AudioScript::instance ? AudioScript::instance->playCount(cue) : -1; }
  float Volume() const { return audio->Volume(); }
  float TimeScale() const { return engine.time().timeScale(); }
  // Every time the race asked the ad service for an interstitial: shown, or only logged as not ready.
  int InterstitialAsks() const {
    int asks = 0;
    for (const auto& line : mud::Log::Recent()) asks += line == "Interstitial is not ready yet" ? 1 : 0;
    for (const auto& ad : fakeAds.interstitials) asks += ad->shows;
    return asks;
  }

  // Every store key the race rules touch, for "nothing changed" comparisons.
  std::map<std::string, int32_t> StoreSnapshot() const {
    std::map<std::string, int32_t> snapshot;
    for (std::string_view key :
         {keys::kUnlockedSingleLevel, keys::kUnlockedMultiLevel, keys::kUnlockedTimeLevel, keys::kUnlockMultiPlayerMode,
          keys::kUnlockedTimeTrialMode, keys::kRateUs, keys::kTotalEarning, keys::kEarning, keys::kSelectedVehicle,
          keys::kMode, keys::kLevel, keys::kSound, keys::kVibration})
      snapshot[std::string(key)] = store->GetInt(key);
    return snapshot;
  }

  RaceSetup setup;
  // Runs on the new GameManager while its scene is built (before its creation step).
  std::function<void(GameManager&)> configure;
  std::vector<std::string> cameraTargets;  // names passed to setCameraTarget ("" for none)
  int camHandOvers = 0;
  std::vector<std::string> openedUrls;

  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  std::unique_ptr<mud::audio::AudioDevice> audio;
  mud::audio::SoundBank bank;
  mud::Vibration vibration;
  mud::analytics::AnalyticsClient analytics;
  mud::UrlLauncher previousLauncher;
  mud::ads::FakeAdClient fakeAds;
  mud::Engine engine;  // last: torn down first, while the services above still exist

private:
  static mud::Object* Panel(mud::Scene& s, const std::string& name, bool active, mud::Object* parent = nullptr) {
    mud::Object* o = s.CreateObject(name, parent);
    o->SetActive(active);
    return o;
  }

  // Where the fixture puts a race-screen object and whether it starts shown, as the race scene does; any
  // field not named here gets a shown object of its own at the root, so a field added to the race screen
  // is wired here without a line more.
  struct ScreenPlace {
    std::string_view field;
    std::string_view parent;
    bool shown;
  };
  static constexpr ScreenPlace kScreenPlaces[] = {
      {"levelCompletePanel", "", false}, {"levelFailedPanel", "", false}, {"rateUsPanel", "", false},
      {"pausePanel", "", false}, {"loadingPanel", "", false}, {"wrongWayPanel", "", false},
      {"levelCompleteAnimObject", "", false}, {"backGroundMusic", "", false}, {"nosEffects", "", false},
      {"nitroVignetteEffect", "", false}, {"timeRemainingText", "timer", true}, {"carSpeedText", "gamePanel", true},
      {"gearText", "gamePanel", true}, {"nitroBar", "gamePanel", true}, {"earningText", "levelCompletePanel", true},
      {"bonusText", "levelCompletePanel", true}, {"finalTime", "levelCompletePanel", true},
      {"finalScoreText", "levelCompletePanel", true}, {"loadingPercentageText", "loadingPanel", true},
      {"loadingBar", "loadingPanel", true}};

  void BuildRace(mud::Scene& s) {
    // Every race-screen field from its table. The clock text and its pulse come before the controller, so in
    // each frame the pulse advances first and a restart by the clock shows as a clip time of 0 at the end of
    // the frame.
    std::vector<mud::Object*> screen;
    for (const RaceScreenField& field : kRaceScreenFields) {
      ScreenPlace place{field.name, "", true};
      for (const ScreenPlace& p : kScreenPlaces)
        if (p.field == field.name) place = p;
      mud::Object* o = Panel(s, std::string(field.name), place.shown, place.parent.empty() ? nullptr : s.Find(place.parent));
      if (field.IsText()) o->AddComponent<mud::ui::Text>();
      if (field.IsSlider()) o->AddComponent<mud::ui::Slider>()->maxValue = 100;
      screen.push_back(o);
    }
    auto* pulse = s.Find("timeRemainingText")->AddComponent<mud::ui::AnimationPlayer>();
    pulse->clips = {{"Pulse", 100.0f, mud::ui::AnimationPlayer::Effect::Pulse}};
    pulse->defaultClip = "Pulse";

    auto& race = *s.AddSystem<RaceContext>(s);
    auto* gm = s.CreateObject("GameManager")->AddComponent<GameManager>(race);
    race.controllerRef = gm;
    for (size_t i = 0; i < std::size(kRaceScreenFields); ++i) kRaceScreenFields[i].Wire(*gm, *screen[i]);
    gm->loadingBar->maxValue = setup.loadingBarMax;

    for (int i = 1; i <= setup.carCount; ++i) {
      mud::Object* car = Panel(s, "Car" + std::to_string(i), false);
      car->AddComponent<FakeCar>();
      car->AddComponent<mud::physics::RigidBody>();
      gm->cars.push_back(car);
    }
    gm->gameStartTime = setup.gameStartTime;
    gm->levelFailedTime = setup.levelFailedTime;
    gm->levelCompleteTime = setup.levelCompleteTime;
    gm->levelTime = setup.levelTime;
    gm->setCameraTarget = [this](mud::Object* target) { cameraTargets.push_back(target ? target->name() : ""); };
    gm->handOverCam = [this](mud::ObjectRef cam) { camHandOvers += cam ? 1 : 0; };
    if (setup.withAudioScript) s.CreateObject("AudioScript")->AddComponent<AudioScript>();
    if (configure) configure(*gm);
  }
};

}  // namespace game::test
