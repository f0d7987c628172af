// Runs of the race in every mode and to every outcome, driven as a player drives (autopilot or keys, the
// nitro, the reset, back to the track, pauses by key, button and lost focus, a window's uneven frames),
// recorded by the race's own recorder, written to bytes and re-run from them: each must re-run to the same
// keyframes, outcome, step and final state hash. Then the faults a re-run must find or refuse: a changed
// control, an edited level or car, a cut file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <bit>
#include <sys/wait.h>
#include <unistd.h>

#include "game/keys/store_keys.h"
#include "game/race/auto_recover.h"
#include "game/race/back_to_track.h"
#include "game/settings/settings_keys.h"
#include "game/race/best_run.h"
#include "game/levels/level_loader.h"
#include "game/replay/replay_file.h"
#include "packages/vehiclecomp/driving_input.h"
#include "scenes/replay_sim.h"
#include "support/replay_rig.h"

namespace scenes {
namespace {

namespace replay = game::replay;
using mud::test::ReplayRig;

// What a case does at frame `i` (time `t` since the race scene went live), before that frame runs.
using Script = std::function<void(ReplayRig&, int i, double t)>;
// The length of frame `i`.
using Clock = std::function<double(int i)>;

struct RunCase {
  const char* name;
  int level;
  int mode;
  bool autopilot;
  Clock clock;
  Script script;
  replay::Outcome expected;
  double limitSeconds;
  // Checks that the case did what it says it does (the nitro spent, the car put back...).
  std::function<void(ReplayRig&)> check;
  // The player's own level this case races (a copy of the built-in `level` under this name), if any.
  const char* customName = nullptr;
  // Settings the player chose before the race (the store, as the menus leave it).
  std::function<void(ReplayRig&)> before = {};
};

Clock Steady(double fps) {
  return [fps](int) { return 1.0 / fps; };
}

// A window's frames as the game measures them, in whole ten-thousandths of a second, wandering round 1/60 s
// with the odd long one.
Clock Window() {
  auto lengths = std::make_shared<std::vector<double>>();
  std::mt19937 rng(99);
  std::normal_distribution<double> jitter(0.0, 0.0012);
  for (int i = 0; i < 20000; ++i) {
    double s = 1.0 / 60.0 + jitter(rng) + (i % 700 == 350 ? 0.09 : 0.0);
    lengths->push_back(std::round(std::clamp(s, 0.004, 0.2) * 1e4) / 1e4);
  }
  return [lengths](int i) { return (*lengths)[static_cast<size_t>(i) % lengths->size()]; };
}

void Key(ReplayRig& rig, const char* key, bool down) { rig.input.InjectKey(key, down); }

ReplayPlaces Places(const std::string& assets = DefaultAssetsDir()) {
  ReplayPlaces p;
  p.assetsDir = assets;
  return p;
}

// The autopilot drives, with the nitro held on straights: its own hook, wrapped.
void NitroOnStraights(ReplayRig& rig) {
  for (const auto& o : rig.engine->activeScene()->objects()) {
    auto* input = o->GetComponent<mud::vehicle::DrivingInput>();
    if (!input || !input->autopilot) continue;
    input->autopilot = [pilot = input->autopilot](mud::vehicle::VehicleControls& c) {
      if (!pilot(c)) return false;
      c.nitro = std::fabs(c.steer) < 0.15f && c.throttle > 0.9f;
      return true;
    };
  }
}

float LowestBar(ReplayRig& rig, float& lowest) {
  if (const auto* bar = game::GameManager::instance->nitroBar.Get()) lowest = std::min(lowest, bar->value());
  return lowest;
}

std::vector<RunCase> Cases() {
  using M = std::function<void(ReplayRig&)>;
  auto lowest = std::make_shared<float>(1e9f);
  return {
      {"FreeRideAutopilotCompletes", 1, game::keys::kModeFree, true, Steady(60), {}, replay::Outcome::Completed, 120, {}},
      {"RaceAutopilotCompletesInAWindowsUnevenFrames", 1, game::keys::kModeMultiPlayer, true, Window(), {},
       replay::Outcome::Completed, 120, {}},
      {"RaceIdleAtTheStartIsLostToTheRivals", 1, game::keys::kModeMultiPlayer, false, Steady(60), {},
       replay::Outcome::Failed, 150, {}},
      {"TimeTrialIdleRunsOutOfTime", 1, game::keys::kModeTimeTrial, false, Steady(144), {}, replay::Outcome::TimedOut, 90, {}},
      {"TimeTrialAutopilotWithNitroCompletes", 2, game::keys::kModeTimeTrial, true, Steady(50),
       [lowest, wrapped = std::make_shared<bool>(false)](ReplayRig& rig, int, double) {
         if (rig.autopilotOn && !*wrapped) NitroOnStraights(rig), *wrapped = true;
         LowestBar(rig, *lowest);
       },
       replay::Outcome::Completed, 120, M([lowest](ReplayRig&) { EXPECT_LT(*lowest, 90.0f) << "the nitro was never spent"; })},
      {"TimeTrialKeysAndNitroRunOutOfTime", 1, game::keys::kModeTimeTrial, false, Steady(60),
       [](ReplayRig& rig, int, double t) {
         const auto at = [t](double s) { return t >= s && t < s + 1.0 / 60.0 + 1e-9; };
         if (at(4.2)) Key(rig, "Up", true);
         if (at(6.0)) Key(rig, "Left Shift", true);
         if (at(8.5)) Key(rig, "Left Shift", false);
         if (at(9.0)) Key(rig, "Right", true);
         if (at(9.4)) Key(rig, "Right", false);
         if (at(12.0)) Key(rig, "Left", true);
         if (at(12.3)) Key(rig, "Left", false);
         if (at(14.0)) Key(rig, "Space", true);
         if (at(14.6)) Key(rig, "Space", false);
         if (at(16.0)) Key(rig, "Up", false);
         if (at(16.0)) Key(rig, "Down", true);
       },
       replay::Outcome::TimedOut, 200, {}},
      {"FreeRideWithAHeldStartResetsBackToTrackAndPauses", 1, game::keys::kModeFree, true, Window(),
       [](ReplayRig& rig, int, double t) {
         const auto at = [t](double s) { return t >= s && t < s + 0.016; };
         if (at(1.0)) rig.engine->time().SetHeld(true);  // a full-screen ad holds the countdown ...
         if (at(2.5)) rig.engine->time().SetHeld(false);  // ... till it is closed
         if (at(8.0)) Key(rig, "R", true);  // the reset key
         if (at(8.2)) Key(rig, "R", false);
         if (at(10.0)) rig.Click("gamePanel/ResetButton");
         if (at(12.0)) Key(rig, "Backspace", true);  // back to the track
         if (at(12.1)) Key(rig, "Backspace", false);
         if (at(14.0)) Key(rig, "Escape", true);  // pause by key ...
         if (at(14.1)) Key(rig, "Escape", false);
         if (at(15.0)) Key(rig, "Escape", true);  // ... and resume by key
         if (at(15.1)) Key(rig, "Escape", false);
         if (at(17.0)) rig.Click("gamePanel/PauseButton");
         if (at(18.0)) rig.Click("pausePanel/Panel/BackToTrackButton");  // resumes too
         if (at(20.0)) rig.input.SetWindowFocused(false);  // the player looks away: the race pauses
         if (at(21.0)) rig.input.SetWindowFocused(true);
         if (at(22.0)) rig.Click("pausePanel/Panel/ResumeButton");
       },
       replay::Outcome::Completed, 160, M([](ReplayRig& rig) {
         const auto* back = rig.engine->FindComponent<game::BackToTrack>();
         ASSERT_NE(back, nullptr);
         EXPECT_EQ(back->timesUsed(), 2) << "the key and the pause panel's button each put the car back";
       })},
      {"RaceOnThePlayersOwnLevelCompletes", 2, game::keys::kModeMultiPlayer, true, Steady(60), {}, replay::Outcome::Completed,
       150, M([](ReplayRig& rig) {
         EXPECT_EQ(game::GameManager::instance->customLevelId, "my track");
         EXPECT_EQ(rig.Recorder()->replay().header.level, "custom:my track");
       }),
       "my track"},
      // Hard rivals beat the autopilot on level 1; the re-run races the same Hard rivals to the same end.
      {"RaceAgainstHardRivalsIsLostTheSameWay", 1, game::keys::kModeMultiPlayer, true, Steady(60), {}, replay::Outcome::Failed,
       150, M([](ReplayRig& rig) { EXPECT_EQ(rig.Recorder()->replay().header.assists.difficulty, 2); }), nullptr,
       [](ReplayRig& rig) { rig.services.store->SetInt(game::keys::kDifficulty, 2); }},
      // Auto throttle and back-to-track-by-itself, no key pressed: the car runs straight off the track at the
      // first bend, is put back on it by itself, runs off again, until the clock runs out. The re-run, with the
      // help the header names, puts it back at the same steps.
      {"TimeTrialHandsOffIsPutBackOnTheTrackByItself", 1, game::keys::kModeTimeTrial, false, Window(), {},
       replay::Outcome::TimedOut, 160, M([](ReplayRig& rig) {
         const auto* recover = rig.engine->FindComponent<game::AutoRecover>();
         ASSERT_NE(recover, nullptr);
         EXPECT_GE(recover->recoveries(), 1) << "the car that ran off the track was put back by itself";
         EXPECT_EQ(rig.Recorder()->replay().header.assists, (replay::Assists{1, 0, 0, 1, 1})) << "the run's help is in its header";
       }),
       nullptr,
       [](ReplayRig& rig) {
         rig.services.store->SetInt(game::keys::kAutoThrottle, 1);
         rig.services.store->SetInt(game::keys::kAutoRecover, 1);
       }},
  };
}

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RecordedRun : public testing::TestWithParam<RunCase> {};

TEST_P(RecordedRun, ReRunsToTheSameFinalState) {
  const RunCase& c = GetParam();
  // A player's own level: a copy of a built-in one in a levels folder of the case's own.
  const std::filesystem::path levels =
      std::filesystem::temp_directory_path() / ("mudlark-levels-" + std::to_string(::getpid()) + "-" + c.name);
  std::filesystem::remove_all(levels);
  if (c.customName) {
    std::filesystem::create_directories(levels);
    std::filesystem::copy_file(game::levels::LevelFilePath(DefaultAssetsDir(), c.level),
                               levels / (std::string(c.customName) + ".json"));
  }
  SceneContext places;
  if (c.customName) places.customLevelsDir = levels.string();
  ReplayRig rig(places);
  rig.wantAutopilot = c.autopilot;
  if (c.before) c.before(rig);
  ASSERT_TRUE(c.customName ? rig.EnterScene(std::string("Custom ") + c.customName, 0, c.mode) : rig.Enter(c.level, c.mode));
  double t = 0;
  for (int i = 0; t < c.limitSeconds && !(rig.Recorder() && rig.Recorder()->finished()); ++i) {
    if (c.script) c.script(rig, i, t);
    const double dt = c.clock(i);
    rig.Frame(dt);
    t += dt;
  }
  const replay::RunRecorder* recorder = rig.Recorder();
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(recorder->finished()) << "the race was not decided in " << c.limitSeconds << " s";
  if (c.check) c.check(rig);
  const replay::Replay& recorded = recorder->replay();
  EXPECT_EQ(recorded.header.outcome, c.expected) << replay::OutcomeWord(recorded.header.outcome);
  EXPECT_GT(recorded.keyframes.size(), 10u);

  const std::string bytes = replay::Encode(recorded);
  const Verdict verdict = VerifyReplay(bytes, rig.places());
  EXPECT_EQ(verdict.kind, Verdict::Kind::kVerified) << verdict.line;
  EXPECT_TRUE(verdict.line.starts_with("VERIFIED ")) << verdict.line;
  std::filesystem::remove_all(levels);
}

INSTANTIATE_TEST_SUITE_P(EveryModeAndOutcome, RecordedRun, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- what a re-run must find or refuse

// One short run (free ride on level 1, the autopilot driving), recorded once for the cases below.
class ReplayFaults : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ReplayRig rig;
    rig.wantAutopilot = true;
    ASSERT_TRUE(rig.Enter(1, game::keys::kModeFree));
    for (int i = 0; i < 20000 && !rig.Recorder()->finished(); ++i) rig.Frame(1.0 / 60.0);
    ASSERT_TRUE(rig.Recorder()->finished());
    recorded_ = new replay::Replay(rig.Recorder()->replay());
  }
  static void TearDownTestSuite() {
    delete recorded_;
    recorded_ = nullptr;
  }
  static const replay::Replay& Recorded() { return *recorded_; }

