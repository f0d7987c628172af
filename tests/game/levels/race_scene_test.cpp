// The race scenes as the game loads them: every level builds with its controller wired to objects named
// after its fields, the scene requirements catch a broken gate or an unwired field naming the level file and
// the object, a broken level file stops the build with the file and field in the log, the modes show their
// own objects, and the autopilot can drive a level to the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

#include "engine/audio/audio.h"
#include "engine/audio/clip_cache.h"
#include "engine/audio/synth.h"
#include "engine/bodies/colliders.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/vibration.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "engine/view/mesh_renderer.h"
#include "game/levels/route.h"
#include "game/race/player_run.h"
#include "game/levels/level_layout.h"
#include "game/levels/level_loader.h"
#include "app/tools/validate_levels.h"
#include "game/race/check_points_info.h"
#include "game/race/game_manager.h"
#include "game/race/player_trigger.h"
#include "game/race/track_tags.h"
#include "game/keys/store_keys.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/analytics/analytics_client.h"
#include "scenes/race_scene.h"
#include "scenes/race_world.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"

namespace scenes {
namespace {

constexpr double kFrame = 1.0 / 60.0;
const std::string kAssets = MUDLARK_ASSETS_DIR;
constexpr int kCars = 6;  // cars.json

// The services a race reaches, the way the app provides them (silent sound, a store in memory).
class RaceScene : public testing::Test, protected mud::test::RaceServices {
protected:
  void SetUp() override {
    ProvideTo(engine);
    SceneContext context;
    context.assetsDir = assets;
    context.headless = headless;
    RegisterScenes(engine, context);
  }

  // Loads level n in a mode: built and live, before its first frame.
  void Load(int level, int mode) {
    ChooseRace(level, mode);
    ASSERT_TRUE(engine.LoadSceneImmediately("Level " + std::to_string(level))) << mud::Log::Recent().back();
    ASSERT_NE(game::GameManager::instance, nullptr);
  }
  // Loads it and runs its first frame (the race controller's start step).
  void Enter(int level, int mode) {
    Load(level, mode);
    engine.Frame(kFrame);
  }
  bool Shown(const std::string& name) const {
    const mud::Object* o = engine.Find(name);
    return o && o->activeInHierarchy();
  }
  // Shown by its own flag (the clock sits on the HUD, which itself waits for the start).
  bool OwnFlag(const std::string& name) const {
    const mud::Object* o = engine.Find(name);
    return o && o->activeSelf();
  }

