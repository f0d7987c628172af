// SceneRenderer against a real GL context: a mesh recipe is made once however many objects share it, its
// vertices and whatever it held are let go once it is on the GPU, a loading scene is warmed a slice at a
// time (hidden objects too) and goes live only when every mesh is up.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/meshgen.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"
#include "engine/view/scene_renderer.h"
#include "support/gl_context.h"

namespace mud::view {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class SceneRendererTest : public testing::Test {
protected:
  void SetUp() override {
    Log::SetQuiet(true);
    gl = test::GlContext::Open({320, 180});
    if (!gl->renderer) GTEST_SKIP() << gl->failure;
    scenes = std::make_unique<SceneRenderer>(*gl->renderer);
  }
  void TearDown() override {
    engine.reset();  // the scenes' meshes go before the renderer that holds their GPU copies
    scenes.reset();
  }

  // A recipe that counts how often it is made and holds a token while it is not.
  std::shared_ptr<MeshRecipe> CountedBox(int& made, std::weak_ptr<int>& held) {
    auto token = std::make_shared<int>(0);
    held = token;
    return std::make_shared<MeshRecipe>([&made, token] {
      ++made;
      return BuildBox(glm::vec3(1.0f), Matte({0.5f, 0.5f, 0.5f}));
    });
  }

  std::unique_ptr<test::GlContext> gl;
  std::unique_ptr<SceneRenderer> scenes;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F(SceneRendererTest, RecipeIsMadeOnceForEveryObjectSharingItAndThenLetGo) {
  int made = 0;
  std::weak_ptr<int> held;
  auto shared = CountedBox(made, held);
  engine->AddScene("Yard", [&](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Camera")->AddComponent<Camera>();
    for (int i = 0; i < 3; ++i) {
      Object* o = s.CreateObject("Crate" + std::to_string(i));
      o->transform().localPosition = glm::vec3(static_cast<float>(i) - 1.0f, 0.0f, -6.0f);
      o->AddComponent<MeshRenderer>()->recipe = shared;
    }
    co_return;
  });
  engine->LoadSceneImmediately("Yard");
  shared.reset();
  engine->Frame(kFrame);
  FrameDescription frame;
  scenes->BuildFrame(*engine, {320, 180}, nullptr, frame);
  EXPECT_EQ(frame.meshes.size(), 3u);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(held.expired()) << "what the recipe held is gone once the mesh is on the GPU";
  EXPECT_EQ(scenes->UploadedMeshCount(), 1u);
  scenes->BuildFrame(*engine, {320, 180}, nullptr, frame);
  EXPECT_EQ(made, 1) << "drawn again from the GPU copy";
  EXPECT_EQ(frame.meshes.size(), 3u);
}

TEST_F(SceneRendererTest, LoadingSceneIsWarmedASliceAtATimeAndGoesLiveWarm) {
  int made = 0;
  std::vector<std::weak_ptr<int>> held(40);
  engine->AddScene("Start", [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Camera")->AddComponent<Camera>();
    co_return;
  });
  engine->AddScene("Yard", [&](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Camera")->AddComponent<Camera>();
    for (int i = 0; i < 40; ++i) {
      Object* o = s.CreateObject("Crate" + std::to_string(i));
      o->AddComponent<MeshRenderer>()->recipe = CountedBox(made, held[i]);
      if (i % 2) o->SetActive(false);  // shown later, like a race's waiting cars
    }
    co_return;
  });
  engine->LoadSceneImmediately("Start");
  int warmCalls = 0;
  engine->SetWarmup([&](Scene& loading) {
    ++warmCalls;
    return scenes->Prepare(loading, 0.0);  // no time at all: one mesh per frame
  });
  auto op = engine->LoadSceneAsync("Yard");
  int frames = 0;
  while (!op->isDone() && frames < 100) {
    engine->Frame(kFrame);
    ++frames;
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(made, 40) << "hidden objects are warmed too";
  EXPECT_GE(warmCalls, 40) << "one mesh per call when the budget is spent";
  for (const auto& h : held) EXPECT_TRUE(h.expired());
  FrameDescription frame;
  scenes->BuildFrame(*engine, {320, 180}, nullptr, frame);
  EXPECT_EQ(made, 40) << "nothing left to make once live";
  EXPECT_EQ(frame.meshes.size(), 20u);
}

TEST_F(SceneRendererTest, EmptyRecipeIsNotDrawnNorMadeAgain) {
  int made = 0;
  engine->AddScene("Yard", [&](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Camera")->AddComponent<Camera>();
    s.CreateObject("Nothing")->AddComponent<MeshRenderer>()->recipe = std::make_shared<MeshRecipe>([&made] {
      ++made;
      return MeshData{};
    });
    co_return;
  });
  engine->LoadSceneImmediately("Yard");
  engine->Frame(kFrame);
  FrameDescription frame;
  for (int i = 0; i < 3; ++i) scenes->BuildFrame(*engine, {320, 180}, nullptr, frame);
  EXPECT_TRUE(frame.meshes.empty());
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(scenes->Prepare(*engine->activeScene(), 0.0));
}

}  // namespace
}  // namespace mud::view
