// The runner against a fake game: waits on the virtual clock across frames, wait-until timeouts,
// expectations and their failure lines, holds, quit, and scripts that never parsed.
#include "engine/automation/script_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "support/case_name.h"

namespace mud::automation {
namespace {

// An empty optional means the object has no text widget, which is not the same as a widget with
// empty text.
struct FakeObject {
  bool shown = true;
  std::optional<std::string> text;
};

// A game with a frame clock, scene changes applied at the frame boundary, a few objects and a store.
class FakeHost : public AutomationHost {
public:
  // Only EndFrame moves this clock, so however many ticks run between two frames, they see the
  // same time.
  double time = 0.0;
  double frameSeconds = 1.0 / 60.0;
  std::string scene = "Splash";
  // Set by LoadScene and applied by EndFrame; while it holds a value the host reports that it is
  // loading.
  std::optional<std::string> pendingScene;
  std::vector<std::string> buildScenes{"Splash", "Home", "Level 1"};
  // The Expectations cases depend on these defaults: a hidden panel, a text with a trailing space,
  // and a label without a text widget.
  std::map<std::string, FakeObject> objects{{"pausePanel", {.shown = false}},
                                            {"playButton", {.shown = true}},
                                            {"gearText", {.shown = true, .text = "2 "}},
                                            {"label", {.shown = true}}};
  std::map<std::string, int32_t> ints{{"Coins", 150}};
  std::map<std::string, std::string> strings{{"PlayerName", "Ann"}};
  std::vector<std::string> logLines{"race started lap 1"};
  std::set<std::string> events{"Level:Start:1"};
  float timeScale = 0.5f;
  float volume = 0.7f;
  bool hasPlayerCar = true;
  bool autopilot = false;
  struct KeyEvent {
    std::string key;
    bool down;
    double time;
  };
  std::vector<KeyEvent> keys;
  std::string typed;
  std::vector<std::string> calls;  // clicks and invokes, in order
  // Runs last in EndFrame, so a test's hook sees the new time and scene and can change them before
  // the next tick.
  std::function<void(FakeHost&)> onFrame;

  void EndFrame() {
    time += frameSeconds;
    // The exchange empties pendingScene as it is read, so loading ends in the same step that
    // changes the scene.
    if (pendingScene) scene = *std::exchange(pendingScene, std::nullopt);
    if (onFrame) onFrame(*this);
  }