  std::string assets = kAssets;
  bool headless = true;
  mud::Engine engine;  // last: torn down first
};

// Headless races build only what the cars touch: the ground's heightfield and the props' colliders, no meshes.
TEST_F(RaceScene, HeadlessBuildsNoGroundOrPropMeshes) {
  Load(4, game::keys::kModeFree);
  const mud::Object* terrain = engine.Find("Terrain");
  ASSERT_NE(terrain, nullptr);
  EXPECT_NE(terrain->GetComponent<mud::physics::TerrainCollider>(), nullptr);
  EXPECT_EQ(terrain->childCount(), 0u);
  EXPECT_EQ(engine.Find("Props"), nullptr);
  EXPECT_NE(engine.Find("PropColliders"), nullptr);
}

// Drawn, every terrain chunk is a recipe with two coarser copies for the distance, each far cheaper to draw
// and hanging a skirt below its edges; nothing is made until something draws it.
class DrawnRaceScene : public RaceScene {
protected:
  DrawnRaceScene() { headless = false; }
};

TEST_F(DrawnRaceScene, TerrainChunksHaveCoarserCopiesForTheDistance) {
  Load(4, game::keys::kModeFree);
  const mud::Object* terrain = engine.Find("Terrain");
  ASSERT_NE(terrain, nullptr);
  ASSERT_GT(terrain->childCount(), 16u);
  auto* chunk = terrain->children()[terrain->childCount() / 2]->GetComponent<mud::view::MeshRenderer>();
  ASSERT_NE(chunk, nullptr);
  ASSERT_TRUE(chunk->recipe && !chunk->mesh);
  EXPECT_FALSE(chunk->recipe->Made());
  ASSERT_EQ(chunk->lods.size(), 2u);
  const mud::MeshData full = chunk->recipe->Make();
  const mud::MeshData half = chunk->lods[0].recipe->Make();
  const mud::MeshData quarter = chunk->lods[1].recipe->Make();
  EXPECT_LT(chunk->lods[0].fromDistanceM, chunk->lods[1].fromDistanceM);
  EXPECT_LT(half.TriangleCount() * 3, full.TriangleCount());
  EXPECT_LT(quarter.TriangleCount() * 3, half.TriangleCount());
  const float fullFloor = full.ComputeBounds().min.y;
  EXPECT_LT(quarter.ComputeBounds().min.y, fullFloor - 1.0f) << "the skirt hangs below the chunk";
  EXPECT_TRUE(chunk->recipe->Made());
  EXPECT_TRUE(chunk->recipe->Make().Empty()) << "made once; what it needed is gone";
}

TEST_F(RaceScene, CatalogueHasTheLevelsAfterHome) {
  EXPECT_EQ(engine.BuildIndexOf("Home"), 2);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(engine.BuildIndexOf("Level " + std::to_string(n)), 2 + n);
  EXPECT_TRUE(engine.HasResource("Prefab/PopUptextparent"));
  EXPECT_TRUE(engine.HasResource("Prefab/PopUptextparentTime"));
  EXPECT_TRUE(engine.HasResource("Prefab/Level7"));
  Load(7, game::keys::kModeFree);
  mud::Object* badge = engine.MakeFromResource("Prefab/Level7");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->name(), "Level7");
  EXPECT_NE(badge->GetComponent<mud::view::MeshRenderer>(), nullptr);
}

// Every level builds, and what the controller refers to is there under the field's own name.
class EveryRaceScene : public RaceScene, public testing::WithParamInterface<int> {};

TEST_P(EveryRaceScene, BuildsWiredAndTagged) {
  Enter(GetParam(), game::keys::kModeFree);
  const game::GameManager& gm = *game::GameManager::instance;
  EXPECT_EQ(gm.cars.size(), static_cast<size_t>(kCars));
  EXPECT_EQ(gm.activeCar.Get(), gm.cars[0].Get());
  for (const char* name : {"startPanel", "gamePanel", "pausePanel", "levelCompletePanel", "levelFailedPanel",
                           "rateUsPanel", "loadingPanel", "wrongWayPanel", "levelCompleteAnimObject", "timer",
                           "multiPlayerModeObjects", "backGroundMusic", "soundOffLine", "vibrateOffLine", "cam",
                           "nosEffects", "nitroVignetteEffect", "carSpeedText", "gearText", "nitroBar", "loadingBar",
                           "loadingPercentageText", "timeRemainingText", "earningText", "bonusText", "finalTime",
                           "finalScoreText", "Canvas", "nitroSoundEffects", "Terrain", "StartPoint", "Finish"})
    EXPECT_NE(engine.Find(name), nullptr) << name;
  const auto loaded = game::levels::LoadLevelFile(game::levels::LevelFilePath(assets, GetParam()));
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(engine.FindAllWithTag(game::tags::kCheckPoint).size(), loaded.level->checkpoints.size());
  EXPECT_EQ(engine.FindAllWithTag(game::tags::kWrongWayCheckpoint).size(), loaded.level->wrongWayMarkers.size());
  EXPECT_EQ(engine.FindAllWithTag(game::tags::kStunt).size(), loaded.level->ramps.size());
  EXPECT_GE(engine.FindAllWithTag(game::tags::kFailed).size(), 5u) << "world edges and floor at least";
  for (mud::Object* cp : engine.FindAllWithTag(game::tags::kCheckPoint)) {
    ASSERT_NE(cp->GetComponent<game::CheckPointsInfo>(), nullptr);
    EXPECT_GT(cp->GetComponent<game::CheckPointsInfo>()->timeToAdd, 0.0f);
  }
  EXPECT_EQ(gm.gameStartTime, loaded.level->timing.gameStartTime);
  EXPECT_EQ(gm.levelTime, loaded.level->timing.levelTime);
  // Wrong-way markers point the way the track is driven: the track rules compare the car's nose with them.
  const auto markers = engine.FindAllWithTag(game::tags::kWrongWayCheckpoint);
  for (size_t i = 0; i < markers.size(); ++i) {
    const glm::vec2 expected = game::levels::ForwardFromHeading(loaded.level->wrongWayMarkers[i].headingDeg);
    const glm::vec3 forward = markers[i]->transform().Forward();
    EXPECT_GT(forward.x * expected.x + forward.z * expected.y, 0.99f) << markers[i]->name();
  }
  // Every gate and the finish stand across the route, so a car on the track passes through them.
  for (mud::Object* gate : engine.FindAllWithTag(game::tags::kCheckPoint)) {
    const auto* t = gate->GetComponent<mud::physics::TriggerVolume>();
    EXPECT_GE(t->halfExtentsMeters.x * 2.0f, loaded.level->terrain.track.widthM) << gate->name();
  }
  // The records' limits hold everything a run on this level passes, and the time-trial clock's longest run.
  const auto* run = engine.FindComponent<game::PlayerRun>();
  ASSERT_NE(run, nullptr);
  const game::RunLimits& limits = run->limits;
  std::vector<mud::Object*> passed = engine.FindAllWithTag(game::tags::kCheckPoint);
  for (const char* name : {"StartPoint", "Finish"}) passed.push_back(engine.Find(name));
  for (const auto& car : gm.cars) passed.push_back(car.Get());
  for (mud::Object* o : passed) {
    const glm::vec3 p = o->transform().WorldPosition();
    EXPECT_TRUE(glm::all(glm::greaterThan(p, limits.minM)) && glm::all(glm::lessThan(p, limits.maxM))) << o->name();
  }
  EXPECT_LE(limits.maxM.x - limits.minM.x, loaded.level->terrain.SizeM() + 250.0f) << "the level, not the world";
  float allowance = loaded.level->timing.levelTime;
  for (const auto& c : loaded.level->checkpoints) allowance += c.timeToAdd;
  EXPECT_GE(limits.maxTimeMs, static_cast<int>(allowance * 1000.0f));
  EXPECT_LE(limits.maxTimeMs, static_cast<int>(allowance * 1000.0f) + 2000);
  EXPECT_EQ(run->MaxTimeMs(game::keys::kModeFree), game::kMaxRunTimeMs) << "free ride runs no clock";
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryRaceScene, testing::Range(1, 11),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

TEST_F(RaceScene, ModesShowTheirOwnObjects) {
  Enter(2, game::keys::kModeMultiPlayer);
  EXPECT_TRUE(Shown("multiPlayerModeObjects"));
  EXPECT_FALSE(OwnFlag("timer"));
  const mud::Object* opponent = engine.Find("Opponent1");
  ASSERT_NE(opponent, nullptr);
  ASSERT_NE(opponent->GetComponent<mud::ai::OpponentCar>(), nullptr);
  EXPECT_NE(opponent->GetComponent<mud::ai::OpponentCar>()->car(), nullptr) << "the opponent's car is made";
  for (int i = 0; i < 60 * 8; ++i) engine.Frame(kFrame);  // into the race
  const mud::ui::Text* position = engine.Find("positionText")->GetComponent<mud::ui::Text>();
  EXPECT_EQ(position->text.rfind("POS ", 0), 0u) << position->text;
  EXPECT_NE(position->text.find("/4"), std::string::npos) << "three opponents and the player";
  Enter(2, game::keys::kModeTimeTrial);
  EXPECT_FALSE(Shown("multiPlayerModeObjects"));
  EXPECT_TRUE(OwnFlag("timer"));
  Enter(2, game::keys::kModeFree);
  EXPECT_FALSE(Shown("multiPlayerModeObjects"));
  EXPECT_FALSE(OwnFlag("timer"));
}

// A race's sounds are made once per run: a restart reuses the level's music and the nitro's roar, another
// level adds only its own music, and every car plays the sound bank's one engine clip.
TEST_F(RaceScene, SoundsAreMadeOncePerRunNotPerBuild) {
  mud::audio::ClipCache clips(*audio);
  engine.SetService<mud::audio::ClipCache>(&clips);
  const int bankOnly = audio->Stats().clips;
  Enter(3, game::keys::kModeMultiPlayer);
  EXPECT_EQ(clips.MadeCount(), 2);
  EXPECT_EQ(audio->Stats().clips, bankOnly + 2) << "no car makes an engine clip of its own";
  Enter(3, game::keys::kModeMultiPlayer);
  EXPECT_EQ(clips.MadeCount(), 2);
  EXPECT_EQ(audio->Stats().clips, bankOnly + 2);
  Enter(4, game::keys::kModeMultiPlayer);
  EXPECT_EQ(clips.MadeCount(), 3);
  engine.LoadSceneImmediately("Home");
  engine.SetService<mud::audio::ClipCache>(nullptr);
}

TEST_F(RaceScene, CountdownRunsThroughTheStartDelay) {
  Enter(1, game::keys::kModeFree);
  std::vector<std::string> seen;
  for (int i = 0; i < 60 * 6; ++i) {
    engine.Frame(kFrame);
    const mud::Object* o = engine.Find("countdownText");
    const std::string t = o ? o->GetComponent<mud::ui::Text>()->text : "";
    if (!t.empty() && (seen.empty() || seen.back() != t)) seen.push_back(t);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1", "GO!"}));
  EXPECT_TRUE(game::GameManager::instance->isGameStarted);
  EXPECT_FALSE(Shown("startPanel"));
  EXPECT_TRUE(Shown("gamePanel"));
}

// Loading a level behind the progress bar: the bar moves through the build's stages, not in one jump.
TEST_F(RaceScene, AsyncLoadMovesThroughItsStages) {
  store->SetInt(game::keys::kLevel, 4);
  auto op = engine.LoadSceneAsync("Level 4");
  std::vector<float> seen;
  for (int i = 0; i < 40 && !op->isDone(); ++i) {
    engine.Frame(kFrame);
    if (seen.empty() || seen.back() != op->progress()) seen.push_back(op->progress());
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.size(), 6u) << "terrain, layout, meshes, props, track, screen, cars each move the bar";
  EXPECT_EQ(engine.activeScene()->name(), "Level 4");
}

// The race screen's buttons reach the controller's operations.
TEST_F(RaceScene, PauseAndResumeButtonsDriveTheController) {
  Enter(1, game::keys::kModeFree);
  for (int i = 0; i < 60 * 5; ++i) engine.Frame(kFrame);  // past the start
  ASSERT_TRUE(game::GameManager::instance->isGameStarted);
  auto click = [&](const std::string& path) {
    mud::Object* o = engine.Find(path);
    ASSERT_NE(o, nullptr) << path;
    o->GetComponent<mud::ui::Button>()->Click();
  };
  click("gamePanel/PauseButton");
  EXPECT_TRUE(Shown("pausePanel"));
  EXPECT_EQ(engine.time().timeScale(), 0.0f);
  click("pausePanel/Panel/SoundButton");
  EXPECT_TRUE(Shown("soundOffLine")) << "sound off shows its line";
  click("pausePanel/Panel/SoundButton");
  click("pausePanel/Panel/ResumeButton");
  EXPECT_FALSE(Shown("pausePanel"));
  EXPECT_EQ(engine.time().timeScale(), 1.0f);
  EXPECT_FALSE(game::GameManager::instance->isGamePaused);
}

// ---- scene requirements -----------------------------------------------------------------------------------

struct Breakage {
  const char* name;
  std::function<void(mud::Scene&)> breakIt;
  const char* expected;
};

class RequirementBroken : public RaceScene, public testing::WithParamInterface<Breakage> {};

// The scene as its builder leaves it (before the first frame), then one requirement broken.
TEST_P(RequirementBroken, FailsNamingTheFileAndTheObject) {
  Load(1, game::keys::kModeFree);
  mud::Scene& scene = *engine.activeScene();
  EXPECT_NO_THROW(CheckRaceScene(scene, "level01.json", kCars, 3));
  GetParam().breakIt(scene);
  try {
    CheckRaceScene(scene, "level01.json", kCars, 3);
    ADD_FAILURE() << "a broken scene passed";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("level01.json: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().expected), std::string::npos) << what;
  }
}

const Breakage kBreakages[] = {
    {"GateWithoutChild",
     [](mud::Scene& s) {
       mud::Object* gate = s.CreateObject("ExtraGate");
       gate->SetTag(std::string(game::tags::kCheckPoint));
       gate->AddComponent<mud::physics::TriggerVolume>();
       gate->AddComponent<game::CheckPointsInfo>();
     },
     "scene object 'ExtraGate': a gate needs a child object"},
    {"CheckpointWithoutInfo",
     [](mud::Scene& s) {
       mud::Object* gate = s.CreateObject("BareGate");
       gate->SetTag(std::string(game::tags::kCheckPoint));
       gate->AddComponent<mud::physics::TriggerVolume>();
       s.CreateObject("Lamp", gate);
     },
     "scene object 'BareGate': a checkpoint needs its CheckPointsInfo"},
    {"FinishWithoutTrigger", [](mud::Scene& s) { s.CreateObject("Line")->SetTag(std::string(game::tags::kFinish)); },
     "scene object 'Line': tagged 'Finish' but has no trigger volume"},
    {"UnwiredPanel", [](mud::Scene&) { game::GameManager::instance->pausePanel = {}; }, "GameManager.pausePanel is not wired"},
    {"FieldObjectRenamed", [](mud::Scene& s) { s.Find("wrongWayPanel")->SetName("WarningPanel"); },
     "GameManager.wrongWayPanel sits on 'WarningPanel'"},
    // Automation and the wiring find a field's object by its name: a second object of that name is a fault.
    {"FieldNameTaken", [](mud::Scene& s) { s.CreateObject("gearText"); }, "GameManager.gearText names 2 objects"},
    {"TriggeredCarWithoutStartControl", [](mud::Scene& s) { s.CreateObject("Stray car")->AddComponent<game::PlayerTrigger>(); },
     "scene object 'Stray car': a car other than the player's with track triggers needs an AICarController"},
    {"CarWithoutAfterburners",
     [](mud::Scene& s) {
       s.Find("Car3/AfterBurner1")->SetName("Flame");
     },
     "scene object 'Car3': a player car needs AfterBurner1 and AfterBurner2"},
};

INSTANTIATE_TEST_SUITE_P(Table, RequirementBroken, testing::ValuesIn(kBreakages),
                         [](const testing::TestParamInfo<Breakage>& i) { return std::string(i.param.name); });

TEST_F(RaceScene, GarageSizeMismatchIsNamed) {
  Load(1, game::keys::kModeFree);
  try {
    CheckRaceScene(*engine.activeScene(), "level01.json", kCars + 1, 3);
    ADD_FAILURE() << "passed";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("GameManager.cars holds 6 cars; the garage has 7"), std::string::npos) << e.what();
  }
}

// A broken level file stops the build; the log names the file and the field, and nothing is loaded.
TEST(RaceSceneAssets, BrokenLevelFileStopsTheBuild) {
  mud::Log::SetQuiet(true);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mudlark_broken_level_assets";
  std::filesystem::create_directories(dir / "levels");
  std::filesystem::copy_file(kAssets + "/cars.json", dir / "cars.json", std::filesystem::copy_options::overwrite_existing);
  std::ifstream in(kAssets + "/levels/level01.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.replace(text.find("\"levelTime\""), 11, "\"levelTyme\"");
  std::ofstream(dir / "levels" / "level01.json") << text;

  mud::Engine engine;
  SceneContext context;
  context.assetsDir = dir.string();
  RegisterScenes(engine, context);
  mud::Log::ClearRecent();
  EXPECT_FALSE(engine.LoadSceneImmediately("Level 1"));
  EXPECT_TRUE(mud::Log::Contains("Scene 'Level 1' failed to build"));
  EXPECT_TRUE(mud::Log::Contains("level01.json: timing.levelTyme: unknown field"));
  EXPECT_TRUE(mud::Log::Contains("level01.json: timing.levelTime: missing"));
  std::filesystem::remove_all(dir);
}

// The validator over a copy of the assets with the files that used to abort, freeze or hang it: each level
// gets its INVALID row and the run goes on to the end.
TEST(RaceSceneAssets, ValidatorPrintsARowForEveryBrokenLevel) {
  mud::Log::SetQuiet(true);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mudlark_validator_assets";
  std::filesystem::remove_all(dir);
  std::filesystem::copy(kAssets, dir, std::filesystem::copy_options::recursive);
  auto edit = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::ifstream in(dir / "levels" / name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), to);
    std::ofstream(dir / "levels" / name, std::ios::trunc) << text;
  };
  edit("level02.json", "\"levelTime\": ", "\"levelTime\": 1e999, \"x\": ");
  edit("level04.json", "\"points\": [[", "\"points\": [[1e8, 0], [");
  std::filesystem::remove(dir / "levels" / "level03.json");
  ASSERT_EQ(mkfifo((dir / "levels" / "level03.json").c_str(), 0600), 0);
  std::ofstream(dir / "cars.json", std::ios::trunc) << "{\"cars\":" << std::string(100000, '[') << "}";

