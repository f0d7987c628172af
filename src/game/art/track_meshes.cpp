// Gates, arch, ramps and the nature around the track.
#include "game/art/track_meshes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace game::art {

using namespace mud;  // the mesh building blocks

namespace {
// Every builder here starts from an empty mesh, appends boxes, tapers, blobs or single facets in
// metres with y up, and returns it by value, so calls share no state. The gate and the arch are
// mirrored about x = 0 by a loop over s = -1 and 1, with spans worked out from the clearance
// between their posts. Trees, rocks and bushes take their variation from a generator seeded inside
// the call, so adding, removing or reordering a draw changes the shape that an existing seed
// gives.
constexpr float kPi = glm::pi<float>();
using Rng = MeshRng;
}  // namespace


MeshData BuildCheckpointGate(const GateParams& p) {
  MeshData m;
  // Half a post is added to the offset so that the posts' inner faces, not their centres, are
  // widthM apart: 12 m gives half = 6.25 and inner faces at 6.0.
  const float post = 0.5f, half = p.widthM * 0.5f + post * 0.5f;
  const float bannerH = 1.2f, depth = 0.35f;
  const glm::vec4 postC = Gloss(p.postColor);
  for (float s : {-1.0f, 1.0f}) {
    AddBox(m, {s * half, 0.2f, 0}, {post * 1.6f, 0.4f, post * 1.6f}, Matte(Shade(p.postColor, 0.45f)));
    AddBox(m, {s * half, (p.heightM + bannerH) * 0.5f, 0}, {post, p.heightM + bannerH, post}, postC);
    // Stripes around the posts make their distance easy to judge.
    for (int i = 1; i < 4; ++i) {
      // The 0.02 makes each band stand 0.01 m proud of the post, since coplanar faces would
      // flicker. At 5 m the bands sit at 1.25, 2.5 and 3.75 m.
      AddBox(m, {s * half, p.heightM * i / 4.0f, 0}, {post + 0.02f, 0.35f, post + 0.02f}, Gloss(p.stripeColor));
    }
    AddTaper(m, {s * half, p.heightM + bannerH, 0}, 0.3f, 0.0f, 0.7f, 6, Gloss(p.stripeColor));
  }
  // The | 1 makes the panel count odd, so both ends of the banner get bannerColor. A width of 12 m
  // gives 7 panels; 13 m gives 8, raised to 9. Narrow gates still get 3.
  const int segments = std::max(3, static_cast<int>(p.widthM / 1.6f) | 1);
  // The panels span the posts' outer faces: at 12 m that is 13 m over 7 panels, about 1.86 m each.
  const float segW = (2.0f * half + post) / segments;
  for (int i = 0; i < segments; ++i) {
    const float x = -half - post * 0.5f + segW * (i + 0.5f);
    AddBox(m, {x, p.heightM + bannerH * 0.5f, 0}, {segW, bannerH, depth}, Gloss((i % 2) ? p.stripeColor : p.bannerColor));
  }
  // The strip's length works out to widthM, so it ends at the posts' inner faces, and it hangs 0.1
  // m below the banner into the opening.
  AddBox(m, {0, p.heightM - 0.05f, 0}, {2.0f * half - post, 0.1f, 0.12f}, Glow(p.lampColor));
  return m;
}

MeshData BuildStartFinishArch(const GateParams& p) {
  MeshData m;
  // The offset comes from the header's helper, so code that places things by the pillars agrees
  // with the mesh. Change it there, not here.
  const float pillar = kArchPillarM, half = ArchPillarOffsetM(p);
  const float bannerH = 2.0f, depth = 0.6f;
  for (float s : {-1.0f, 1.0f}) {
    AddBox(m, {s * half, (p.heightM + bannerH) * 0.5f, 0}, {pillar, p.heightM + bannerH, pillar}, Gloss(p.bannerColor));
    AddBox(m, {s * half, 0.3f, 0}, {pillar + 0.3f, 0.6f, pillar + 0.3f}, Matte({0.2f, 0.2f, 0.22f}));
    AddBox(m, {s * half, p.heightM * 0.55f, 0}, {pillar + 0.04f, 0.5f, pillar + 0.04f}, Gloss(p.stripeColor));
    for (int i = 0; i < 3; ++i) {
      AddBox(m, {s * half, p.heightM + bannerH + 0.25f + i * 0.001f, 0}, {0.3f, 0.5f, 0.3f}, Glow(p.lampColor));
    }
  }
  const float width = 2.0f * half + pillar;
  AddBox(m, {0, p.heightM + bannerH * 0.5f, 0}, {width, bannerH, depth}, Matte({0.06f, 0.06f, 0.07f}));
  // Chequer: two rows of white squares proud of both faces, plus a glowing strip underneath.
  const float cell = bannerH * 0.4f;
  // Only whole cells are used and the row is centred. At 12 m clearance the banner is 14 m wide,
  // so 0.8 m cells give 17 columns (13.6 m) and a dark margin of 0.2 m at each end.
  const int cols = static_cast<int>(width / cell);
  const float x0 = -cols * cell * 0.5f;
  const float y0 = p.heightM + (bannerH - 2.0f * cell) * 0.5f;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Skipped cells let the dark banner show through as the black squares.
      if ((r + c) % 2) continue;
      for (float s : {-1.0f, 1.0f}) {
        // Half the square's 0.02 m thickness is added to the face's z, so its back touches the
        // banner at 0.3 and its front stands at 0.32.
        AddBox(m, {x0 + (c + 0.5f) * cell, y0 + (r + 0.5f) * cell, s * (depth * 0.5f + 0.01f)}, {cell, cell, 0.02f},
               Matte({0.95f, 0.95f, 0.95f}));
      }
    }
  }
  AddBox(m, {0, p.heightM - 0.05f, 0}, {width - 2.0f * pillar, 0.1f, 0.2f}, Glow(p.lampColor));
  return m;
}