  double VirtualTime() const override { return time; }
  // Accepts a scene's name or its position written as text: "2" means "Level 1". An unknown name
  // fills in the error and leaves any pending load as it was.
  bool LoadScene(const std::string& nameOrIndex, std::string& error) override {
    for (size_t i = 0; i < buildScenes.size(); ++i) {
      if (buildScenes[i] == nameOrIndex || std::to_string(i) == nameOrIndex) {
        pendingScene = buildScenes[i];
        return true;
      }
    }
    error = "no scene named " + nameOrIndex;
    return false;
  }
  std::string CurrentSceneName() const override { return scene; }
  bool IsSceneLoading() const override { return pendingScene.has_value(); }
  std::string SceneLoadFailure() const override { return loadFailure; }
  std::string loadFailure;  // what the game says of the last load once it is over
  bool FindObject(const std::string& name) const override { return objects.count(name) > 0; }
  // False for a hidden object and for a missing one; FindObject tells the two apart.
  bool IsShown(const std::string& name) const override {
    auto it = objects.find(name);
    return it != objects.end() && it->second.shown;
  }
  std::optional<std::string> TextOf(const std::string& name) const override {
    auto it = objects.find(name);
    return it == objects.end() ? std::nullopt : it->second.text;
  }
  // Only a shown object can be clicked, and a refused click is not recorded in calls.
  bool Click(const std::string& name, std::string& error) override {
    if (!IsShown(name)) {
      error = "no button named " + name;
      return false;
    }
    calls.push_back("click " + name);
    return true;
  }
  // GameManager is the only component here. A call without an argument is recorded with "-", so it
  // can be told from a call with an empty one.
  bool Invoke(const std::string& className, const std::string& operation, const std::optional<std::string>& argument,
              std::string& error) override {
    if (className != "GameManager") {
      error = "no component " + className;
      return false;
    }
    calls.push_back(className + "." + operation + "(" + argument.value_or("-") + ")");
    return true;
  }
  void Key(const std::string& key, bool down) override { keys.push_back({key, down, time}); }
  // Names must match exactly: "Left Shift" is a key but "Shift" is not, and neither "Enter" nor
  // "Esc" is listed.
  std::set<std::string> keyNames{"Up", "Space", "Escape", "Return", "W", "Left Shift"};
  bool IsKeyName(const std::string& key) const override { return keyNames.count(key) > 0; }
  void TypeText(const std::string& text) override { typed += text; }
  bool SetAutopilot(bool on, std::string& error) override {
    if (!hasPlayerCar) {
      error = "no player car";
      return false;
    }
    autopilot = on;
    return true;
  }
  // A missing key reads as 0. The tests rely on this: they set a pref called "after" to 1 in the
  // script and read 0 as proof that the line never ran.
  int32_t PrefInt(const std::string& key) const override {
    auto it = ints.find(key);
    return it == ints.end() ? 0 : it->second;
  }
  std::string PrefString(const std::string& key) const override {
    auto it = strings.find(key);
    return it == strings.end() ? "" : it->second;
  }
  void SetPrefInt(const std::string& key, int32_t v) override { ints[key] = v; }
  void SetPrefString(const std::string& key, const std::string& v) override { strings[key] = v; }
  // Matches any part of a line, not only a whole line.
  bool LogContains(const std::string& s) const override {
    for (const auto& line : logLines)
      if (line.find(s) != std::string::npos) return true;
    return false;
  }
  bool EventSent(const std::string& name) const override { return events.count(name) > 0; }
  float TimeScale() const override { return timeScale; }
  float Volume() const override { return volume; }
  // Fails each time, which gives the Expectations cases a host error to find in the failure line.
  bool Screenshot(const std::string& path, std::string& error) override {
    error = "screenshot needs a window";
    return false;
  }
};

// For scripts expected to parse. The name "t.txt" is the prefix the tests look for in failure
// lines, and the runner works on the caller's host, so later changes to that host take effect.
ScriptRunner MakeRunner(const std::string& source, FakeHost& host) {
  Script script = ParseScript(source, "t.txt");
  EXPECT_TRUE(script.ok()) << (script.ok() ? "" : script.errors.front());
  return ScriptRunner(std::move(script), host);
}

// Ticks once per frame like the app does; returns how many frames passed before the run ended.
int RunToEnd(ScriptRunner& runner, FakeHost& host, int maxFrames = 100000) {
  for (int frames = 0; frames <= maxFrames; ++frames) {
    // The tick comes before the frame ends, so a script that finishes on its first tick returns 0.
    if (runner.Tick() != RunStatus::Running) return frames;
    host.EndFrame();
  }
  ADD_FAILURE() << "script still running after " << maxFrames << " frames";
  // No real run returns -1, so a caller comparing frame counts fails as well.
  return -1;
}

class RunnerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Log::SetQuiet(true);
    // Recent log lines outlive a single test; without this, Log::Contains could find a line that
    // an earlier test wrote.
    Log::ClearRecent();
  }
  void TearDown() override { Log::SetQuiet(false); }
  FakeHost host;
};

struct WaitCase {
  int fps;
  double seconds;
  int frames;  // the first frame whose virtual time reaches the wait's end
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << "wait " << c.seconds << " at " << c.fps << " fps"; }

// Takes the fake host and log handling from RunnerTest and adds the parameter.
class WaitTest : public RunnerTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, SpansFramesOnTheVirtualClock) {
  const WaitCase& c = GetParam();
  host.frameSeconds = 1.0 / c.fps;
  ScriptRunner runner =
      MakeRunner("set pref int before 1\nwait " + std::to_string(c.seconds) + "\nset pref int after 1\n", host);
  // One tick runs the first set and reaches the wait. Only a wait of 0 lets the same tick go on to
  // the last line.
  RunStatus first = runner.Tick();
  EXPECT_EQ(host.PrefInt("before"), 1);
  EXPECT_EQ(host.PrefInt("after"), c.frames == 0 ? 1 : 0);
  int frames = 0;
  if (first == RunStatus::Running) {
    host.EndFrame();
    // The 1 is the frame ended just above; RunToEnd counts the ones after it.
    frames = 1 + RunToEnd(runner, host);
  }
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(host.PrefInt("after"), 1);
  EXPECT_EQ(runner.status(), RunStatus::Finished);
  EXPECT_EQ(runner.ExitCode(), 0);
}

