/*
 * Drives an Engine through scene loads and hand-stepped frames, then checks which component steps
 * ran, in what order, and what lookups return afterwards. The engine tests register a scene
 * builder, load it with LoadSceneImmediately and call Frame(kFrame) where time has to pass. Probe
 * components report back through a shared journal of step names or through their own counters.
 * Destroy tears down at the end of a frame, so a test steps one before checking what was freed.
 * Event and Random are checked on their own, without an engine.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "probe.h"

namespace mud::test {
// The one definition of the static member. It is shared by the whole test program, so a Probe that
// left it set would leak into later tests.
Probe* Probe::instance = nullptr;
namespace {

using Journal = std::vector<std::string>;

// A scene "S" whose builder runs `build` (objects are built before anything wakes).
void AddScene(Engine& engine, const std::string& name, std::function<void(Scene&)> build) {
  // `build` is captured by value because the builder runs at load time, after AddScene has
  // returned. The co_return is what makes the lambda a coroutine, as BuildSteps needs, even though
  // it never suspends.
  engine.AddScene(name, [build](Engine&, Scene& scene) -> BuildSteps {
    build(scene);
    co_return;
  });
}

TEST(Lifecycle, SceneObjectsWakeAfterTheWholeSceneIsBuiltAndStartBeforeTheirFirstUpdate) {
  Journal journal;  // outlives the engine, whose teardown still records
  Engine engine;
  AddScene(engine, "S", [&](Scene& s) {
    auto* a = s.CreateObject("A")->AddComponent<Probe>(&journal, "a");
    // Set after AddComponent has returned. The value can reach seenInAwake only if Awake waits for
    // the builder to finish.
    a->wiredField = "wired";
    s.CreateObject("B")->AddComponent<Probe>(&journal, "b");
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  engine.Frame(kFrame);
  // Awake and OnEnable come as a pair per component, while Start, FixedUpdate and Update each go
  // through both components before the next step begins. The single FixedUpdate apiece also pins
  // down that the first frame runs one fixed step.
  const Journal expected{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                         "a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update"};
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(engine.Find("A")->GetComponent<Probe>()->seenInAwake, "wired");
}

// The child's own active flag is never touched: its inactive parent alone keeps it from waking.
TEST(Lifecycle, InactiveObjectWakesOnlyWhenShownAndStartsInTheSameFrame) {
  Journal journal;  // outlives the engine, whose teardown still records
  Engine engine;
  AddScene(engine, "S", [&](Scene& s) {
    Object* hidden = s.CreateObject("Hidden");
    hidden->SetActive(false);
    s.CreateObject("Child", hidden)->AddComponent<Probe>(&journal, "c");
  });
  engine.LoadSceneImmediately("S");
  engine.Frame(kFrame);
  EXPECT_TRUE(journal.empty());

  // Shown from inside another component's Update: it must start before the frame ends.
  struct Shower : Component {
    ObjectRef target;
    void Update() override {
      if (target) target->SetActive(true);
    }
  };
  // Made after the load, so this component is picked up by a running scene and has its Start and
  // first Update in the next frame.
  auto* shower = engine.activeScene()->CreateObject("Shower")->AddComponent<Shower>();
  shower->target = engine.Find("Hidden");
  engine.Frame(kFrame);  // the shower starts and shows the object in its Update
  // There is no c.Update here: the child started after this frame's Update walk, so its first
  // Update belongs to the next frame.
  EXPECT_EQ(journal, (Journal{"c.Awake", "c.OnEnable", "c.Start"}));

  engine.Find("Hidden")->SetActive(false);
  engine.Find("Hidden")->SetActive(true);
  // No frame is stepped between the toggles and this check, so hiding and showing an awake object
  // calls its hooks at once.
  EXPECT_EQ(journal.back(), "c.OnEnable");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.Awake"), 1) << "Awake runs once";
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.Start"), 1) << "Start runs once";
}

TEST(Lifecycle, AComponentShownLateStepsFromTheWalkAfterItsStart) {
  // The walks were listed frames ago, before the hidden panel's component had started: shown in an Update,
  // it starts after that walk, gets the same frame's LateUpdate and every step from the next frame on.
  struct Shower : Component {
    ObjectRef target;
    int showOnUpdate = -1;
    void Update() override {
      // The countdown falls by one per Update and fires on reading 0. Starting from 3, the first
      // three Updates read 3, 2 and 1, and the fourth shows the target. The default of -1 moves
      // away from 0 and so does not fire.
      if (showOnUpdate-- == 0 && target) target->SetActive(true);
    }
  };
  Engine engine;
  AddScene(engine, "S", [](Scene& s) {
    s.CreateObject("Shower")->AddComponent<Shower>()->showOnUpdate = 3;
    Object* hidden = s.CreateObject("Hidden");
    hidden->SetActive(false);
    // A null journal is enough here, since the test reads the Probe's counters instead of step
    // names.
    s.CreateObject("Child", hidden)->AddComponent<Probe>(nullptr, "c");
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  engine.Find("Shower")->GetComponent<Shower>()->target = engine.Find("Hidden");
  for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
  Probe* p = engine.Find("Hidden/Child")->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->lateUpdates, 0);
  engine.Frame(kFrame);  // shown in this frame's Update walk
  EXPECT_EQ(p->updates, 0);
  EXPECT_EQ(p->lateUpdates, 1);
  // The number of fixed steps in a frame can vary, so the expected count is taken from the engine.
  // Comparing it with the Probe's total works because the fixed steps of the frame that showed it
  // came before its Update walk, leaving that total at 0.
  const uint64_t stepsBefore = engine.fixedStepCount();
  engine.Frame(kFrame);
  EXPECT_EQ(p->updates, 1);
  EXPECT_EQ(p->lateUpdates, 2);
  EXPECT_EQ(p->fixedUpdates, static_cast<int>(engine.fixedStepCount() - stepsBefore));
  EXPECT_GT(p->fixedUpdates, 0);
}

TEST(Lifecycle, DisabledComponentGetsNoStepsUntilEnabled) {
  Engine engine;
  AddScene(engine, "S", [](Scene& s) { s.CreateObject("A")->AddComponent<Probe>(nullptr, "a"); });
  engine.LoadSceneImmediately("S");
  Probe* p = engine.Find("A")->GetComponent<Probe>();
  // Disabled after waking but before any frame, so it has not started either. Once enabled, a
  // single frame is enough to bring its first Update.
  p->SetEnabled(false);
  for (int i = 0; i < 5; ++i) engine.Frame(kFrame);
  EXPECT_EQ(p->updates, 0);
  p->SetEnabled(true);
  engine.Frame(kFrame);
  EXPECT_EQ(p->updates, 1);
}

TEST(Lifecycle, DestroyRunsChildrenFirstAtTheEndOfTheFrameAndClearsStaticInstance) {
  Journal journal;  // outlives the engine, whose teardown still records
  Engine engine;
  AddScene(engine, "S", [&](Scene& s) {
    Object* parent = s.CreateObject("Parent");
    parent->AddComponent<Probe>(&journal, "parent");
    s.CreateObject("Kid", parent)->AddComponent<Probe>(&journal, "kid");
  });
  engine.LoadSceneImmediately("S");
  engine.Frame(kFrame);
  Object* parent = engine.Find("Parent");
  // Taken while both objects are alive. Raw pointers could not be tested after the teardown, but
  // these references can be asked whether their object still exists.
  ObjectRef parentRef(parent), kidRef(engine.Find("Kid"));
  // Both Probes are awake, yet the instance is the parent's, which was created first.
  EXPECT_EQ(Probe::instance, parent->GetComponent<Probe>());
  journal.clear();
  engine.Destroy(parent);
  EXPECT_TRUE(journal.empty()) << "destruction waits for the end of the frame";
  engine.Frame(kFrame);
  // Each component finishes both hooks before the next begins, so a parent is still whole while
  // its child is torn down.
  EXPECT_EQ(journal, (Journal{"kid.OnDisable", "kid.OnDestroy", "parent.OnDisable", "parent.OnDestroy"}));
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(kidRef);
  EXPECT_EQ(Probe::instance, nullptr);
  EXPECT_EQ(engine.Find("Parent"), nullptr);
}

TEST(Lifecycle, StaleReferenceStaysNullWhenTheSlotIsReused) {
  Engine engine;
  AddScene(engine, "S", [](Scene&) {});
  engine.LoadSceneImmediately("S");
  Object* first = engine.activeScene()->CreateObject("First");
  ObjectRef stale(first);
  engine.Destroy(first);
  // The slot is freed only when the frame ends. Without this step First would still hold it, and
  // Second would get another index.
  engine.Frame(kFrame);
  Object* second = engine.activeScene()->CreateObject("Second");
  EXPECT_EQ(ObjectRef(second).id().index, stale.id().index) << "the slot is reused";
  EXPECT_FALSE(stale) << "but the old reference must not see the new object";
}

TEST(Lifecycle, ResourcesBuildWholeTreesBeforeAwake) {
  Engine engine;
  AddScene(engine, "S", [](Scene&) {});
  engine.LoadSceneImmediately("S");
  engine.RegisterResource("Prefab/Thing", [](Scene& s, Object* parent) {
    Object* root = s.CreateObject("Thing", parent);
    root->AddComponent<Probe>(nullptr, "t")->wiredField = "from factory";
    s.CreateObject("Part", root);
    return root;
  });
  // Called outside any scene build and checked without stepping a frame: the new tree has already
  // woken when this returns, after the factory has wired it.
  Object* made = engine.MakeFromResource("Prefab/Thing");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetComponent<Probe>()->seenInAwake, "from factory");
  EXPECT_EQ(made->child(0)->name(), "Part");
  EXPECT_EQ(engine.MakeFromResource("Prefab/Missing"), nullptr);
}

TEST(Finding, ByNamePathTagAndChildIndex) {
  Engine engine;
  AddScene(engine, "S", [](Scene& s) {
    Object* canvas = s.CreateObject("Canvas");
    Object* hud = s.CreateObject("Hud", canvas);
    s.CreateObject("Text", hud);
    Object* pause = s.CreateObject("Pause", canvas);
    s.CreateObject("Text", pause)->SetTag("Label");
    pause->SetActive(false);
  });
  engine.LoadSceneImmediately("S");
  EXPECT_EQ(engine.Find("Text")->parent()->name(), "Hud") << "first in creation order";
  // Without a leading slash a path may begin at any depth, so Pause matches although it sits under
  // Canvas.
  EXPECT_EQ(engine.Find("Pause/Text")->parent()->name(), "Pause") << "a path disambiguates";
  EXPECT_EQ(engine.Find("/Hud/Text"), nullptr) << "anchored paths start at a root";
  EXPECT_NE(engine.Find("/Canvas/Hud/Text"), nullptr);
  EXPECT_EQ(engine.FindWithTag("Label"), engine.Find("Pause/Text")) << "inactive objects are found";
  EXPECT_EQ(engine.Find("Canvas")->child(1)->name(), "Pause");
  // An index past the last child gives null, so callers can probe without checking childCount
  // first.
  EXPECT_EQ(engine.Find("Canvas")->child(7), nullptr);
  EXPECT_EQ(engine.Find("Canvas")->Find("Pause/Text"), engine.Find("Pause/Text"));
}

// Children keep the order they are given: made in turn, or one moved among them (what draws over what).
TEST(Finding, ASiblingMovedKeepsItsParentAndTheOthersTheirOrder) {
  Engine engine;
  AddScene(engine, "S", [](Scene& s) {
    Object* canvas = s.CreateObject("Canvas");
    for (const char* name : {"Hud", "Pause", "Results", "Notice"}) s.CreateObject(name, canvas);
  });
  engine.LoadSceneImmediately("S");
  Object* canvas = engine.Find("Canvas");
  // Reads the children afresh at each call and ends each name with a space, which is why the
  // expected strings end in one too.
  auto order = [canvas] {
    std::string names;
    for (const Object* c : canvas->children()) names += c->name() + " ";
    return names;
  };
  // The moves build on one another: each row starts from the order the row before it left. The
  // index is the place the child ends up in, so Notice sent to 1 lands between Hud and Pause.
  struct Move {
    const char* who;
    size_t to;
    const char* then;
  } moves[] = {{"Notice", 1, "Hud Notice Pause Results "},
               {"Hud", 99, "Notice Pause Results Hud "},  // past the end: last
               {"Pause", 0, "Pause Notice Results Hud "},
               {"Results", 2, "Pause Notice Results Hud "}};  // where it is already
  for (const Move& m : moves) {
    Object* o = canvas->Find(m.who);
    o->SetSiblingIndex(m.to);
    EXPECT_EQ(order(), m.then) << m.who << " to " << m.to;
    EXPECT_EQ(o->parent(), canvas);
  }
  EXPECT_EQ(canvas->childCount(), 4u);
}

TEST(Events, RemovedListenersAreNotCalled) {
  Event<int> event;
  int sum = 0;
  // Add returns the token that Remove needs; the second listener's is dropped because it stays to
  // the end.
  auto a = event.Add([&](int v) { sum += v; });
  event.Add([&](int v) { sum += 10 * v; });
  event.Invoke(1);
  event.Remove(a);
  event.Invoke(1);
  // The first Invoke adds 1 + 10 = 11. With the first listener gone the second Invoke adds 10,
  // making 21; a listener still called would give 22.
  EXPECT_EQ(sum, 21);
  EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(Random, IntegerDrawsExcludeTheUpperBoundAndSeedsRepeat) {
  Random a(7), b(7);
  bool sawLow = false, sawTop = false;
  // 5000 draws over 300 possible values is about 17 for each, so both ends should turn up, and the
  // fixed seed gives the same outcome on each run.
  for (int i = 0; i < 5000; ++i) {
    const int v = a.Range(500, 800);
    ASSERT_GE(v, 500);
    ASSERT_LT(v, 800);
    sawLow |= v == 500;
    sawTop |= v == 799;
    // b draws exactly once for each draw of a. An extra draw from either would put the two
    // sequences out of step.
    ASSERT_EQ(v, b.Range(500, 800));
  }
  EXPECT_TRUE(sawLow && sawTop);
  // An empty range gives its lower bound, the one case where the upper bound comes back.
  EXPECT_EQ(a.Range(3, 3), 3);
}

}  // namespace
}  // namespace mud::test

namespace mud::test {
namespace {

// Empty on purpose: the lookups below tell these components apart by type alone.
struct Marker : Component {};
struct OtherMarker : Component {};

TEST(Finding, ComponentsOfTypeListsLiveOnesOfThatExactTypeInCreationOrder) {
  Engine engine;
  engine.AddScene("S", [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("A")->AddComponent<Marker>();
    s.CreateObject("B")->AddComponent<OtherMarker>();
    s.CreateObject("C")->AddComponent<Marker>();
    co_return;
  });
  EXPECT_TRUE(engine.ComponentsOfType<Marker>().empty()) << "asked before there are any: not remembered as none";
  engine.LoadSceneImmediately("S");
  auto markers = engine.ComponentsOfType<Marker>();
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->object().name(), "A");
  EXPECT_EQ(markers[1]->object().name(), "C");
  engine.Destroy(engine.Find("A"));
  engine.Frame(kFrame);
  // Asked again rather than reusing the earlier answer, whose first entry was the component
  // destroyed with A.
  markers = engine.ComponentsOfType<Marker>();
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0]->object().name(), "C");
  engine.AddScene("Empty", [](Engine&, Scene&) -> BuildSteps { co_return; });
  engine.LoadScene("Empty");
  engine.Frame(kFrame);
  EXPECT_TRUE(engine.ComponentsOfType<Marker>().empty()) << "a scene change takes its components along";
}

// Derives from Marker, so a lookup for Marker may answer with it, while one for SubMarker must not
// answer with a plain Marker.
struct SubMarker : Marker {};

TEST(Finding, GetComponentFollowsComponentsAddedAndDestroyedAfterEarlierLookups) {
  // The answers are remembered between calls: each step below asks again after a change that must show.
  Engine engine;
  engine.AddScene("S", [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("A");
    co_return;
  });
  engine.LoadSceneImmediately("S");
  Object* a = engine.Find("A");
  // These two misses come first on purpose, so that a remembered "none" exists for the additions
  // below to overturn.
  EXPECT_EQ(a->GetComponent<Marker>(), nullptr);
  EXPECT_EQ(a->GetComponent<OtherMarker>(), nullptr);
  auto* other = a->AddComponent<OtherMarker>();
  auto* sub = a->AddComponent<SubMarker>();
  EXPECT_EQ(a->GetComponent<Marker>(), sub) << "a miss is forgotten once a component is added";
  EXPECT_EQ(a->GetComponent<OtherMarker>(), other);
  auto* plain = a->AddComponent<Marker>();
  EXPECT_EQ(a->GetComponent<Marker>(), sub) << "the first of its type in the order they were added";
  EXPECT_EQ(a->GetComponent<SubMarker>(), sub);
  engine.Destroy(sub);
  EXPECT_EQ(a->GetComponent<Marker>(), plain) << "a destroyed component is not found, within the frame too";
  EXPECT_EQ(a->GetComponent<SubMarker>(), nullptr);
  engine.Frame(kFrame);  // the destroyed component is freed
  EXPECT_EQ(a->GetComponent<SubMarker>(), nullptr);
  EXPECT_EQ(a->GetComponent<Marker>(), plain);
  engine.Destroy(a);
  engine.Frame(kFrame);
  ASSERT_EQ(engine.Find("A"), nullptr);
}

TEST(Lifecycle, WalkPassesByWhatAnEarlierComponentDestroyedOrMovedAndWaitsWithWhatItAdded) {
  // The first component's Update, on its first frame, destroys the second, moves the third's object to the
  // surviving scene (walked before the active one) and adds a fourth. None of the three later ones steps in
  // that frame: destroyed, already past its scene's walk, added after the walk began.
  struct Counter : Component {
    int updates = 0;
    int* tally = nullptr;  // outlives the component
    void Update() override {
      ++updates;
      // The doomed component is freed at the end of the frame and its own counter with it, so it
      // also counts into an int held by the Meddler.
      if (tally) ++*tally;
    }
  };
  struct Meddler : Component {
    int doomedUpdates = 0;
    Counter* doomed = nullptr;
    Object* mover = nullptr;
    Counter* added = nullptr;
    void Update() override {
      // `added` doubles as a done flag. On a second run `doomed` would point at a freed component,
      // and another Counter would be added.
      if (added) return;
      engine().Destroy(doomed);
      engine().KeepAcrossScenes(mover);
      added = object().AddComponent<Counter>();
    }
  };
  Engine engine;
  engine.AddScene("S", [](Engine&, Scene& s) -> BuildSteps {
    auto* meddler = s.CreateObject("Meddler")->AddComponent<Meddler>();
    meddler->doomed = s.CreateObject("Doomed")->AddComponent<Counter>();
    meddler->doomed->tally = &meddler->doomedUpdates;
    meddler->mover = s.CreateObject("Mover");
    meddler->mover->AddComponent<Counter>();
    co_return;
  });
  engine.LoadSceneImmediately("S");
  auto* meddler = engine.Find("Meddler")->GetComponent<Meddler>();
  auto* moved = engine.Find("Mover")->GetComponent<Counter>();
  engine.Frame(kFrame);
  ASSERT_NE(meddler->added, nullptr);
  EXPECT_EQ(meddler->doomedUpdates, 0);
  EXPECT_EQ(moved->updates, 0);
  EXPECT_EQ(meddler->added->updates, 0);
  engine.Frame(kFrame);
  engine.Frame(kFrame);
  // Frame one gives 0 and the next two give one each. A component listed in both scenes' walks
  // would reach 4.
  EXPECT_EQ(moved->updates, 2) << "once a frame from the surviving scene";
  EXPECT_EQ(meddler->added->updates, 2);
  // Only the component was destroyed: its object is still found and simply no longer has a
  // Counter.
  EXPECT_EQ(engine.Find("Doomed")->GetComponent<Counter>(), nullptr);
}

TEST(Lifecycle, EachStepReachesTheComponentsThatHaveIt) {
  // Components with only one of the three steps: the walks pass them by for the other two, never for theirs.
  struct Counts {
    int fixed = 0, update = 0, late = 0;
  };
  struct FixedOnly : Component {
    Counts* counts = nullptr;
    void FixedUpdate() override { ++counts->fixed; }
  };
  struct UpdateOnly : Component {
    Counts* counts = nullptr;
    void Update() override { ++counts->update; }
  };
  struct LateOnly : Component {
    Counts* counts = nullptr;
    void LateUpdate() override { ++counts->late; }
  };
  Counts counts;
  Engine engine;
  engine.AddScene("S", [&counts](Engine&, Scene& s) -> BuildSteps {
    Object* o = s.CreateObject("A");
    // Added in the reverse of the order the steps run in, so the result cannot lean on the order
    // of adding.
    o->AddComponent<LateOnly>()->counts = &counts;
    o->AddComponent<UpdateOnly>()->counts = &counts;
    o->AddComponent<FixedOnly>()->counts = &counts;
    co_return;
  });
  engine.LoadSceneImmediately("S");
  const uint64_t stepsBefore = engine.fixedStepCount();
  for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
  EXPECT_EQ(counts.fixed, static_cast<int>(engine.fixedStepCount() - stepsBefore));
  // More than three fixed steps in three frames means at least one frame ran several, so this
  // count cannot be mistaken for the once-a-frame ones.
  EXPECT_GT(counts.fixed, 3);
  EXPECT_EQ(counts.update, 3);
  EXPECT_EQ(counts.late, 3);
}

TEST(Lifecycle, ARunThatDrawsNothingLeavesOutTheStepsOfComponentsThatOnlyLook) {
  // A look-only component beside a rule: with nothing drawn only the rule steps, though both wake and start;
  // switching drawing back on mid-run brings the look back at the next frame.
  struct Looks : Component {
    int steps = 0;
    bool started = false;
    void Start() override { started = true; }
    void Update() override { ++steps; }
    void LateUpdate() override { ++steps; }
    // This answer is what marks the component as skippable; Rule leaves it alone and keeps
    // stepping.
    bool OnlyLooks() const override { return true; }
  };
  struct Rule : Component {
    int steps = 0;
    void Update() override { ++steps; }
  };
  Engine engine;
  // Set before the load, so the scene wakes and starts with drawing already off.
  engine.SetNothingDrawn(true);
  engine.AddScene("S", [](Engine&, Scene& s) -> BuildSteps {
    Object* o = s.CreateObject("A");
    o->AddComponent<Looks>();
    o->AddComponent<Rule>();
    co_return;
  });
  engine.LoadSceneImmediately("S");
  for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
  auto* looks = engine.Find("A")->GetComponent<Looks>();
  auto* rule = engine.Find("A")->GetComponent<Rule>();
  EXPECT_TRUE(looks->started);
  EXPECT_EQ(looks->steps, 0);
  EXPECT_EQ(rule->steps, 3);
  engine.SetNothingDrawn(false);
  engine.Frame(kFrame);
  // Still 0 before this frame, so the skipped steps are not made up for later. Rule goes from 3 to
  // 4 as in any other frame.
  EXPECT_EQ(looks->steps, 2) << "its Update and LateUpdate, once each";
  EXPECT_EQ(rule->steps, 4);
}

}  // namespace
}  // namespace mud::test