  // The assets as the game ships them, in a folder of the test's own that a case may edit.
  std::string CopyOfAssets() {
    const std::filesystem::path to = std::filesystem::temp_directory_path() / ("mudlark-assets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(to);
    std::filesystem::copy(DefaultAssetsDir(), to, std::filesystem::copy_options::recursive);
    copies_.push_back(to);
    return to.string();
  }
  void TearDown() override {
    for (const auto& p : copies_) std::filesystem::remove_all(p);
  }

  // The byte of the encoded file that holds the high mantissa bits of a steering value the car drives by,
  // in a step past the start (the steering's rate limit would swallow a change in the lowest bits). Read off
  // the format: the controls follow the frames.
  static size_t SteerByte(const replay::Replay& r, const std::string& bytes) {
    replay::Replay bare = r;
    bare.controls.clear();
    bare.keyframes.clear();
    size_t at = replay::Encode(bare).size() - 2;  // where the step runs begin
    auto var = [&bytes, &at] {
      uint64_t v = 0;
      for (int shift = 0;; shift += 7) {
        const auto b = static_cast<uint8_t>(bytes[at++]);
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
      }
    };
    const uint64_t runs = var();
    uint64_t step = 0;
    for (uint64_t i = 0; i < runs; ++i) {
      const uint64_t tag = var();
      const uint32_t mask = tag & 31;
      if ((mask & 1) && step > 1200 && std::fabs(r.controls[i].controls.steer) > 0.05f &&
          std::fabs(r.controls[i].controls.steer) < 0.7f)
        return at + 2;  // little-endian: bits 16..23
      at += 4 * static_cast<size_t>(std::popcount(mask & 15u));
      step += (tag >> 5) + 1;
    }
    ADD_FAILURE() << "no steering to change";
    return 0;
  }

  static inline replay::Replay* recorded_ = nullptr;
  std::vector<std::filesystem::path> copies_;
};

TEST_F(ReplayFaults, AChangedControlReRunsToAMismatch) {
  std::string bytes = replay::Encode(Recorded());
  const size_t at = SteerByte(Recorded(), bytes);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);  // a quarter more or less steering, for one step
  ASSERT_TRUE(replay::Decode(bytes).replay) << "still a sound file";
  const Verdict v = VerifyReplay(bytes, Places());
  EXPECT_EQ(v.kind, Verdict::Kind::kMismatch) << v.line;
  EXPECT_EQ(v.line, "MISMATCH at step " + std::to_string(v.step));
  EXPECT_GT(v.step, 1200u) << "nothing before the change can differ";
  EXPECT_LE(v.step, Recorded().header.outcomeSteps);
  EXPECT_EQ(v.ExitCode(), 1);
}

struct Edit {
  const char* name;
  const char* file;  // under the assets folder
  const char* from;  // the first occurrence is replaced
  const char* to;
  const char* refusal;
};

void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }

