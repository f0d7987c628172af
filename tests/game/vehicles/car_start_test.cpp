// Car start control in a race scene: every car is held from the moment it shows until the race controller's
// start delay has passed and all are released when the race starts; the end-of-race override; the
// opponents' names; the player's name label facing the camera.
#include "game/vehicles/car_controller.h"
#include "game/vehicles/car_info.h"

#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/input/input_state.h"
#include "engine/store/store.h"
#include "engine/view/camera.h"
#include "game/race/game_manager.h"
#include "game/keys/store_keys.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/player_car.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <functional>

namespace game {
namespace {

using mud::Object;
using mud::Scene;

// The fixed step of each frame in seconds; the tests turn times into frame counts with it, so 180
// frames are 3 s.
constexpr double kFrame = 1.0 / 60.0;
constexpr float kStartDelay = 3.0f;

// Level ground centred on the origin: 151 samples 2 m apart span 150 gaps, 300 m, so with the
// origin at -150 the grid runs from -150 to +150 on both axes.
mud::HeightGrid Flat() {
  mud::HeightGrid g;
  g.columns = g.rows = 151;
  g.cellSizeM = 2.0f;
  g.originM = {-150.0f, -150.0f};
  g.heightsM.assign(151 * 151, 0.0f);
  return g;
}

// Height of the body's centre with its underside at the profile's ground clearance. It places the
// cars and also serves as the expected height in the test without a race controller, so both must
// use the same sum.
float RideHeight(const mud::vehicle::CarProfile& s) { return s.body.heightM * 0.5f + s.body.groundClearanceM; }

// A race scene: GameManager with the start delay, one player car (inactive until chosen) and two opponents.
class RaceTest : public testing::Test {
protected:
  // The store is filled before any scene is built, so the race reads these values from its first
  // frame. A test that needs another name overwrites it before calling Build.
  void SetUp() override {
    store->SetInt(keys::kSelectedVehicle, 1);
    store->SetString(keys::kPlayerName, "Ada");
    engine.SetService(store.get());
    engine.SetService(&touch);
  }