MeshData BuildRamp(float widthM, float lengthM, float heightM, glm::vec3 color, glm::vec3 stripeColor) {
  MeshData m;
  const float hw = widthM * 0.5f;
  // A reference point within the wedge, handed to each facet. At 0.6 of the length the slope is
  // 0.6 of the height, so 0.3 lies midway between underside and top. The two side triangles list
  // their corners in the same order and so wind oppositely seen from outside; only this point
  // tells them apart.
  const glm::vec3 inside(0, heightM * 0.3f, -lengthM * 0.6f);
  // Top surface in three lanes: kerb-striped edges and a plain middle.
  const int blocks = 6;
  // The cap at 15% of the width keeps at least 70% for the middle lane: a 3 m ramp gets 0.45 m
  // kerbs, and from 4 m up they stay at 0.6 m.
  const float lane = std::min(0.6f, widthM * 0.15f);
  // Height and depth both scale with t, so all three lanes lie in one plane and neighbouring quads
  // meet at identical corners without cracks.
  auto top = [&](float x, float t) { return glm::vec3(x, heightM * t, -lengthM * t); };
  for (int i = 0; i < blocks; ++i) {
    const float t0 = static_cast<float>(i) / blocks, t1 = static_cast<float>(i + 1) / blocks;
    const glm::vec4 kerb = Matte((i % 2) ? stripeColor : glm::vec3(0.95f));
    m.AddFacetQuad(top(-hw, t0), top(-hw + lane, t0), top(-hw + lane, t1), top(-hw, t1), kerb, inside);
    m.AddFacetQuad(top(hw - lane, t0), top(hw, t0), top(hw, t1), top(hw - lane, t1), kerb, inside);
    m.AddFacetQuad(top(-hw + lane, t0), top(hw - lane, t0), top(hw - lane, t1), top(-hw + lane, t1),
                   Matte(Shade(color, (i % 2) ? 0.94f : 1.0f)), inside);
  }
  const glm::vec3 a(-hw, 0, 0), b(hw, 0, 0), c(hw, 0, -lengthM), d(-hw, 0, -lengthM);
  const glm::vec3 e(hw, heightM, -lengthM), f(-hw, heightM, -lengthM);
  const glm::vec4 side = Matte(Shade(color, 0.75f));
  m.AddFacetQuad(a, b, c, d, side, inside);           // underside
  m.AddFacetQuad(d, c, e, f, side, inside);           // back wall
  m.AddFacet(b, c, e, side, inside);                  // sides
  m.AddFacet(a, d, f, side, inside);
  return m;
}

