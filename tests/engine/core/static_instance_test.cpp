// The static-instance rule, through real component lifetimes: every component that keeps a static
// `instance` claims and releases it with these two calls, so this is where the rule is tested.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/static_instance.h"

namespace mud {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class Service : public Component {
public:
  static inline Service* instance = nullptr;
  void Awake() override { ClaimInstance(instance, *this); }
  void OnDestroy() override { ReleaseInstance(instance, *this); }
};

TEST(StaticInstance, TheNewestClaimsItAndOnlyTheOneItPointsAtClearsIt) {
  Engine engine;
  engine.AddScene("S", [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Old")->AddComponent<Service>();
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  Service* old = engine.Find("Old")->GetComponent<Service>();
  EXPECT_EQ(Service::instance, old);

  Service* newer = engine.activeScene()->CreateObject("New")->AddComponent<Service>();
  EXPECT_EQ(Service::instance, newer) << "the one that woke last";
  engine.Destroy(&old->object());
  engine.Frame(kFrame);
  EXPECT_EQ(Service::instance, newer) << "an older one going leaves the newer in place";

  engine.Destroy(&newer->object());
  engine.Frame(kFrame);
  EXPECT_EQ(Service::instance, nullptr) << "no pointer to a destroyed component is left";

  // A scene load: the new scene's copy wakes before the old scene's is destroyed.
  engine.AddScene("T", [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Next")->AddComponent<Service>();
    co_return;
  });
  engine.activeScene()->CreateObject("Leaving")->AddComponent<Service>();
  ASSERT_TRUE(engine.LoadSceneImmediately("T"));
  engine.Frame(kFrame);
  ASSERT_NE(Service::instance, nullptr);
  EXPECT_EQ(&Service::instance->object(), engine.Find("Next"));
}

}  // namespace
}  // namespace mud