// Where the wait falls between frames, the next frame ends it: at 7 fps ten frames make 1.43 s and
// eleven make 1.57 s, so 1.5 s takes 11. Elsewhere the count is seconds times fps, such as 144 *
// 0.25 = 36.
INSTANTIATE_TEST_SUITE_P(Clock, WaitTest,
                         ::testing::Values(WaitCase{60, 1.0, 60}, WaitCase{60, 1.5, 90}, WaitCase{7, 1.5, 11},
                                           WaitCase{144, 0.25, 36}, WaitCase{60, 0.0, 0}, WaitCase{30, 10.0, 300}),
                         [](const auto& info) {
                           // "Wait1_5sAt60fps": the seconds with '_' for the point.
                           std::string seconds = std::to_string(info.param.seconds);
                           // std::to_string writes six decimals. "1.500000" becomes "1.5" and
                           // "10.000000" becomes "10."; the point protects the zero in front of
                           // it, and the next line then drops the point.
                           seconds.erase(seconds.find_last_not_of('0') + 1);
                           if (seconds.back() == '.') seconds.pop_back();
                           for (char& ch : seconds)
                             if (ch == '.') ch = '_';
                           return "Wait" + seconds + "sAt" + std::to_string(info.param.fps) + "fps";
                         });

TEST_F(RunnerTest, WaitDoesNotEndBeforeItsTime) {
  ScriptRunner runner = MakeRunner("wait 1\nset pref int after 1", host);
  // These ticks run at 0/60 to 58/60 s and the loop leaves the clock at 59/60. The EndFrame
  // further down brings it to a full second, where the wait ends.
  for (int frame = 0; frame < 59; ++frame) {
    ASSERT_EQ(runner.Tick(), RunStatus::Running);
    EXPECT_EQ(runner.CurrentLine(), 1);
    host.EndFrame();
  }
  EXPECT_EQ(host.PrefInt("after"), 0);
  host.EndFrame();
  EXPECT_EQ(runner.Tick(), RunStatus::Finished);
  EXPECT_EQ(host.PrefInt("after"), 1);
}

TEST_F(RunnerTest, InstantCommandsInARowRunInOneFrame) {
  ScriptRunner runner = MakeRunner(
      "set pref int Coins 5\nset pref str PlayerName \"Bo\"\nclick playButton\nclick GameManager.LoadLevel(3)\n"
      "click GameManager.Restart\nautopilot on\nexpect pref int Coins 5\n"
      "expect pref str PlayerName \"Bo\"\n",
      host);
  // A single tick runs all eight commands, and the two expectations already see the values set
  // earlier in that tick.
  EXPECT_EQ(runner.Tick(), RunStatus::Finished);
  EXPECT_EQ(host.ints["Coins"], 5);
  EXPECT_EQ(host.strings["PlayerName"], "Bo");
  // The order matters as well as the content; "Restart(-)" shows that no argument was passed.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"click playButton", "GameManager.LoadLevel(3)", "GameManager.Restart(-)"}));
  EXPECT_TRUE(host.autopilot);
}

// Keys and text reach the game in the next frame; the command after them must see what they did
// (a name typed, then OK clicked, confirms that name).
TEST_F(RunnerTest, InputCommandsLetTheirFrameComeBeforeTheNextCommand) {
  // Four ticks in all: the first types, the second clicks and presses Up, the third releases it,
  // and the fourth does the last click.
  ScriptRunner runner = MakeRunner("type abc\nclick okButton\nkey down Up\nkey up Up\nclick okButton\n", host);
  // Added after the runner exists, which works because an object is looked up when its command
  // runs.
  host.objects["okButton"] = {.shown = true};
  EXPECT_EQ(runner.Tick(), RunStatus::Running);
  EXPECT_EQ(host.typed, "abc");
  // The click must not share the frame of the typing, or it would confirm the name before the text
  // arrived.
  EXPECT_TRUE(host.calls.empty());
  host.EndFrame();
  EXPECT_EQ(runner.Tick(), RunStatus::Running);  // the click, then the key press ends the frame
  EXPECT_EQ(host.calls.size(), 1u);
  ASSERT_EQ(host.keys.size(), 1u);
  host.EndFrame();
  EXPECT_EQ(runner.Tick(), RunStatus::Running);  // the release gets a frame of its own
  ASSERT_EQ(host.keys.size(), 2u);
  // Strictly later, since a press and release at the same time would leave the game no frame with
  // the key down.
  EXPECT_GT(host.keys[1].time, host.keys[0].time);
  host.EndFrame();
  EXPECT_EQ(runner.Tick(), RunStatus::Finished);
  EXPECT_EQ(host.calls.size(), 2u);
}

