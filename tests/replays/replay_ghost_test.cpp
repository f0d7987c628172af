// The time trial's ghost from replay files: the player's best replay, re-run, drives the ghost where the car
// really was; a friend's file dropped into the replays folder, or the one given with --ghost, is raced in its
// place; a file that cannot be raced here is passed over and the start card says why; and the ghost is a
// ghost: nothing of it can be touched or heard, and it fades as the camera comes close.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/bodies/colliders.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/file_io.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"
#include "game/keys/store_keys.h"
#include "game/race/ghost_car.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"
#include "game/replay/replay_library.h"
#include "support/replay_rig.h"

namespace scenes {
namespace {

namespace fs = std::filesystem;
namespace replay = game::replay;
using mud::test::ReplayRig;

constexpr double kFrame = 1.0 / 60.0;

class ReplayGhost : public testing::Test {
public:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mudlark-ghost-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Replays() const { return (dir_ / "replays").string(); }

  SceneContext Places(const std::string& ghostFile = {}) const {
    SceneContext p;
    p.replaysDir = Replays();
    p.ghostFile = ghostFile;
    return p;
  }

  // A time trial of level 1 driven by the autopilot to the finish; where the car was at each step of the race.
  std::map<int64_t, glm::vec3> DriveTimeTrial(ReplayRig& rig) {
    rig.wantAutopilot = true;
    EXPECT_TRUE(rig.Enter(1, game::keys::kModeTimeTrial));
    std::map<int64_t, glm::vec3> driven;
    for (int i = 0; i < 60 * 150 && !rig.Decided(); ++i) {
      rig.Frame(kFrame);
      const game::GameManager& gm = *game::GameManager::instance;
      if (gm.isGameStarted && !gm.isLevelCompleted)
        driven[game::RaceContext::Of(*rig.engine)->run().raceSteps()] = gm.activeCar.Get()->transform().WorldPosition();
    }
    EXPECT_TRUE(game::GameManager::instance->isLevelCompleted);
    for (int i = 0; i < 30; ++i) rig.Frame(kFrame);  // the recorder hands the run over at the end of its frame
    return driven;
  }

  static game::GhostCar& Ghost(ReplayRig& rig) {
    return *rig.engine->Find("GhostDriver")->GetComponent<game::GhostCar>();
  }
  static std::string Notice(ReplayRig& rig) {
    const mud::Object* o = rig.engine->Find("ghostNotice");
    return o && o->activeInHierarchy() ? o->GetComponent<mud::ui::Text>()->text : std::string();
  }
  // A copy of the player's best, as if a friend had sent it.
  std::string Dropped(const std::string& name) const {
    const std::string to = Replays() + "/" + name;
    fs::copy_file(replay::ReplayLibrary(Replays()).BestFile(replay::Mode::TimeTrial, "1"), to);
    return to;
  }