MeshData BuildTree(const TreeParams& p) {
  MeshData m;
  Rng rng(p.seed);
  const float h = std::max(p.heightM, 0.5f);
  // This draw comes before the split by kind, and neither kind makes a draw depend on lowDetail,
  // which keeps a tree's near and distant meshes matching.
  const glm::vec4 bark = Matte(Shade(p.trunkColor, rng.Range(0.85f, 1.1f)));
  const int trunkSides = p.lowDetail ? 4 : 6;
  if (p.kind == TreeKind::Pine) {
    AddTaper(m, {0, 0, 0}, 0.055f * h, 0.035f * h, 0.32f * h, trunkSides, bark, 0.0f, false);
    const int tiers = 3;
    float y = 0.2f * h;
    for (int i = 0; i < tiers; ++i) {
      const float r = (0.34f - 0.08f * i) * h * rng.Range(0.9f, 1.1f);
      const float tierH = (0.46f - 0.07f * i) * h;
      const glm::vec3 tone = Shade(p.foliageColor, 0.88f + 0.1f * i + rng.Range(-0.05f, 0.05f));
      AddTaper(m, {rng.Range(-0.02f, 0.02f) * h, y, rng.Range(-0.02f, 0.02f) * h}, r, 0.0f, tierH, p.lowDetail ? 5 : 7,
               Matte(tone), rng.Range(0.0f, 6.28f), !p.lowDetail);
      // Each tier starts 52% of the way up the one below, hiding its base inside that cone. The
      // bases fall at about 0.2, 0.44 and 0.64 h and the tip at 0.96 h, or 7.7 m for an 8 m tree.
      y += tierH * 0.52f;
    }
  } else {
    AddTaper(m, {0, 0, 0}, 0.06f * h, 0.04f * h, 0.55f * h, trunkSides, bark, 0.0f, false);
    // A few branches up into the crown so the trunk does not just stop in the blob.
    for (int i = 0; i < 2; ++i) {
      const float a = rng.Range(0.0f, 6.28f);  // drawn either way so both details share one shape
      if (!p.lowDetail) {
        AddBeam(m, {0, 0.38f * h, 0}, {std::cos(a) * 0.18f * h, 0.6f * h, std::sin(a) * 0.18f * h}, 0.05f * h, bark);
      }
    }
    const int blobs = 3;
    for (int i = 0; i < blobs; ++i) {
      // The first blob sits on the trunk's axis, so its angle is multiplied by zero. It is still
      // drawn, because dropping it would shift the later draws and reshape existing trees.
      const float a = rng.Range(0.0f, 6.28f);
      const float off = i == 0 ? 0.0f : 0.17f * h;
      const float r = (i == 0 ? 0.3f : 0.21f) * h * rng.Range(0.9f, 1.1f);
      const glm::vec3 c(std::cos(a) * off, (i == 0 ? 0.68f : 0.6f + 0.1f * rng.Unit()) * h, std::sin(a) * off);
      // Each blob gets a seed of its own derived from the tree's, so the lumps differ between
      // blobs and take nothing from rng. Unsigned wrap-around is harmless here.
      AddBlob(m, c, glm::vec3(r, r * 0.85f, r), p.lowDetail ? 0 : 1, 0.14f, p.seed * 31u + i,
              Shade(p.foliageColor, 0.92f + 0.12f * i), 0.06f);
    }
  }
  return m;
}

MeshData BuildRock(float radiusM, uint32_t seed, glm::vec3 color) {
  MeshData m;
  Rng rng(seed);
  const glm::vec3 radii(radiusM * rng.Range(0.9f, 1.2f), radiusM * rng.Range(0.55f, 0.8f), radiusM * rng.Range(0.8f, 1.1f));
  // With its centre at 0.6 of its vertical radius, the rock reaches 0.4 of that radius below
  // ground before the lumps are applied.
  AddBlob(m, {0, radii.y * 0.6f, 0}, radii, 1, 0.22f, seed, color, 0.08f);
  return m;
}

MeshData BuildBush(float radiusM, uint32_t seed, glm::vec3 color) {
  MeshData m;
  Rng rng(seed);
  for (int i = 0; i < 3; ++i) {
    const float a = rng.Range(0.0f, 6.28f);
    // The two side blobs reach 0.55 + 0.7 = 1.25 times radiusM from the centre, so the bush is
    // wider than its nominal radius.
    const float off = i == 0 ? 0.0f : radiusM * 0.55f;
    const float r = radiusM * (i == 0 ? 1.0f : 0.7f);
    AddBlob(m, {std::cos(a) * off, r * 0.7f, std::sin(a) * off}, glm::vec3(r, r * 0.8f, r), 0, 0.18f, seed * 7u + i,
            Shade(color, 0.9f + 0.1f * i), 0.07f);
  }
  return m;
}

MeshData BuildFencePost(float heightM, glm::vec3 color) {
  MeshData m;
  const float w = std::max(0.06f, heightM * 0.1f);
  // The cap is as tall as the post is wide and counts towards heightM: a 1.2 m post has a 1.08 m
  // body and a 0.12 m point. Heights must exceed 0.06 m, the least width, or no body is left.
  const float body = heightM - w;
  AddBox(m, {0, body * 0.5f, 0}, {w, body, w}, Matte(color));
  const glm::vec3 apex(0, heightM, 0), inside(0, body, 0);
  const glm::vec4 cap = Matte(Shade(color, 0.85f));
  const float h = w * 0.5f;
  const glm::vec3 c[4] = {{-h, body, -h}, {h, body, -h}, {h, body, h}, {-h, body, h}};
  for (int i = 0; i < 4; ++i) m.AddFacet(c[i], c[(i + 1) % 4], apex, cap, inside - glm::vec3(0, 0.01f, 0));
  return m;
}

}  // namespace game::art