TEST_F(RunnerTest, LoadWaitsUntilTheSceneIsActive) {
  // The second load goes by index, and the scene name after expect may contain a space without
  // quotes.
  ScriptRunner runner = MakeRunner("load Home\nexpect scene Home\nload 2\nexpect scene Level 1\n", host);
  EXPECT_EQ(runner.Tick(), RunStatus::Running);  // the change lands at the frame boundary
  // RunToEnd first ticks again with no time passed, so the load is still pending. The first frame
  // brings Home, the second brings Level 1, and the script ends there.
  EXPECT_EQ(RunToEnd(runner, host), 2);
  EXPECT_EQ(runner.status(), RunStatus::Finished);
  EXPECT_EQ(host.scene, "Level 1");
}

TEST_F(RunnerTest, LoadOfAnUnknownSceneFails) {
  ScriptRunner runner = MakeRunner("wait 0\nload Nowhere\n", host);
  EXPECT_EQ(runner.Tick(), RunStatus::Failed);
  EXPECT_EQ(runner.failure(), "t.txt:2: expected scene \"Nowhere\" to load, saw no scene named Nowhere");
}

// The load ends, but not in the scene asked for (its build failed and the game went elsewhere): the script
// fails there, with what the game says, instead of running on in the wrong scene.
TEST_F(RunnerTest, LoadThatEndsElsewhereFailsWithTheGamesReason) {
  // The hook runs in the same EndFrame that applies the scene, so no tick ever sees Level 1
  // active.
  host.onFrame = [](FakeHost& h) {
    if (h.scene == "Level 1") {
      h.scene = "Home";
      h.loadFailure = "it fail to build (level01.json: route: missing) and \"Home\" shown instead";
    }
  };
  ScriptRunner runner = MakeRunner("load Level 1\nset pref int after 1\n", host);
  RunToEnd(runner, host);
  EXPECT_EQ(runner.status(), RunStatus::Failed);
  EXPECT_EQ(runner.failure(), "t.txt:1: expected scene \"Level 1\" loaded, saw it fail to build "
                              "(level01.json: route: missing) and \"Home\" shown instead");
  EXPECT_EQ(host.PrefInt("after"), 0) << "the script stops at the load";
}

TEST_F(RunnerTest, LoadThatNeverCompletesTimesOut) {
  // EndFrame makes Home the current scene and the hook at once marks it pending again. Having the
  // right name is therefore not enough: the load has to be over too.
  host.onFrame = [](FakeHost& h) { h.pendingScene = "Home"; };  // a load that never activates
  ScriptRunner runner = MakeRunner("load Home\n", host);
  // 30 s at 60 fps.
  EXPECT_EQ(RunToEnd(runner, host), 1800);
  EXPECT_EQ(runner.failure(),
            "t.txt:1: expected scene \"Home\" loaded within 30 s, saw it still loading in \"Home\"");
}

TEST_F(RunnerTest, WaitUntilContinuesInTheFrameTheConditionHolds) {
  host.onFrame = [](FakeHost& h) {
    // The clock is a sum of rounded sixtieths and may land just short of 2, so the small slack
    // keeps the change on frame 120.
    if (h.time >= 2.0 - 1e-9) h.scene = "Home";
    if (h.time >= 3.0 - 1e-9) h.objects["pausePanel"].shown = true;
  };
  ScriptRunner runner =
      MakeRunner("wait-until scene Home timeout 5\nset pref int sawHome 1\nwait-until shown pausePanel\n"
                 "set pref int sawPanel 1\n",
                 host);
  int frames = 0;
  while (runner.Tick() == RunStatus::Running && frames < 1000) {
    // Checked after each tick: the pref must be set in the very frame the scene changes, neither
    // before nor after.
    EXPECT_EQ(host.PrefInt("sawHome"), host.scene == "Home" ? 1 : 0) << "at frame " << frames;
    host.EndFrame();
    ++frames;
  }
  // The panel shows at 3 s, and 3 * 60 = 180. The limit of 1000 in the loop only stops a run that
  // would not end.
  EXPECT_EQ(frames, 180);
  EXPECT_EQ(runner.status(), RunStatus::Finished);
  EXPECT_EQ(host.PrefInt("sawPanel"), 1);
}