  mud::Engine engine;
  auto store = mud::Store::InMemory();
  engine.SetService<mud::Store>(store.get());
  SceneContext context;
  context.assetsDir = dir.string();
  context.headless = true;
  RegisterScenes(engine, context);
  mud::app::ValidationOptions options;
  options.assetsDir = dir.string();
  options.levels = {2, 3, 4};
  options.modes = {game::keys::kModeFree};
  std::ostringstream out;
  EXPECT_FALSE(mud::app::ValidateLevels(engine, out, options));
  const std::string table = out.str();
  for (const char* expected : {"level02.json: timing.levelTime: the number 1e999 is too large",
                               "level03.json: (file): cannot be read", "(a FIFO)",
                               "level04.json: route.points[0]: [1e+08, 0] is outside the terrain",
                               "Some levels are invalid"})
    EXPECT_NE(table.find(expected), std::string::npos) << expected << "\n" << table;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n') >= 10, true) << table;
  for (const char* row : {"Level 2", "Level 3", "Level 4"}) EXPECT_NE(table.find(row), std::string::npos) << table;
  EXPECT_TRUE(mud::Log::Contains("nested deeper than 64 levels")) << "the car file's fault is said too";
  std::filesystem::remove_all(dir);
}

// ---- driving -------------------------------------------------------------------------------------------------

