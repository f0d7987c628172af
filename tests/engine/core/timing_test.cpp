/*
 * Checks what the engine does with time: how fixed steps, delayed calls, delayed destruction and
 * routines follow the scaled clock, and which waits follow the real one. A shared fixture loads a
 * scene holding one Probe, and the tests then change the time scale or hold the clock and step
 * frames by hand. Due times are approached from both sides, such as 0.9 s and then 1.1 s for a
 * call due at 1 s, because a frame moves the clock by a whole sixtieth.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "probe.h"

namespace mud::test {
namespace {

struct EngineWithScene : ::testing::Test {
  void SetUp() override {
    engine.AddScene("S", [](Engine&, Scene& s) -> BuildSteps {
      s.CreateObject("Host")->AddComponent<Probe>(nullptr, "host");
      co_return;
    });
    engine.LoadSceneImmediately("S");
    host = engine.Find("Host")->GetComponent<Probe>();
  }
  // Seconds here are frame time before scaling. The 1e-9 keeps rounding in the summed t from
  // adding a frame: Run(0.5) gives 30 frames of a sixtieth, not 31.
  void Run(double seconds, double frame = kFrame) {
    for (double t = 0; t < seconds - 1e-9; t += frame) engine.Frame(frame);
  }
  Engine engine;
  Probe* host = nullptr;
};

// Unless the cap applies, expectedSteps is frames * frameSeconds * timeScale * 120: the
// slow-motion row is 120 / 60 * 0.5 * 120 = 120. The hitch row would owe 40 steps for its third of
// a second and runs 8.
struct FixedStepCase {
  const char* name;
  float timeScale;
  double frameSeconds;
  int frames;
  uint64_t expectedSteps;
};
class FixedSteps : public EngineWithScene, public ::testing::WithParamInterface<FixedStepCase> {};

TEST_P(FixedSteps, RunAt120HzOfScaledTime) {
  const auto c = GetParam();
  engine.time().SetTimeScale(c.timeScale);
  for (int i = 0; i < c.frames; ++i) engine.Frame(c.frameSeconds);
  EXPECT_EQ(engine.fixedStepCount(), c.expectedSteps);
  // The probe's own count shows that the steps reach components, not just the engine's counter.
  EXPECT_EQ(static_cast<uint64_t>(host->fixedUpdates), c.expectedSteps);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedSteps,
                         ::testing::Values(FixedStepCase{"OneSecondTwoPerFrame", 1.0f, 1.0 / 60, 60, 120},
                                           FixedStepCase{"PausedNothingSteps", 0.0f, 1.0 / 60, 60, 0},
                                           FixedStepCase{"StuntSlowMotion", 0.5f, 1.0 / 60, 120, 120},
                                           FixedStepCase{"ThirtyFramesASecond", 1.0f, 1.0 / 30, 30, 120},
                                           // A 2 s hitch counts as a third of a second, capped at 8 steps.
                                           FixedStepCase{"HitchCappedAtEightSteps", 1.0f, 2.0, 1, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineWithScene, FrameTimeIsCappedAndScaled) {
  engine.time().SetTimeScale(0.3f);
  engine.Frame(5.0);
  EXPECT_NEAR(engine.time().unscaledDeltaTime(), Time::kMaxFrameSeconds, 1e-9);
  // The cap comes before the scale. 0.3f is about 1.2e-8 away from 0.3, hence the looser tolerance
  // than above.
  EXPECT_NEAR(engine.time().deltaTime(), Time::kMaxFrameSeconds * 0.3, 1e-6);
}

TEST_F(EngineWithScene, DelayedCallsRunInScaledTimeAndOnlyWhileTheirOwnerLives) {
  int once = 0, repeated = 0, orphan = 0;
  host->Invoke("Once", 1.0, [&] { ++once; });
  // Ticks fall due at 0.5 and 1.0 s: one within the first 0.9 s, the second by 1.1 s of scaled
  // time, after which the cancel holds the count at 2.
  host->InvokeRepeating("Tick", 0.5, 0.5, [&] { ++repeated; });
  Run(0.9);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeated, 1);
  engine.time().SetTimeScale(0);
  Run(3);
  EXPECT_EQ(once, 0) << "paused time does not advance delayed calls";
  engine.time().SetTimeScale(1);
  Run(0.2);
  EXPECT_EQ(once, 1);
  EXPECT_TRUE(host->IsInvoking("Tick"));
  host->CancelInvoke("Tick");
  EXPECT_FALSE(host->IsInvoking("Tick"));
  Run(2);
  EXPECT_EQ(repeated, 2);

  auto* doomed = engine.activeScene()->CreateObject("Doomed")->AddComponent<Probe>(nullptr, "d");
  doomed->Invoke("Late", 0.5, [&] { ++orphan; });
  engine.Destroy(&doomed->object());
  Run(1);
  EXPECT_EQ(orphan, 0) << "a delayed call on a destroyed object must not run";
}

TEST_F(EngineWithScene, DelayedDestroyCountsScaledSeconds) {
  Object* o = engine.activeScene()->CreateObject("Temp");
  ObjectRef ref(o);
  engine.Destroy(o, 1.0);
  Run(0.9);
  EXPECT_TRUE(ref);
  Run(0.2);
  EXPECT_FALSE(ref);
}

// Logs a line as each kind of wait passes, so the last line tells where the routine stands. Both
// arguments are references held across suspensions, so the log and the engine must stay alive for
// as long as it can resume.
Routine Steps(std::vector<std::string>& log, Engine& engine) {
  log.push_back("begin");
  co_await NextFrame{};
  log.push_back("next frame");
  co_await WaitForSeconds{1.0};
  log.push_back("scaled");
  co_await WaitForSecondsRealtime{1.0};
  log.push_back("real");
  co_await WaitUntil{[&engine] { return engine.time().timeScale() > 1.5f; }};
  log.push_back("condition");
}

TEST_F(EngineWithScene, RoutinesWaitForFramesScaledRealTimeAndConditions) {
  std::vector<std::string> log;
  host->StartRoutine(Steps(log, engine));
  EXPECT_EQ(log, (std::vector<std::string>{"begin"})) << "the first step runs at once";
  engine.Frame(kFrame);
  EXPECT_EQ(log.back(), "next frame");
  engine.time().SetTimeScale(0);
  Run(2);
  EXPECT_EQ(log.back(), "next frame") << "scaled waits do not pass while paused";
  engine.time().SetTimeScale(1);
  // The scaled wait ends at about 1 s, and the 0.05 s left over is too short for the real-time
  // wait that starts then.
  Run(1.05);
  EXPECT_EQ(log.back(), "scaled");
  engine.time().SetTimeScale(0);
  Run(1.05);
  EXPECT_EQ(log.back(), "real") << "real-time waits pass while paused";
  Run(0.5);
  EXPECT_EQ(log.back(), "real");
  engine.time().SetTimeScale(2);
  engine.Frame(kFrame);
  EXPECT_EQ(log.back(), "condition");
  EXPECT_EQ(engine.routines().Count(), 0u);
}

// The hold a full-screen ad puts on the game: nothing that counts the game's clock moves, whatever the time
// scale says, and the time scale is left for whoever set it.
TEST_F(EngineWithScene, AHeldClockStopsStepsDelayedCallsAndScaledWaitsButNotRealTime) {
  int calls = 0;
  std::vector<std::string> log;
  host->Invoke("Start", 0.5, [&] { ++calls; });
  engine.time().SetTimeScale(0.5f);
  engine.time().SetHeld(true);
  const uint64_t steps = engine.fixedStepCount();
  const double scaled = engine.time().time(), real = engine.time().unscaledTime();
  host->StartRoutine(Steps(log, engine));
  Run(3);
  EXPECT_EQ(engine.fixedStepCount(), steps) << "no physics step under the hold";
  EXPECT_EQ(engine.time().time(), scaled);
  EXPECT_EQ(engine.time().deltaTime(), 0.0);
  EXPECT_NEAR(engine.time().unscaledTime() - real, 3.0, 1e-6) << "real time runs on";
  EXPECT_EQ(calls, 0) << "the delayed call waits";
  EXPECT_EQ(log.back(), "next frame") << "the scaled wait waits";
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.5f) << "the scale is kept, not overwritten";
  engine.time().SetHeld(false);
  // 0.5 s at scale 0.5 is 0.25 s of scaled time, about 30 steps at 120 Hz. The 0.55 s below brings
  // it to 0.525 s, past the 0.5 s delay.
  Run(0.5);
  EXPECT_EQ(calls, 0) << "a quarter of a second of scaled time since the hold: not yet";
  EXPECT_GT(engine.fixedStepCount(), steps + 20);
  Run(0.55);
  EXPECT_EQ(calls, 1) << "due half a second of scaled time after the hold, as it was before it";
}

Routine ZeroWait(int& step) {
  step = 1;
  co_await WaitForSecondsRealtime{0.0};
  step = 2;
}

// Starts its routine once; without started, a new one at every Update would set step back to 1.
// The step pointer must be set before the first Update, which dereferences it.
struct Starter : Component {
  int* step = nullptr;
  bool started = false;
  void Update() override {
    if (!started) {
      started = true;
      StartRoutine(ZeroWait(*step));
    }
  }
};

TEST_F(EngineWithScene, RoutineNeverResumesInTheFrameThatStartedIt) {
  int step = 0;
  auto* starter = engine.activeScene()->CreateObject("Starter")->AddComponent<Starter>();
  starter->step = &step;
  engine.Frame(kFrame);  // Start + Update: the routine starts and waits 0 s
  EXPECT_EQ(step, 1);
  engine.Frame(kFrame);
  EXPECT_EQ(step, 2);
}

// Never returns by itself, so a counter that stands still means the routine was ended from
// outside.
Routine Forever(int& counter) {
  for (;;) {
    ++counter;
    co_await NextFrame{};
  }
}

TEST_F(EngineWithScene, RoutineEndsWithItsObjectAndWhenItsSceneIsLeft) {
  int a = 0, b = 0;
  auto* other = engine.activeScene()->CreateObject("Other")->AddComponent<Probe>(nullptr, "o");
  other->StartRoutine(Forever(a));
  host->StartRoutine(Forever(b));
  Run(0.1);
  engine.Destroy(&other->object());
  // The destruction is given a frame to take effect before the count is read.
  engine.Frame(kFrame);
  const int aAtDestroy = a;
  Run(0.1);
  EXPECT_EQ(a, aAtDestroy);

  engine.AddScene("Next", [](Engine&, Scene&) -> BuildSteps { co_return; });
  engine.LoadScene("Next");
  ASSERT_TRUE(RunUntilScene(engine, "Next"));
  const int bAtLeave = b;
  Run(0.2);
  EXPECT_EQ(b, bAtLeave);
  EXPECT_EQ(engine.routines().Count(), 0u);
}

}  // namespace
}  // namespace mud::test