struct TimeoutCase {
  const char* source;
  // Counted from the start of the script, so it includes any wait that comes before the
  // wait-until.
  int frames;  // frames until the timeout fires
  const char* failure;
  const char* name = nullptr;
};
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << "'" << c.source << "'"; }

class TimeoutTest : public RunnerTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TimeoutTest, FailsWithFileLineAndWhatWasSeen) {
  ScriptRunner runner = MakeRunner(GetParam().source, host);
  EXPECT_EQ(RunToEnd(runner, host), GetParam().frames);
  EXPECT_EQ(runner.status(), RunStatus::Failed);
  EXPECT_EQ(runner.ExitCode(), 1);
  EXPECT_EQ(runner.failure(), GetParam().failure);
  // The failure goes to the log as well as to failure().
  EXPECT_TRUE(Log::Contains(GetParam().failure));
}

// A timeout starts with its own command: 0.5 s of waiting and 2 s of timeout make 30 + 120 = 150
// frames. Without a timeout the limit is 30 s, or 1800 frames. A timeout of 0 fails on the first
// tick. Comments and blank lines count towards the line number.
INSTANTIATE_TEST_SUITE_P(
    Waits, TimeoutTest,
    ::testing::Values(
        TimeoutCase{"wait 0.5\nwait-until shown pausePanel timeout 2\n", 150,
                    "t.txt:2: expected pausePanel shown within 2 s, saw it hidden"},
        TimeoutCase{"wait-until shown ghost timeout 1\n", 60, "t.txt:1: expected ghost shown within 1 s, saw no object named ghost"},
        TimeoutCase{"# wait for the track\n\nwait-until scene Level 1 timeout 3\n", 180,
                    "t.txt:3: expected scene \"Level 1\" within 3 s, saw \"Splash\""},
        TimeoutCase{"wait-until shown pausePanel\n", 1800, "t.txt:1: expected pausePanel shown within 30 s, saw it hidden"},
        TimeoutCase{"wait-until scene Home timeout 0\n", 0, "t.txt:1: expected scene \"Home\" within 0 s, saw \"Splash\""}),
    test::NameFromSource{});

struct ExpectCase {
  const char* source;
  const char* failure;  // "" when the line passes
  // Changes the host before the script runs. A plain function pointer, so a lambda given here
  // cannot capture anything.
  void (*setup)(FakeHost&) = nullptr;
  const char* name = nullptr;  // where the source alone would read like another case's
};
void PrintTo(const ExpectCase& c, std::ostream* os) { *os << "'" << c.source << "'"; }

class ExpectTest : public RunnerTest, public ::testing::WithParamInterface<ExpectCase> {};

TEST_P(ExpectTest, PassesOrFailsWithTheLine) {
  const ExpectCase& c = GetParam();
  if (c.setup) c.setup(host);
  ScriptRunner runner = MakeRunner(std::string("wait 0\n") + c.source + "\nset pref int after 1\n", host);
  // One tick is enough, because each case either passes or fails without waiting for a frame.
  RunStatus status = runner.Tick();
  if (std::string(c.failure).empty()) {
    EXPECT_EQ(status, RunStatus::Finished) << runner.failure();
    EXPECT_EQ(runner.ExitCode(), 0);
    EXPECT_EQ(host.PrefInt("after"), 1);
  } else {
    EXPECT_EQ(status, RunStatus::Failed);
    EXPECT_EQ(runner.ExitCode(), 1);
    EXPECT_EQ(runner.failure(), std::string("t.txt:2: ") + c.failure);
    EXPECT_EQ(host.PrefInt("after"), 0) << "the run goes on after a failure";
    EXPECT_TRUE(Log::Contains(runner.failure()));
  }
}