  // Builds and loads the scene at once. Without a race controller no GameManager exists and the
  // player's car is active from the start, since nothing would show it.
  void Build(std::function<void(Scene&)> extra = nullptr, bool withRaceController = true) {
    engine.AddScene("Level 1", [this, extra, withRaceController](mud::Engine&, Scene& s) -> mud::BuildSteps {
      s.AddSystem<mud::physics::PhysicsScene>();
      s.CreateObject("Ground")->AddComponent<mud::physics::TerrainCollider>()->grid = Flat();
      GameManager* gm = nullptr;
      if (withRaceController) {
        auto& race = *s.AddSystem<RaceContext>(s);
        gm = s.CreateObject("GameManager")->AddComponent<GameManager>(race);
        race.controllerRef = gm;
        gm->gameStartTime = kStartDelay;
      }

      Object* car = s.CreateObject("Car1");
      car->SetTag("Player");
      car->transform().localPosition = glm::vec3(0.0f, RideHeight(profile), 0.0f);
      car->AddComponent<mud::vehicle::PlayerCar>()->profile = profile;
      car->AddComponent<mud::vehicle::DrivingInput>();
      car->AddComponent<CarController>();
      // Only a car that the controller will show may start inactive. With the selection stored as
      // 1 and this single entry in the list, the first frame has to make it active.
      if (gm) {
        car->SetActive(false);
        gm->cars = {car};
      }

      // Both opponents share this one line, which runs straight down -Z, the way the cars are
      // expected to drive.
      auto line = std::make_shared<mud::ai::RacingLine>(
          mud::ai::RacingLine::Through({{0, 0, 0}, {0, 0, -100}, {0, 0, -200}}, false));
      for (int i = 0; i < 2; ++i) {
        Object* ai = s.CreateObject("Opponent" + std::to_string(i));
        // One opponent 5 m to each side of the player and 4 m behind, so the three cars start
        // clear of each other.
        ai->transform().localPosition = glm::vec3(i == 0 ? -5.0f : 5.0f, RideHeight(profile), 4.0f);
        auto* opp = ai->AddComponent<mud::ai::OpponentCar>();
        opp->profile = profile;
        opp->racingLine = line;
        opp->engineRunning = true;  // the start control must be what holds it
        ai->AddComponent<AICarController>();
      }
      // Runs last, so a test's additions can find Car1 and hang labels or components on it.
      if (extra) extra(s);
      // Makes the lambda a coroutine, as its BuildSteps result requires, although the scene is
      // built in one go.
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  }

  // One whole frame. Touch reads the input before the engine runs, so the cars see this frame's
  // controls; the input moves on to its next frame only afterwards. The fixture hands the key
  // state to touch.Update alone, so injected keys reach the cars by that way.
  void Frame() {
    touch.Update(input, static_cast<float>(kFrame), {1280, 720});
    engine.Frame(kFrame);
    input.BeginFrame();
  }
  // Frames until `done` holds, for at most `limitSeconds` of frames; whether it held.
  bool FramesUntil(const std::function<bool()>& done, double limitSeconds) {
    // The condition is tested before each frame, so no frame runs if it already holds. A limit of
    // 4 s allows about 240 frames.
    for (int frame = 0; !done() && frame < static_cast<int>(limitSeconds / kFrame); ++frame) Frame();
    // Asked once more, so that a condition met by the very last frame counts. The callback
    // therefore has to be free of side effects.
    return done();
  }

  glm::vec3 At(const char* name) { return engine.Find(name)->transform().WorldPosition(); }

  mud::Engine engine;
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::input::InputState input;
  mud::touch::TouchControls touch;
  // The first car of the asset list, used for all three cars and for the expected ride height.
  mud::vehicle::CarProfile profile = mud::vehicle::LoadCarProfiles(MUDLARK_ASSETS_DIR "/cars.json").cars.front();
};

TEST_F(RaceTest, NoCarMovesBeforeTheStartEvenAtFullThrottleAndAllDriveAfterIt) {
  Build();
  input.InjectKey("W", true);
  Frame();  // the race controller shows the chosen car; every car is held from this frame on
  auto* player = engine.Find("Car1")->GetComponent<mud::vehicle::PlayerCar>();
  ASSERT_TRUE(engine.Find("Car1")->activeInHierarchy());
  const char* cars[] = {"Car1", "Opponent0", "Opponent1"};
  glm::vec3 start[3];
  for (int i = 0; i < 3; ++i) start[i] = At(cars[i]);

  GameManager* gm = GameManager::instance;
  ASSERT_NE(gm, nullptr);
  // About 177 frames for 2.95 s. The loop below allows two more for rounding, then fails instead
  // of spinning forever if the clock stands still.
  const int heldFrames = static_cast<int>((kStartDelay - 0.05) / kFrame);
  // Stops 0.05 s, three frames, short of the start, so rounding of the clock cannot bring the
  // release into the held checks.
  for (int frame = 0; engine.time().time() < kStartDelay - 0.05; ++frame) {
    ASSERT_LT(frame, heldFrames + 2) << "the game clock must run";
    Frame();
    for (int i = 0; i < 3; ++i)
      ASSERT_LT(glm::length(At(cars[i]) - start[i]), 0.01f) << cars[i] << " at t=" << engine.time().time();
    // Held means both: the car component is off, and the body is kinematic so that forces and
    // gravity cannot move it either.
    ASSERT_FALSE(player->enabled());
    ASSERT_TRUE(player->body()->isKinematic());
  }
  // The release and the race start fall in the same frame.
  ASSERT_TRUE(FramesUntil([gm] { return gm->isGameStarted; }, 0.2));
  // Tighter than the wait above, which alone would let a start as late as about 3.15 s pass.
  ASSERT_LT(engine.time().time(), kStartDelay + 0.1);
  EXPECT_TRUE(player->enabled());
  EXPECT_FALSE(player->body()->isKinematic());
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(engine.Find(cars[i + 1])->GetComponent<mud::ai::OpponentCar>()->engineRunning) << cars[i + 1];

  for (int i = 0; i < 180; ++i) Frame();
  for (int i = 0; i < 3; ++i) EXPECT_GT(glm::length(At(cars[i]) - start[i]), 5.0f) << cars[i] << " drives after the start";
  // The opponents carry AICarController, so the shared instance has to be the player's.
  EXPECT_EQ(CarController::instance, engine.Find("Car1")->GetComponent<CarController>());
}

TEST_F(RaceTest, CarsStayHeldWithoutARaceController) {
  Build(nullptr, false);
  ASSERT_EQ(GameManager::instance, nullptr);
  input.InjectKey("W", true);
  // 300 frames are 5 s, well past the 3 s delay, so a release by elapsed time alone would show
  // here.
  for (int i = 0; i < 300; ++i) Frame();
  // Compared with the spawn point itself, so sinking or settling on the wheels would fail as well
  // as driving off.
  EXPECT_LT(glm::length(At("Car1") - glm::vec3(0.0f, RideHeight(profile), 0.0f)), 0.01f);
  EXPECT_FALSE(engine.Find("Car1")->GetComponent<mud::vehicle::PlayerCar>()->enabled());
  // Build switched this engine on, so finding it off shows that the start control did it.
  EXPECT_FALSE(engine.Find("Opponent0")->GetComponent<mud::ai::OpponentCar>()->engineRunning);
}

TEST_F(RaceTest, CompletedLevelOverridesTheInputAndAFailedOneDoesNot) {
  Build();
  input.InjectKey("W", true);
  // Steers to the positive side, opposite to the -1 of the end-of-race override, so the two cannot
  // be confused.
  input.InjectKey("D", true);
  // The instance is checked for null first because the condition is already evaluated before the
  // first frame.
  ASSERT_TRUE(FramesUntil([] { return GameManager::instance && GameManager::instance->isGameStarted; }, kStartDelay + 1.0));
  for (int i = 0; i < 30; ++i) Frame();
  auto* in = engine.Find("Car1")->GetComponent<mud::vehicle::DrivingInput>();
  EXPECT_GT(in->lastWritten().steer, 0.9f);

  GameManager::instance->isLevelFailed = true;
  Frame();
  EXPECT_EQ(in->lastWritten().throttle, 1.0f) << "a failed level leaves the controls alone";

  GameManager::instance->isLevelFailed = false;
  GameManager::instance->isLevelCompleted = true;
  // W and D are still held, so the override has to win anew in each of these frames.
  for (int i = 0; i < 3; ++i) {
    Frame();
    const auto w = in->lastWritten();
    EXPECT_EQ(w.steer, -1.0f);
    EXPECT_EQ(w.throttle, 0.0f);
    EXPECT_EQ(w.brake, 1.0f);
    EXPECT_EQ(w.handbrake, 1.0f);
  }
}

struct NamesCase {
  const char* name;
  std::vector<std::string> pool;
  int labels;
};

class NamesTest : public testing::TestWithParam<NamesCase> {};

TEST_P(NamesTest, EachLabelShowsOneNameOfThePool) {
  const NamesCase& c = GetParam();
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    mud::Engine engine;
    // Seeded before the scene loads, so every draw comes from the known sequence and a failure
    // repeats.
    engine.random().Seed(seed);
    engine.AddScene("S", [&](mud::Engine&, Scene& s) -> mud::BuildSteps {
      auto* info = s.CreateObject("AICarsInfo")->AddComponent<AICarsInfo>();
      info->names = c.pool;
      for (int i = 0; i < c.labels; ++i) {
        auto* text = s.CreateObject("Label" + std::to_string(i))->AddComponent<mud::ui::Text>();
        // A marker that is in none of the pools: it proves an empty pool leaves the label alone,
        // and exposes a label that was skipped when there are names.
        text->text = "unchanged";
        info->aiCarPlayersNameText.push_back(text);
      }
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("S"));
    engine.Frame(kFrame);
    for (int i = 0; i < c.labels; ++i) {
      const std::string shown = engine.Find("Label" + std::to_string(i))->GetComponent<mud::ui::Text>()->text;
      if (c.pool.empty()) {
        EXPECT_EQ(shown, "unchanged");
      } else {
        // Checks membership only, not uniqueness: three labels with two names must repeat one.
        EXPECT_NE(std::find(c.pool.begin(), c.pool.end(), shown), c.pool.end()) << shown;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pools, NamesTest,
                         testing::Values(NamesCase{"ThreeLabelsTwoNames", {"Rosa", "Ivo"}, 3},
                                         NamesCase{"OneName", {"Kit"}, 2},
                                         NamesCase{"EmptyPool", {}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NamesDraw, EveryNameOfThePoolTurnsUp) {
  // Over many seeded races with three labels and two names, each name is drawn somewhere: the draw covers
  // the whole pool (its upper bound excluded, not the last name).
  bool seen[2] = {false, false};
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    mud::Engine engine;
    engine.random().Seed(seed);
    engine.AddScene("S", [](mud::Engine&, Scene& s) -> mud::BuildSteps {
      auto* info = s.CreateObject("AICarsInfo")->AddComponent<AICarsInfo>();
      info->names = {"Rosa", "Ivo"};
      for (int i = 0; i < 3; ++i) info->aiCarPlayersNameText.push_back(s.CreateObject("L")->AddComponent<mud::ui::Text>());
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("S"));
    engine.Frame(kFrame);
    auto* info = engine.FindComponent<AICarsInfo>();
    int rosa = 0;
    for (auto& label : info->aiCarPlayersNameText) rosa += label->text == "Rosa" ? 1 : 0;
    // With three labels, a count of 2 marks both names as seen, 3 marks only Rosa and 0 only Ivo.
    // Twenty seeds give 60 draws, and fixed seeds make the outcome the same on each run.
    seen[0] |= rosa > 0;
    seen[1] |= rosa < 3;
  }
  EXPECT_TRUE(seen[0]);
  EXPECT_TRUE(seen[1]);
}

// A stored name of any length (a damaged or hand-edited store) shows cut to the name's length, never whole.
TEST_F(RaceTest, ALongStoredNameIsShownCut) {
  store->SetString(keys::kPlayerName, std::string(1 << 20, 'n'));
  Build([](Scene& s) {
    auto* text = s.CreateObject("playerName", s.Find("Car1"))->AddComponent<mud::ui::Text>();
    s.Find("Car1")->AddComponent<PlayerCarInfo>()->playerName = text;
  });
  Frame();
  const std::string shown = engine.Find("playerName")->GetComponent<mud::ui::Text>()->text;
  // The ellipsis takes the place of the last shown character. It is one character but three bytes
  // in UTF-8, so the string is two bytes longer than the character limit.
  EXPECT_EQ(shown, std::string(keys::kPlayerNameShownCharacters - 1, 'n') + "\u2026");
  EXPECT_EQ(store->GetString(keys::kPlayerName).size(), 1u << 20) << "the stored name is left as it is";
}

TEST_F(RaceTest, PlayerNameLabelShowsTheStoredNameAndFacesTheCameraAsTheCarTurns) {
  Build([](Scene& s) {
    // A child of the car, so it would turn with the car unless its rotation is corrected every
    // frame.
    Object* label = s.CreateObject("playerName", s.Find("Car1"));
    label->transform().localPosition = glm::vec3(0.0f, 2.0f, 0.0f);
    auto* text = label->AddComponent<mud::ui::Text>();
    s.Find("Car1")->AddComponent<PlayerCarInfo>()->playerName = text;
    Object* cam = s.CreateObject("Camera");
    cam->AddComponent<mud::view::Camera>();
    cam->transform().localPosition = glm::vec3(3.0f, 4.0f, 9.0f);
    // Tilted and turned on purpose: a label left unrotated would score cos 7.5° × cos 10°, about
    // 0.976, and fail the 0.0001 tolerance.
    cam->transform().SetLocalEulerDegrees(glm::vec3(-15.0f, 20.0f, 0.0f));
  });
  Frame();
  Object* label = engine.Find("playerName");
  EXPECT_EQ(label->GetComponent<mud::ui::Text>()->text, "Ada");
  // Read once, since the loop below turns only the car.
  const glm::quat camRot = engine.Find("Camera")->transform().WorldRotation();
  // The absolute value is needed because q and -q are the same rotation; 1 means the label is
  // turned exactly like the camera.
  auto facing = [&] { return std::fabs(glm::dot(label->transform().WorldRotation(), camRot)); };
  EXPECT_NEAR(facing(), 1.0f, 1e-4f);
  // Turn the car a quarter round (as a held car is placed by code) and move the camera too.
  for (float yawDeg : {90.0f, 200.0f}) {
    // Only three frames run in this test, far short of the 3 s delay, so the car is still held and
    // keeps the rotation set here.
    engine.Find("Car1")->transform().SetLocalEulerDegrees(glm::vec3(0.0f, yawDeg, 0.0f));
    Frame();
    EXPECT_NEAR(facing(), 1.0f, 1e-4f) << yawDeg;
  }
}

}  // namespace
}  // namespace game
