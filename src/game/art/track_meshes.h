// How the game's track and its surroundings are drawn: checkpoint gates, the start/finish arch, ramps,
// trees, rocks, bushes and fence posts, each from a few sizes, colours and a seed. Pure geometry over the
// engine's mesh building blocks: no GL, no object core, no game rules.
#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/render/meshgen.h"

namespace game::art {

using mud::MeshData;

struct GateParams {
  float widthM = 12.0f;  // inner clearance between the posts
  float heightM = 5.0f;  // ground to the underside of the banner
  glm::vec3 postColor{0.95f, 0.95f, 0.97f};
  glm::vec3 bannerColor{0.10f, 0.55f, 0.95f};
  glm::vec3 stripeColor{1.0f, 0.80f, 0.10f};
  glm::vec3 lampColor{0.4f, 1.0f, 0.6f};  // self-lit strip under the banner
};
// Checkpoint gate: two posts on the X axis with a striped banner; cars pass along Z.
MeshData BuildCheckpointGate(const GateParams& params);
// Start/finish arch: thick pillars and a chequered banner on both faces.
MeshData BuildStartFinishArch(const GateParams& params);
// The arch's pillars: their centres stand this far either side of its middle, on its X axis; each is
// kArchPillarM square.
inline constexpr float kArchPillarM = 1.0f;
inline float ArchPillarOffsetM(const GateParams& params) { return params.widthM * 0.5f + kArchPillarM * 0.5f; }

// A wedge whose top rises toward -Z (a car driving forward climbs it); origin at the middle of the
// low edge on the ground.
MeshData BuildRamp(float widthM, float lengthM, float heightM, glm::vec3 color, glm::vec3 stripeColor);

enum class TreeKind { Pine, Broadleaf };
struct TreeParams {
  TreeKind kind = TreeKind::Pine;
  float heightM = 8.0f;
  uint32_t seed = 1;  // shapes and tones vary with it
  bool lowDetail = false;  // same silhouette from fewer faces, for distant trees
  glm::vec3 trunkColor{0.42f, 0.28f, 0.18f};
  glm::vec3 foliageColor{0.16f, 0.45f, 0.24f};
};
// Origin at the foot of the trunk.
MeshData BuildTree(const TreeParams& params);
// A lumpy faceted boulder resting on y = 0 (sunk a little so it sits in uneven ground).
MeshData BuildRock(float radiusM, uint32_t seed, glm::vec3 color = {0.52f, 0.50f, 0.48f});
MeshData BuildBush(float radiusM, uint32_t seed, glm::vec3 color = {0.22f, 0.52f, 0.20f});
// Wooden post with a pointed top; origin at its foot.
MeshData BuildFencePost(float heightM, glm::vec3 color = {0.55f, 0.40f, 0.26f});

}  // namespace game::art