// Ranges include both ends: 150 fits 100..150 and 150..200 but not 151..200. A missing object
// counts as hidden, yet fails shown and text with its own message. Text must match to the last
// space. Time scale has a small tolerance, so 0.5004 passes for 0.5 while 0.3 does not.
INSTANTIATE_TEST_SUITE_P(
    Expectations, ExpectTest,
    ::testing::Values(
        ExpectCase{"expect scene Splash", ""},
        ExpectCase{"expect scene Home", "expected scene \"Home\", saw \"Splash\""},
        ExpectCase{"expect scene Home", "expected scene \"Home\", saw \"Splash\" (loading)",
                   [](FakeHost& h) { h.pendingScene = "Home"; }, "expect_scene_Home_while_it_loads"},
        ExpectCase{"expect shown playButton", ""},
        ExpectCase{"expect shown pausePanel", "expected pausePanel shown, saw it hidden"},
        ExpectCase{"expect shown ghost", "expected ghost shown, saw no object named ghost"},
        ExpectCase{"expect hidden pausePanel", ""},
        ExpectCase{"expect hidden ghost", ""},
        ExpectCase{"expect hidden playButton", "expected playButton hidden, saw it shown"},
        ExpectCase{"expect text gearText \"2 \"", ""},
        ExpectCase{"expect text gearText \"2\"", "expected text of gearText \"2\", saw \"2 \"", nullptr,
                   "expect_text_gearText_2_without_its_space"},
        ExpectCase{"expect text label \"x\"", "expected text of label \"x\", saw no text widget on label"},
        ExpectCase{"expect text ghost \"x\"", "expected text of ghost \"x\", saw no object named ghost"},
        ExpectCase{"expect pref int Coins 150", ""},
        ExpectCase{"expect pref int Coins 149", "expected pref int Coins 149, saw 150"},
        ExpectCase{"expect pref int Coins 100..150", ""},
        ExpectCase{"expect pref int Coins 150..200", ""},
        ExpectCase{"expect pref int Coins 151..200", "expected pref int Coins in 151..200, saw 150"},
        ExpectCase{"expect pref int Coins -10..149", "expected pref int Coins in -10..149, saw 150"},
        ExpectCase{"expect pref int Missing 0", ""},
        ExpectCase{"expect pref str PlayerName \"Ann\"", ""},
        ExpectCase{"expect pref str PlayerName \"Bob\"", "expected pref str PlayerName \"Bob\", saw \"Ann\""},
        ExpectCase{"expect pref str Missing \"\"", ""},
        ExpectCase{"expect log \"race started\"", ""},
        ExpectCase{"expect log \"race ended\"", "expected a log line containing \"race ended\", saw none"},
        ExpectCase{"expect event \"Level:Start:1\"", ""},
        ExpectCase{"expect event \"Level:Complete:1\"", "expected design event \"Level:Complete:1\" sent, saw none"},
        ExpectCase{"expect timescale 0.5", ""},
        ExpectCase{"expect timescale 0.5004", ""},
        ExpectCase{"expect timescale 0.3", "expected timescale 0.3, saw 0.5"},
        ExpectCase{"expect volume 0.7", ""},
        ExpectCase{"expect volume 1", "expected volume 1, saw 0.7"},
        ExpectCase{"click ghost", "expected to click ghost, saw no button named ghost"},
        ExpectCase{"click Nobody.Run(1)", "expected to click Nobody.Run(1), saw no component Nobody"},
        ExpectCase{"screenshot shot.png", "expected screenshot shot.png, saw screenshot needs a window"},
        ExpectCase{"autopilot on", "expected autopilot on, saw no player car", [](FakeHost& h) { h.hasPlayerCar = false; }}),
    test::NameFromSource{});

TEST_F(RunnerTest, AFailedRunStaysFailed) {
  ScriptRunner runner = MakeRunner("expect scene Home\nset pref int after 1\n", host);
  EXPECT_EQ(runner.Tick(), RunStatus::Failed);
  // The expectation would hold from here on, so a runner that tried the line again would pass.
  host.scene = "Home";
  host.EndFrame();
  EXPECT_EQ(runner.Tick(), RunStatus::Failed);
  EXPECT_EQ(host.PrefInt("after"), 0);
  EXPECT_EQ(runner.ExitCode(), 1);
}

TEST_F(RunnerTest, HoldReleasesTheKeyAfterItsSeconds) {
  ScriptRunner runner = MakeRunner("hold Up 0.5\nset pref int after 1\nhold Space 0\n", host);
  // Half a second is 30 frames. The release, the set and the whole second hold then run in that
  // same tick and add no frames.
  EXPECT_EQ(RunToEnd(runner, host), 30);
  ASSERT_EQ(host.keys.size(), 4u);
  EXPECT_EQ(host.keys[0].key, "Up");
  EXPECT_TRUE(host.keys[0].down);
  EXPECT_DOUBLE_EQ(host.keys[0].time, 0.0);
  EXPECT_EQ(host.keys[1].key, "Up");
  EXPECT_FALSE(host.keys[1].down);
  EXPECT_NEAR(host.keys[1].time, 0.5, 1e-9);
  EXPECT_EQ(host.PrefInt("after"), 1);
  EXPECT_EQ(host.keys[2].key, "Space");
  EXPECT_TRUE(host.keys[2].down);
  EXPECT_FALSE(host.keys[3].down);
  // A hold of 0 presses and releases within one tick, unlike key down and key up, which each end
  // their frame.
  EXPECT_EQ(host.keys[2].time, host.keys[3].time);
}