class EditedAssets : public ReplayFaults, public testing::WithParamInterface<Edit> {};

TEST_P(EditedAssets, RefuseTheReplay) {
  const Edit& e = GetParam();
  const std::string assets = CopyOfAssets();
  const std::string path = assets + "/" + e.file;
  std::string text;
  {
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = text.find(e.from);
  ASSERT_NE(at, std::string::npos) << e.from;
  text.replace(at, std::string(e.from).size(), e.to);
  std::ofstream(path, std::ios::trunc) << text;
  const Verdict v = VerifyReplay(replay::Encode(Recorded()), Places(assets));
  EXPECT_EQ(v.kind, Verdict::Kind::kRefused) << v.line;
  EXPECT_EQ(v.line, e.refusal);
  EXPECT_EQ(v.ExitCode(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    LevelsAndCars, EditedAssets,
    testing::Values(Edit{"TheLevelsTimeAllowance", "levels/level01.json", "\"levelTime\": 35", "\"levelTime\": 36",
                         "level 1 has changed since the run was driven"},
                    Edit{"ThePlayersCarsMass", "cars.json", "\"massKg\": 780", "\"massKg\": 781",
                         "car 1 has changed since the run was driven"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayFaults, ARivalsCarChangedIsRefused) {
  const std::string assets = CopyOfAssets();
  const std::string path = assets + "/cars.json";
  std::ifstream in(path);
  std::string text(std::istreambuf_iterator<char>(in), {});
  in.close();
  // The last car's mass: never the player's car here, but a rival's somewhere.
  const size_t at = text.rfind("\"massKg\": ");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 10, "1");
  std::ofstream(path, std::ios::trunc) << text;
  const Verdict v = VerifyReplay(replay::Encode(Recorded()), Places(assets));
  EXPECT_EQ(v.line, "the rivals' cars have changed since the run was driven");
}

TEST_F(ReplayFaults, OtherRulesAreRefusedByName) {
  replay::Replay other = Recorded();
  other.header.rulesVersion = replay::kRulesVersion + 1;
  const Verdict v = VerifyReplay(replay::Encode(other), Places());
  EXPECT_EQ(v.kind, Verdict::Kind::kRefused);
  EXPECT_EQ(v.line, "recorded under rules version " + std::to_string(replay::kRulesVersion + 1) +
                        "; this game plays version " + std::to_string(replay::kRulesVersion));
}

// A file whose frames would take hours of racing but whose steps are few (the car idles in free ride, which
// no clock ends) stops where its steps run out: a mismatch, found in the time of the race it holds.
TEST_F(ReplayFaults, FramesLongerThanTheirStepsStopWhereTheStepsRunOut) {
  replay::Replay hostile;
  hostile.header = Recorded().header;
  hostile.header.outcomeSteps = 600;
  hostile.header.raceSteps = 0;
  for (int i = 0; i < 600; ++i) replay::AddControls(hostile, {});
  replay::AddFrame(hostile, 1.0 / 3.0, 0, {});
  hostile.frames.back().count = static_cast<uint32_t>(replay::kMaxFrames);  // two million thirds of a second
  ASSERT_TRUE(replay::Decode(replay::Encode(hostile)).replay);
  const Verdict v = VerifyReplay(replay::Encode(hostile), Places());
  EXPECT_EQ(v.kind, Verdict::Kind::kMismatch) << v.line;
  EXPECT_EQ(v.step, 600u);
}

// The command line as a player or a script meets it: the game itself on files on the disk.
TEST_F(ReplayFaults, TheCommandLinePrintsOneLineAndExitsByTheVerdict) {
  const std::filesystem::path dir = CopyOfAssets();  // a folder of the test's own
  const std::string good = (dir / "good.mudreplay").string();
  const std::string changed = (dir / "changed.mudreplay").string();
  const std::string cut = (dir / "cut.mudreplay").string();
  std::string bytes = replay::Encode(Recorded());
  std::ofstream(good, std::ios::binary) << bytes;
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const size_t at = SteerByte(Recorded(), bytes);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  std::ofstream(changed, std::ios::binary) << bytes;
  struct Run {
    std::string out;
    int exit;
  };
  auto run = [](const std::string& file) {
    const std::string command = std::string(MUDLARK_GAME) + " --verify-replay '" + file + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (p && fgets(buffer, sizeof buffer, p)) out += buffer;
    const int status = p ? pclose(p) : -1;
    return Run{out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  };
  const Run ok = run(good);
  EXPECT_EQ(ok.exit, 0);
  EXPECT_EQ(ok.out, "VERIFIED " + game::RaceTimeText(Recorded().header.raceSteps / 120.0) + " 1 free-ride\n");
  const Run mismatch = run(changed);
  EXPECT_EQ(mismatch.exit, 1);
  EXPECT_TRUE(mismatch.out.starts_with("MISMATCH at step ")) << mismatch.out;
  const Run truncated = run(cut);
  EXPECT_EQ(truncated.exit, 2);
  EXPECT_TRUE(truncated.out.starts_with("truncated: ")) << truncated.out;
  const Run missing = run((dir / "nothing-here.mudreplay").string());
  EXPECT_EQ(missing.exit, 2);
  EXPECT_TRUE(missing.out.starts_with("cannot read ")) << missing.out;
  for (const Run* r : {&ok, &mismatch, &truncated, &missing}) EXPECT_EQ(std::count(r->out.begin(), r->out.end(), '\n'), 1) << r->out;
}

}  // namespace
}  // namespace scenes
