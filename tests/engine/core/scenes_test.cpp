/*
 * Exercises scene loading end to end: builders go into an Engine's catalogue, loads are asked for
 * by name or index, and frames are stepped by hand until the scene changes. A builder is a
 * coroutine whose co_yield hands back a progress fraction, so an asynchronous load can be watched,
 * held or broken off between chunks. LoadSceneImmediately needs no frame, while the other loads
 * are given frames before their outcome is checked. The recent log lines are shared through static
 * calls, so a test that reads them clears them first.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "probe.h"

namespace mud::test {
namespace {

// A scene that takes `chunks` frames of work to build.
SceneBuilder ChunkedScene(int chunks, std::string rootName) {
  // Both values are captured by copy because the builder runs after this function has returned.
  // The captures live in the lambda, not in the coroutine's own frame, so the stored builder has
  // to outlive the build it started.
  return [chunks, rootName](Engine&, Scene& s) -> BuildSteps {
    for (int i = 0; i < chunks; ++i) {
      s.CreateObject(rootName + std::to_string(i));
      // The cast makes this a float division: four chunks yield 0.25, 0.5, 0.75 and 1, where whole
      // numbers would give 0 until the last.
      co_yield static_cast<float>(i + 1) / chunks;
    }
  };
}

TEST(Scenes, CatalogueAddressesScenesByIndexAndName) {
  Engine engine;
  EXPECT_EQ(engine.AddScene("Boot", ChunkedScene(1, "b")), 0);
  EXPECT_EQ(engine.AddScene("Home", ChunkedScene(1, "h")), 1);
  EXPECT_EQ(engine.BuildIndexOf("Home"), 1);
  EXPECT_EQ(engine.BuildIndexOf("Nowhere"), -1);
  EXPECT_EQ(engine.SceneNameAt(0), "Boot");
  engine.LoadScene(1);
  engine.Frame(kFrame);
  ASSERT_NE(engine.activeScene(), nullptr);
  EXPECT_EQ(engine.activeScene()->name(), "Home");
  EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
}

// Scenes made on demand: the resolver is asked only for names the catalogue lacks, what it builds joins the
// catalogue once under that name, and a name it refuses stays unknown to every kind of load.
TEST(Scenes, ResolverAddsScenesByNameOnDemand) {
  Engine engine;
  engine.AddScene("Home", ChunkedScene(1, "h"));
  std::vector<std::string> asked;
  engine.SetSceneResolver([&asked](std::string_view name) -> SceneBuilder {
    asked.emplace_back(name);
    // An empty SceneBuilder is how a resolver refuses a name; "Other" below takes that path.
    return name.starts_with("Made ") ? ChunkedScene(1, "made") : SceneBuilder();
  });
  EXPECT_EQ(engine.FindOrResolveScene("Home"), 0);
  EXPECT_TRUE(asked.empty()) << "the catalogue answers first";
  EXPECT_EQ(engine.FindOrResolveScene("Made one"), 1);
  EXPECT_EQ(engine.FindOrResolveScene("Made one"), 1);
  EXPECT_EQ(asked.size(), 1u) << "found once, kept";
  EXPECT_EQ(engine.BuildIndexOf("Made one"), 1);
  EXPECT_EQ(engine.FindOrResolveScene("Other"), -1);
  EXPECT_TRUE(engine.LoadSceneAsync("Other")->failed());
  EXPECT_FALSE(engine.LoadSceneImmediately("Other"));
  // Home and "Made one" only: the refused lookups took no slot, which is why "Made two" lands at
  // index 2 below.
  EXPECT_EQ(engine.SceneCount(), 2);
  ASSERT_TRUE(engine.LoadSceneImmediately("Made two"));
  EXPECT_EQ(engine.activeScene()->name(), "Made two");
  EXPECT_EQ(engine.activeScene()->buildIndex(), 2);
}

TEST(Scenes, AsyncLoadReportsRisingProgressAndWaitsForActivation) {
  Engine engine;
  engine.AddScene("Home", ChunkedScene(1, "h"));
  engine.AddScene("Level 1", ChunkedScene(10, "piece"));
  engine.LoadSceneImmediately("Home");
  auto op = engine.LoadSceneAsync("Level 1");
  // Set before the first frame, so the finished build cannot go live on its own. Thirty frames are
  // far more than ten chunks need, so the last readings are of a complete scene being held at 0.9.
  op->allowSceneActivation = false;
  std::vector<float> seen;
  for (int i = 0; i < 30; ++i) {
    engine.Frame(kFrame);
    seen.push_back(op->progress());
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 0.9f; }), 5)
      << "progress moves through intermediate values";
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(engine.activeScene()->name(), "Home") << "held until activation is allowed";
  op->allowSceneActivation = true;
  engine.Frame(kFrame);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(engine.activeScene()->name(), "Level 1");
  EXPECT_NE(engine.Find("piece9"), nullptr);
  EXPECT_EQ(engine.Find("h0"), nullptr) << "the old scene is gone";
}

// Start-up and loads are timed from outside by one line per activated scene, however it was loaded.
TEST(Scenes, EachActivationLogsItsSceneAndTheSecondsSinceLaunch) {
  Engine engine;
  engine.AddScene("Boot", ChunkedScene(1, "b"));
  engine.AddScene("Level 1", ChunkedScene(3, "piece"));
  Log::ClearRecent();
  engine.LoadSceneImmediately("Boot");
  engine.LoadSceneAsync("Level 1");
  for (int i = 0; i < 6; ++i) engine.Frame(kFrame);
  std::vector<std::string> lines;
  for (const std::string& line : Log::Recent())
    if (line.rfind("scene ", 0) == 0) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  const std::regex form(R"(scene (.+) active after (\d+\.\d\d) s)");
  std::smatch first, second;
  ASSERT_TRUE(std::regex_match(lines[0], first, form)) << lines[0];
  ASSERT_TRUE(std::regex_match(lines[1], second, form)) << lines[1];
  EXPECT_EQ(first[1], "Boot");
  EXPECT_EQ(second[1], "Level 1");
  EXPECT_LE(std::stod(first[2]), std::stod(second[2]));
  // A time printed to two decimals may be rounded up, 1.238 to 1.24 for instance, and so read
  // slightly ahead of the clock; 0.01 covers that.
  EXPECT_LE(std::stod(second[2]), Log::SecondsSinceLaunch() + 0.01);
}

// The warm-up sees the scene while it builds and holds it back until it is ready; synchronous loads ignore it.
TEST(Scenes, AsyncLoadGoesLiveOnlyOnceWarm) {
  Engine engine;
  engine.AddScene("Home", ChunkedScene(1, "h"));
  engine.AddScene("Level 1", ChunkedScene(4, "piece"));
  engine.LoadSceneImmediately("Home");
  std::vector<size_t> objectsSeen;
  int warmFramesLeft = 3;
  engine.SetWarmup([&](Scene& loading) {
    objectsSeen.push_back(loading.objects().size());
    // The size test comes first and short-circuits, so the countdown is untouched for calls one to
    // four. Calls five, six and seven find 3, 2 and 1 left and say no; call eight finds 0, says
    // yes and leaves -1. A further call would take it to -2, so the -1 checked below also shows
    // the warm-up is not asked again.
    return objectsSeen.size() > 4 && warmFramesLeft-- <= 0;
  });
  auto op = engine.LoadSceneAsync("Level 1");
  int frames = 0;
  while (!op->isDone() && frames < 50) {
    engine.Frame(kFrame);
    ++frames;
    if (!op->isDone()) {
      EXPECT_EQ(engine.activeScene()->name(), "Home");
    }
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(engine.activeScene()->name(), "Level 1");
  ASSERT_GE(objectsSeen.size(), 5u);
  EXPECT_EQ(objectsSeen.front(), 1u) << "called after the first chunk, while the scene builds";
  EXPECT_EQ(frames, static_cast<int>(objectsSeen.size()));
  EXPECT_EQ(warmFramesLeft, -1) << "live on the first frame the warm-up said yes";

  // The warm-up is still set for this second load, so an unchanged call count shows it was not
  // consulted.
  const size_t calls = objectsSeen.size();
  engine.LoadScene("Home");
  engine.Frame(kFrame);
  EXPECT_EQ(engine.activeScene()->name(), "Home") << "a synchronous load does not wait";
  EXPECT_EQ(objectsSeen.size(), calls);
}

TEST(Scenes, UnknownSceneLogsAndChangesNothing) {
  Engine engine;
  engine.AddScene("Home", ChunkedScene(1, "h"));
  engine.LoadSceneImmediately("Home");
  Log::ClearRecent();
  engine.LoadScene("Level 99");
  auto op = engine.LoadSceneAsync("Level 99");
  engine.Frame(kFrame);
  EXPECT_TRUE(op->failed());
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(engine.activeScene()->name(), "Home");
  EXPECT_TRUE(Log::Contains("Level 99"));
}

TEST(Scenes, SurvivorsOutliveSceneChangesAndKeepUpdating) {
  std::vector<std::string> journal;  // outlives the engine, whose teardown still records
  Engine engine;
  engine.AddScene("Boot", [&](Engine& e, Scene& s) -> BuildSteps {
    Object* service = s.CreateObject("Service");
    service->AddComponent<Probe>(&journal, "service");
    e.KeepAcrossScenes(service);
    s.CreateObject("BootOnly")->AddComponent<Probe>(&journal, "bootonly");
    co_return;
  });
  engine.AddScene("Home", ChunkedScene(2, "h"));
  engine.LoadSceneImmediately("Boot");
  engine.Frame(kFrame);
  Probe* service = engine.Find("Service")->GetComponent<Probe>();
  for (int round = 0; round < 3; ++round) {
    // Goes Home, Boot, Home. The return to Boot runs its builder again and makes a second object
    // named Service, with the same journal label, so the count of service.OnDestroy below covers
    // both.
    engine.LoadScene(round % 2 ? "Boot" : "Home");
    for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
  }
  ASSERT_NE(engine.Find("Service"), nullptr);
  EXPECT_EQ(engine.Find("Service")->GetComponent<Probe>(), service);
  // One frame before the loop and 3 * 5 inside it make 16, so more than 10 updates means the
  // service kept running through the changes.
  EXPECT_GT(service->updates, 10);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "service.OnDestroy"), 0);
  EXPECT_GE(std::count(journal.begin(), journal.end(), "bootonly.OnDestroy"), 1);
}


// A builder that makes objects and components, then gives up half way (bad data in a file it reads).
SceneBuilder BrokenScene() {
  return [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Half")->AddComponent<Probe>(nullptr, "half");
    // Yielding here splits the build, so the throw comes in a later chunk, with two objects and
    // two components already made.
    co_yield 0.5f;
    s.CreateObject("More")->AddComponent<Probe>(nullptr, "more");
    throw std::runtime_error("cars.json: cars[0].massKg: number out of range");
  };
}

TEST(Scenes, FailedBuildLeavesNothingRegisteredAndFallsBack) {
  Engine engine;
  engine.AddScene("Home", ChunkedScene(1, "h"));
  engine.AddScene("Broken", BrokenScene());
  engine.SetFallbackScene("Home");
  Log::ClearRecent();
  engine.LoadScene("Broken");
  engine.Frame(kFrame);
  ASSERT_TRUE(RunUntilScene(engine, "Home", 5));
  // Every live registration belongs to a scene that is still there.
  EXPECT_EQ(engine.registry().objects.LiveCount(), engine.activeScene()->objects().size());
  // Home's builder adds no components, so anything counted here would be left over from the broken
  // build.
  EXPECT_EQ(engine.registry().components.LiveCount(), 0u);
  EXPECT_TRUE(engine.ComponentsOfType<Probe>().empty());
  EXPECT_EQ(engine.FindComponent<Probe>(), nullptr);
  EXPECT_TRUE(Log::Contains("Scene 'Broken' failed to build: cars.json: cars[0].massKg"));
  EXPECT_TRUE(Log::Contains("Going to 'Home' instead of 'Broken'"));
  EXPECT_FALSE(engine.quitRequested());

  // Half-built twice more, asynchronously and immediately: still nothing left behind.
  auto op = engine.LoadSceneAsync("Broken");
  for (int i = 0; i < 4; ++i) engine.Frame(kFrame);
  EXPECT_TRUE(op->failed());
  EXPECT_FALSE(engine.LoadSceneImmediately("Broken"));
  EXPECT_TRUE(engine.ComponentsOfType<Probe>().empty());
  EXPECT_EQ(engine.activeScene()->name(), "Home");
}

// Records, as it is freed, whether the engine still lists it among the live components.
class Witness : public Component {
public:
  Witness(Engine* engine, bool* listedWhenFreed) : engine_(engine), listedWhenFreed_(listedWhenFreed) {}
  // Compares addresses only, and writes only true, so the caller must start the flag at false. The
  // engine is asked from inside a destructor, so it must still be able to list its components
  // while it frees them.
  ~Witness() override {
    for (Witness* w : engine_->ComponentsOfType<Witness>())
      if (w == this) *listedWhenFreed_ = true;
  }
  std::string_view TypeName() const override { return "Witness"; }

private:
  Engine* engine_;
  bool* listedWhenFreed_;
};

TEST(Scenes, AnEngineGoingMidLoadUnregistersTheHalfBuiltScene) {
  bool listedWhenFreed = false;
  {
    Engine engine;
    engine.AddScene("Home", ChunkedScene(1, "h"));
    engine.AddScene("Level 1", [&listedWhenFreed](Engine& e, Scene& s) -> BuildSteps {
      s.CreateObject("Early")->AddComponent<Witness>(&e, &listedWhenFreed);
      co_yield 0.5f;
      s.CreateObject("Late");
      co_yield 1.0f;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
    auto op = engine.LoadSceneAsync("Level 1");
    engine.Frame(kFrame);  // one chunk: the witness is made, the load is still going
    // If the load had finished, the witness would belong to the active scene and the teardown of a
    // half-built one would go untested.
    ASSERT_FALSE(op->isDone());
  }
  EXPECT_FALSE(listedWhenFreed);
}

TEST(Scenes, WithNothingToFallBackToTheGameStaysOrQuits) {
  struct Case {
    const char* name;
    bool startInHome;
    bool quits;
  };
  for (const Case c : {Case{"a scene is showing: it stays", true, false},
                       Case{"nothing showing: quit with code 1", false, true}}) {
    SCOPED_TRACE(c.name);
    Engine engine;
    engine.AddScene("Home", BrokenScene());
    engine.AddScene("Splash", ChunkedScene(1, "s"));
    // The fallback is the very scene that fails, so there is nowhere else to go.
    engine.SetFallbackScene("Home");
    // startInHome puts Splash on show, since Home's own builder throws. With a scene active the
    // engine keeps it; with none it asks to quit.
    if (c.startInHome) engine.LoadSceneImmediately("Splash");
    engine.LoadScene("Home");
    for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
    EXPECT_EQ(engine.quitRequested(), c.quits);
    EXPECT_EQ(engine.quitExitCode(), c.quits ? 1 : 0);
    EXPECT_EQ(engine.activeScene() != nullptr, c.startInHome);
  }
}

// A load that takes over drops the hand-overs the scene it replaces had asked for, and a cancelled load
// reads as failed to whoever polls it.
TEST(Scenes, TheLoadThatTakesOverDropsThoseStillWaiting) {
  Engine engine;
  engine.AddScene("Boot", ChunkedScene(1, "b"));
  engine.AddScene("Splash", ChunkedScene(1, "s"));
  engine.AddScene("Level 1", ChunkedScene(6, "piece"));
  engine.LoadSceneImmediately("Boot");
  engine.LoadScene("Level 1");
  engine.LoadScene("Splash");  // asked for by the boot after the first request
  for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
  // The first request wins. Level 1 has six chunks yet is live within five frames, since LoadScene
  // does not spread them one to a frame; IsLoading() then shows that Splash is not still queued.
  EXPECT_EQ(engine.activeScene()->name(), "Level 1");
  EXPECT_FALSE(engine.IsLoading());

  auto slow = engine.LoadSceneAsync("Splash");
  engine.Frame(kFrame);
  engine.CancelPendingLoads();
  engine.LoadScene("Boot");
  for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
  EXPECT_TRUE(slow->failed());
  EXPECT_EQ(engine.activeScene()->name(), "Boot");
}

}  // namespace
}  // namespace mud::test