// A key the input layer has no name for (misspelt, a modifier without its side) is refused
// before anything runs, with the syntax faults, each on its line; nothing is pressed.
TEST_F(RunnerTest, KeysTheInputLayerDoesNotNameFailTheScriptBeforeItRuns) {
  Script script = ParseScript(
      "set pref int before 1\nkey down Enter\nkey up Space\nhold Shift 1\nwait nope\nhold Esc 0.5\n", "k.mud");
  // The parser cannot judge key names, since only the host knows them, so the three bad ones are
  // not among its errors.
  ASSERT_EQ(script.errors.size(), 1u) << "only the wait is a syntax fault";
  // The constructor checks the keys against the host, which is why the status is already Failed
  // before the first tick.
  ScriptRunner runner(std::move(script), host);
  EXPECT_EQ(runner.status(), RunStatus::Failed);
  EXPECT_EQ(runner.ExitCode(), 1);
  EXPECT_EQ(runner.Tick(), RunStatus::Failed);
  EXPECT_TRUE(host.keys.empty());
  EXPECT_EQ(host.PrefInt("before"), 0) << "nothing ran";
  const std::string& f = runner.failure();
  // Positions in the failure text, compared below to prove that key faults and syntax faults are
  // merged in line order.
  const size_t enter = f.find("k.mud:2: no key named 'Enter'"), shift = f.find("k.mud:4: no key named 'Shift'"),
               wait = f.find("k.mud:5:"), escape = f.find("k.mud:6: no key named 'Esc'");
  EXPECT_NE(enter, std::string::npos) << f;
  EXPECT_NE(shift, std::string::npos) << f;
  EXPECT_NE(escape, std::string::npos) << f;
  EXPECT_LT(enter, shift) << "in line order: " << f;
  EXPECT_LT(shift, wait) << "in line order: " << f;
  // This also proves that the wait fault is present: if it were not found, its position would be
  // npos, which is not less than escape.
  EXPECT_LT(wait, escape) << "in line order: " << f;
  EXPECT_EQ(f.find("k.mud:3"), std::string::npos) << "Space is a key: " << f;
}

TEST_F(RunnerTest, HoldKeepsTheKeyDownWhileWaiting) {
  ScriptRunner runner = MakeRunner("hold Up 1\n", host);
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_EQ(runner.Tick(), RunStatus::Running);
    host.EndFrame();
  }
  // After half the hold there is one press and no release, and the press is not repeated each
  // frame.
  EXPECT_EQ(host.keys.size(), 1u);
}

TEST_F(RunnerTest, QuitFinishesAndSkipsTheRest) {
  // The expectation after quit would fail if it were reached, so a clean finish proves that it was
  // skipped.
  ScriptRunner runner = MakeRunner("set pref int a 1\nquit\nexpect scene Nowhere\nset pref int b 1\n", host);
  EXPECT_EQ(runner.Tick(), RunStatus::Finished);
  EXPECT_EQ(runner.ExitCode(), 0);
  EXPECT_EQ(host.PrefInt("a"), 1);
  EXPECT_EQ(host.PrefInt("b"), 0);
}

TEST_F(RunnerTest, EndOfScriptFinishesAndLaterTicksDoNothing) {
  ScriptRunner runner = MakeRunner("click playButton\n", host);
  EXPECT_EQ(runner.Tick(), RunStatus::Finished);
  EXPECT_EQ(runner.Tick(), RunStatus::Finished);
  // The finished runner must not start over and click a second time.
  EXPECT_EQ(host.calls.size(), 1u);
  // Script lines count from 1, so 0 means that no command is current.
  EXPECT_EQ(runner.CurrentLine(), 0);
}