  fs::path dir_;
};

TEST_F(ReplayGhost, TheBestReplayReRunDrivesTheGhostWhereTheCarReallyWas) {
  std::map<int64_t, glm::vec3> driven;
  {
    ReplayRig first(Places());
    driven = DriveTimeTrial(first);
    EXPECT_FALSE(Ghost(first).hasGhost()) << "nothing to race yet";
  }
  ASSERT_TRUE(fs::exists(replay::ReplayLibrary(Replays()).BestFile(replay::Mode::TimeTrial, "1")));

  ReplayRig second(Places());
  second.wantAutopilot = true;
  ASSERT_TRUE(second.Enter(1, game::keys::kModeTimeTrial));
  second.Frame(kFrame);  // the race's first frame: its start steps
  ASSERT_TRUE(Ghost(second).hasGhost()) << "headless, the ghost is found before the race goes on";
  EXPECT_TRUE(Notice(second).starts_with("GHOST: YOUR BEST  0:")) << Notice(second);
  float worst = 0.0f;
  int compared = 0;
  for (int i = 0; i < 60 * 150 && !second.Decided(); ++i) {
    second.Frame(kFrame);
    const int64_t steps = game::RaceContext::Of(*second.engine)->run().raceSteps();
    const auto at = driven.find(steps);
    if (!game::GameManager::instance->isGameStarted || at == driven.end()) continue;
    const mud::Object* body = second.engine->Find("ghostCar");
    ASSERT_TRUE(body->activeInHierarchy()) << "at step " << steps;
    worst = std::max(worst, glm::length(body->transform().WorldPosition() - at->second));
    ++compared;
  }
  EXPECT_GT(compared, 1000);
  EXPECT_LT(worst, 0.1f) << "the ghost strays from where the car was";
}

struct GhostChoice {
  const char* name;
  // Files put in place before the race (given the folder of the player's replays), and the --ghost file.
  std::function<std::string(ReplayGhost& test, const std::string& replays)> arrange;
  const char* noticeStarts;  // the notice's first line
  const char* refusal;       // its second line ("" for none)
};

void PrintTo(const GhostChoice& c, std::ostream* os) { *os << c.name; }

class GhostFiles : public ReplayGhost, public testing::WithParamInterface<GhostChoice> {};

TEST_P(GhostFiles, RaceTheRightGhostAndSayWhyNot) {
  const GhostChoice& c = GetParam();
  {
    ReplayRig first(Places());
    DriveTimeTrial(first);
  }
  const std::string ghostFile = c.arrange(*this, Replays());
  ReplayRig rig(Places(ghostFile));
  ASSERT_TRUE(rig.Enter(1, game::keys::kModeTimeTrial));
  rig.Frame(kFrame);  // the race's first frame: its start steps
  const std::string notice = Notice(rig);
  EXPECT_TRUE(notice.starts_with(c.noticeStarts)) << notice;
  const size_t newline = notice.find('\n');
  EXPECT_EQ(newline == std::string::npos ? std::string() : notice.substr(newline + 1), c.refusal) << notice;
  EXPECT_TRUE(Ghost(rig).hasGhost());
}

std::string Write(const std::string& path, const replay::Replay& r) {
  std::string error;
  EXPECT_TRUE(mud::WriteFileAtomically(path, replay::Encode(r), error)) << error;
  return path;
}

replay::Replay Best(const std::string& replays) {
  return *replay::ReplayLibrary::ReadFile(replay::ReplayLibrary(replays).BestFile(replay::Mode::TimeTrial, "1")).replay;
}

INSTANTIATE_TEST_SUITE_P(
    Files, GhostFiles,
    testing::Values(
        GhostChoice{"AFriendsDroppedFileBeforeTheOwnBest",
                    [](ReplayGhost& t, const std::string&) {
                      t.Dropped("from alex.mudreplay");
                      return std::string();
                    },
                    "GHOST: from alex.mudreplay  0:", ""},
        GhostChoice{"TheGhostFileGivenOnTheCommandLineFirst",
                    [](ReplayGhost& t, const std::string& replays) {
                      t.Dropped("from alex.mudreplay");
                      return Write(replays + "/../sam.mudreplay", Best(replays));
                    },
                    "GHOST: sam.mudreplay  0:", ""},
        GhostChoice{"AGhostFileOfAnotherLevelIsPassedOverWithTheReason",
                    [](ReplayGhost&, const std::string& replays) {
                      replay::Replay other = Best(replays);
                      other.header.level = "2";
                      return Write(replays + "/../level2.mudreplay", other);
                    },
                    "GHOST: YOUR BEST  0:", "level2.mudreplay: a run of level 2 in time-trial"},
        GhostChoice{"AGhostFileOfOtherRulesIsPassedOverWithTheReason",
                    [](ReplayGhost&, const std::string& replays) {
                      replay::Replay other = Best(replays);
                      other.header.rulesVersion += 1;
                      return Write(replays + "/../old.mudreplay", other);
                    },
                    "GHOST: YOUR BEST  0:",
                    "old.mudreplay: recorded under rules version 2; this game plays version 1"},
        GhostChoice{"ADroppedFileThatDoesNotReRunTheSameIsPassedOver",
                    [](ReplayGhost&, const std::string& replays) {
                      replay::Replay changed = Best(replays);
                      // Full lock to the left for a second in the middle of the race.
                      replay::Replay out = changed;
                      out.controls.clear();
                      uint32_t step = 0;
                      for (const replay::ControlsRun& run : changed.controls)
                        for (uint32_t k = 0; k < run.count; ++k, ++step) {
                          replay::Controls c = run.controls;
                          if (step > 2400 && step < 2520) c.steer = -1.0f;
                          replay::AddControls(out, c);
                        }
                      Write(replays + "/tampered.mudreplay", out);
                      return std::string();
                    },
                    "GHOST: YOUR BEST  0:", "tampered.mudreplay does not re-run the same on this version of the game"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayGhost, IsNeitherTouchedNorHeardAndFadesAsTheCameraComesClose) {
  {
    ReplayRig first(Places());
    DriveTimeTrial(first);
  }
  ReplayRig rig(Places());
  ASSERT_TRUE(rig.Enter(1, game::keys::kModeTimeTrial));
  for (int i = 0; i < 60 * 10 && !rig.engine->Find("ghostCar")->activeInHierarchy(); ++i) rig.Frame(kFrame);
  mud::Object* body = rig.engine->Find("ghostCar");
  ASSERT_TRUE(body->activeInHierarchy());
  std::vector<mud::Object*> parts{body};
  for (size_t i = 0; i < parts.size(); ++i) {
    const mud::Object& o = *parts[i];
    EXPECT_EQ(o.GetComponent<mud::physics::RigidBody>(), nullptr) << o.Path();
    EXPECT_EQ(o.GetComponent<mud::physics::BoxCollider>(), nullptr) << o.Path();
    EXPECT_EQ(o.GetComponent<mud::physics::TriggerVolume>(), nullptr) << o.Path();
    EXPECT_TRUE(o.tag().empty() || o.tag() == "Untagged") << o.Path() << " is tagged " << o.tag() << ": the rules would see it";
    for (const auto& c : o.components()) {
      const std::string type(c->TypeName());
      EXPECT_EQ(type.find("Sound"), std::string::npos) << o.Path() << " has " << type;
      EXPECT_EQ(type.find("Audio"), std::string::npos) << o.Path() << " has " << type;
    }
    parts.insert(parts.end(), o.children().begin(), o.children().end());
  }
  auto opacity = [&] {
    for (mud::Object* part : body->children())
      if (auto* r = part->GetComponent<mud::view::MeshRenderer>()) return r->opacity;
    return -1.0f;
  };
  // The camera put right on the ghost, then far from it (the chase camera goes on moving it each frame, so the
  // camera is held where the test puts it by making a camera of its own the main one).
  mud::Object* eye = rig.engine->activeScene()->CreateObject("TestEye");
  eye->AddComponent<mud::view::Camera>()->depth = 100;
  eye->transform().localPosition = body->transform().WorldPosition() + glm::vec3(0.0f, 1.0f, 0.0f);
  rig.Frame(kFrame);
  eye->transform().localPosition = body->transform().WorldPosition() + glm::vec3(0.0f, 1.0f, 0.0f);
  rig.Frame(kFrame);
  EXPECT_NEAR(opacity(), game::GhostCar::kNearOpacity, 0.05f) << "close to the camera the ghost all but goes";
  eye->transform().localPosition = body->transform().WorldPosition() + glm::vec3(0.0f, 40.0f, 0.0f);
  rig.Frame(kFrame);
  EXPECT_NEAR(opacity(), game::GhostCar::kOpacity, 1e-4f);
}

}  // namespace
}  // namespace scenes