TEST_F(RaceScene, AutopilotFinishesTheFirstLevel) {
  mud::app::ValidationOptions options;
  options.assetsDir = assets;
  const mud::app::ValidationRow row = mud::app::DriveLevel(engine, 1, game::keys::kModeFree, options);
  EXPECT_EQ(row.outcome, "completed") << row.note;
  EXPECT_GT(row.raceSeconds, 20.0) << "a kilometre takes a while";
  EXPECT_EQ(row.note, "") << "every track object carries its tag";
  EXPECT_EQ(store->GetInt(game::keys::kTotalEarning), 0) << "the validator's races pay into a store of their own";
  // The finish hands over to the result panel after the completion animation.
  EXPECT_TRUE(Shown("levelCompleteAnimObject"));
  for (int i = 0; i < 60 * 5; ++i) engine.Frame(kFrame);
  EXPECT_TRUE(Shown("levelCompletePanel"));
  EXPECT_FALSE(Shown("levelCompleteAnimObject"));
}

// The camera that shows the start keeps the player's car in sight past the start gate's pillars the whole
// time the start card is up, on every level: a bend just past the grid can swing a pillar into the line.
TEST_F(RaceScene, TheStartCameraSeesThePlayersCarPastTheStartGatesPillars) {
  constexpr float kClearM = 1.5f;  // half a pillar and half a car
  const auto distanceToSight = [](glm::vec3 eye, glm::vec3 target, glm::vec3 post) {
    const glm::vec2 a(eye.x, eye.z), ab = glm::vec2(target.x, target.z) - a, p(post.x, post.z);
    const float along = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * along));
  };
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const game::levels::LevelLoadResult file = game::levels::LoadLevelFile(game::levels::LevelFilePath(assets, level));
    ASSERT_TRUE(file.ok());
    const std::vector<glm::vec3> pillars = race::StartGatePillarsM(*file.level, game::levels::BuildLayout(*file.level));
    ASSERT_EQ(pillars.size(), 2u);
    Enter(level, game::keys::kModeFree);
    const glm::vec3 gate = engine.Find("StartPoint")->transform().WorldPosition();
    EXPECT_LT(glm::length((pillars[0] + pillars[1]) * 0.5f - gate), 0.05f) << "the pillars stand either side of the gate";
    const mud::Object* camera = engine.Find("StartCamera");
    ASSERT_NE(camera, nullptr);
    int looks = 0;
    float closest = 1e9f;
    for (int i = 0; i < 60 * 8 && Shown("startPanel"); ++i, engine.Frame(kFrame)) {
      const mud::Object* car = nullptr;
      for (int n = 1; n <= kCars && !car; ++n)
        if (Shown("Car" + std::to_string(n))) car = engine.Find("Car" + std::to_string(n));
      ASSERT_NE(car, nullptr);
      for (const glm::vec3& pillar : pillars)
        closest = std::min(closest, distanceToSight(camera->transform().WorldPosition(), car->transform().WorldPosition(), pillar));
      ++looks;
    }
    EXPECT_GT(looks, 60) << "the start card is up for a while";
    EXPECT_GE(closest, kClearM) << "a pillar stands in the line of sight to the car";
  }
}

}  // namespace
}  // namespace scenes