TEST_F(RunnerTest, ParseErrorsFailBeforeAnythingRuns) {
  // The first line is valid, yet it must not run: one bad line anywhere stops the whole script.
  Script script = ParseScript("set pref int a 1\nbogus\nwait x\n", "bad.txt");
  ScriptRunner runner(std::move(script), host);
  EXPECT_EQ(runner.status(), RunStatus::Failed);
  EXPECT_EQ(runner.Tick(), RunStatus::Failed);
  EXPECT_EQ(runner.ExitCode(), 1);
  EXPECT_EQ(host.PrefInt("a"), 0);
  // The errors are joined with line breaks in script order, so one run reports them all.
  EXPECT_EQ(runner.failure(),
            "bad.txt:2: unknown command 'bogus'\nbad.txt:3: wait must be a number of seconds >= 0, got 'x'");
  EXPECT_TRUE(Log::Contains("bad.txt:2: unknown command 'bogus'"));
  EXPECT_TRUE(Log::Contains("bad.txt:3: wait must be"));
}

}  // namespace
}  // namespace mud::automation

namespace mud::automation {
namespace {

// ---------------------------------------------------------------- questions answered for the player

struct NamesCase {
  const char* source;
  // Whether the script refers to the object "TermsOfServiceDialog", the one name this test asks
  // about.
  bool names;
  const char* name = nullptr;
};

class NamesObjectTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NamesObjectTest, CountsOnlyObjectArgumentsAndWholePathParts) {
  Log::SetQuiet(true);
  FakeHost host;
  Script script = ParseScript(GetParam().source, "t.txt");
  ASSERT_TRUE(script.ok()) << script.errors.front();
  ScriptRunner runner(std::move(script), host);
  // Asked before any tick, so the answer comes from the script's text and not from what has run;
  // the fake host has no such object.
  EXPECT_EQ(runner.NamesObject("TermsOfServiceDialog"), GetParam().names) << GetParam().source;
  Log::SetQuiet(false);
}

// The name counts as any whole part of a slash-separated path, first or last. It does not count
// inside a method's name, in the text of a log expectation, or as the beginning of a longer name.
INSTANTIATE_TEST_SUITE_P(
    Scripts, NamesObjectTest,
    ::testing::Values(NamesCase{"click TermsOfServiceDialog/AcceptButton\n", true},
                      NamesCase{"wait-until shown TermsOfServiceDialog timeout 5\n", true},
                      NamesCase{"expect hidden Canvas/TermsOfServiceDialog\n", true},
                      NamesCase{"expect text TermsOfServiceDialog/Body \"x\"\n", true},
                      NamesCase{"wait-until scene Home\nclick PlayButton\n", false},
                      NamesCase{"click AdsPluginScript.TermsOfServiceDialogClosed\n", false},
                      NamesCase{"expect log \"TermsOfServiceDialog\"\n", false},
                      NamesCase{"click TermsOfServiceDialogs/AcceptButton\n", false}),
    test::NameFromSource{});

TEST(StandingClick, ClicksTheButtonOnceWhenItShowsBeforeTheScriptRunsOn) {
  Log::SetQuiet(true);
  Log::ClearRecent();
  FakeHost host;
  // The fake host keeps the whole path as one key and does not split it at the slash.
  host.objects["Dialog/Accept"] = {.shown = false};
  int frame = 0;
  host.onFrame = [&frame](FakeHost& h) {
    // The button shows on the third frame, while the script is still in its wait of 0.2 s, which
    // lasts 12 frames.
    if (++frame == 3) h.objects["Dialog/Accept"].shown = true;
    // The button's own effect: the dialog goes once it is clicked.
    if (!h.calls.empty() && h.calls.back() == "click Dialog/Accept") h.objects["Dialog/Accept"].shown = false;
  };
  ScriptRunner runner = MakeRunner("wait 0.2\nclick playButton\n", host);
  // No script line asks for this click: the runner watches for the button during its ticks and
  // logs the given text.
  runner.AddStandingClick("Dialog/Accept", "accepted for the player");
  // The exact frame count does not matter here; the check only rules out the -1 of a run that
  // never ended.
  EXPECT_GE(RunToEnd(runner, host), 0);
  EXPECT_EQ(runner.status(), RunStatus::Finished);
  // Two calls in all: the standing click came once, ahead of the script's own click, although the
  // runner kept ticking afterwards.
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0], "click Dialog/Accept");
  EXPECT_EQ(host.calls[1], "click playButton");
  EXPECT_TRUE(Log::Contains("accepted for the player"));
  Log::SetQuiet(false);
}

}  // namespace
}  // namespace mud::automation
