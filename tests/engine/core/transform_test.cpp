#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "probe.h"

namespace mud::test {
namespace {

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The pose a group object may hold: at the origin and unturned (a -0 anywhere included) or really placed.
struct GroupPose {
  const char* name;
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
};

class TransformComposition : public ::testing::TestWithParam<GroupPose> {};

// A child's world values come out to the bit as composing its parent's own matrix gives them, however the
// parent sits: the unmoved group's short cut may not change a zero's sign, nor take a -0 for the origin.
TEST_P(TransformComposition, WorldValuesMatchTheComposedMatrixToTheBit) {
  const GroupPose& pose = GetParam();
  Engine engine;
  engine.AddScene("S", [](Engine&, Scene&) -> BuildSteps { co_return; });
  engine.LoadScene(0);
  engine.Frame(kFrame);
  Scene& scene = *engine.activeScene();
  Object* group = scene.CreateObject("Group");
  group->transform().localPosition = pose.position;
  group->transform().localRotation = pose.rotation;
  group->transform().localScale = pose.scale;
  Object* child = scene.CreateObject("Child", group);
  const glm::mat4 parent = group->transform().LocalMatrix();
  EXPECT_TRUE(SameBits(group->transform().WorldMatrix(), parent));

  // Zeros of both signs in every position, as a car resting on a flat spot or a reset leaves them.
  const glm::vec3 locals[] = {{-0.0f, 0.0f, -0.0f}, {3.25f, -0.0f, -17.5f}, {0.1f, 2.0f, 1e-30f}};
  for (const glm::vec3& local : locals) {
    child->transform().localPosition = local;
    child->transform().localRotation = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
    const glm::vec3 world(parent * glm::vec4(local, 1));
    EXPECT_TRUE(SameBits(child->transform().WorldPosition(), world)) << pose.name;
    EXPECT_TRUE(SameBits(child->transform().WorldMatrix(), parent * child->transform().LocalMatrix())) << pose.name;
    EXPECT_TRUE(SameBits(group->transform().TransformPoint(local), world)) << pose.name;

    child->transform().SetWorldPosition(local);
    const glm::vec3 back(glm::inverse(parent) * glm::vec4(local, 1));
    EXPECT_TRUE(SameBits(child->transform().localPosition, back)) << pose.name;
    EXPECT_TRUE(SameBits(group->transform().InverseTransformPoint(local), back)) << pose.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, TransformComposition,
    ::testing::Values(GroupPose{"Unmoved", glm::vec3(0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)},
                      GroupPose{"NegativeZeroPosition", glm::vec3(0.0f, -0.0f, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)},
                      GroupPose{"NegativeZeroRotation", glm::vec3(0.0f), glm::quat(1, -0.0f, 0, 0), glm::vec3(1.0f)},
                      GroupPose{"Moved", glm::vec3(12.0f, -3.0f, 0.5f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)},
                      GroupPose{"Turned", glm::vec3(0.0f), glm::angleAxis(1.1f, glm::vec3(0, 1, 0)), glm::vec3(1.0f)},
                      GroupPose{"Scaled", glm::vec3(0.0f), glm::quat(1, 0, 0, 0), glm::vec3(2.0f, 1.0f, 0.5f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transform, OnlyAnUnmovedRootStandsForTheIdentity) {
  Engine engine;
  engine.AddScene("S", [](Engine&, Scene&) -> BuildSteps { co_return; });
  engine.LoadScene(0);
  engine.Frame(kFrame);
  Scene& scene = *engine.activeScene();
  Object* root = scene.CreateObject("Root");
  Object* child = scene.CreateObject("Child", root);
  EXPECT_TRUE(root->transform().IsIdentityRoot());
  EXPECT_FALSE(child->transform().IsIdentityRoot()) << "a child at the origin still has a parent above it";
  root->transform().localScale = glm::vec3(1.0f, 1.0f, -1.0f);
  EXPECT_FALSE(root->transform().IsIdentityRoot());
  root->transform().localScale = glm::vec3(1.0f);
  root->transform().localPosition.x = -0.0f;
  EXPECT_FALSE(root->transform().IsIdentityRoot());
}

}  // namespace
}  // namespace mud::test
