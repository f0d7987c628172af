/*
 * Turns a level and the layout worked out from it into scene objects: sky, ground, water, props,
 * gates, ramps and bridges. Colliders and trigger volumes are made at once, while most meshes are
 * left as recipes that run when first drawn, so each recipe holds copies or shared pointers and
 * never refers to the level or layout. Triggers carry tags, and those tags are how the track rules
 * tell a checkpoint from a stunt zone or a failure zone. StartGrid, TrackSurfaceMap and
 * StartGatePillarsM create no objects and only work out values from the same level and layout.
 * Passing drawn = false to BuildTerrain or BuildProps keeps the collision and skips the meshes.
 */
#include "scenes/race_world.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "engine/bodies/colliders.h"
#include "engine/render/meshgen.h"
#include "game/art/car_meshes.h"
#include "game/art/track_meshes.h"
#include "engine/view/mesh_renderer.h"
#include "game/levels/route.h"
#include "game/race/check_points_info.h"
#include "game/race/track_tags.h"

namespace scenes::race {

using game::levels::LevelData;
using game::levels::LevelLayout;
using game::levels::PropKind;
using mud::MeshData;
using mud::Object;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kGateHeightM = 5.0f;  // ground to the underside of a gate's banner

std::shared_ptr<const MeshData> Share(MeshData mesh) { return std::make_shared<const MeshData>(std::move(mesh)); }

// For a mesh that is already finished, where DrawLater takes a function that makes one.
mud::view::MeshRenderer* Draw(Object* o, std::shared_ptr<const MeshData> mesh, bool shadow = true) {
  auto* r = o->AddComponent<mud::view::MeshRenderer>();
  r->mesh = std::move(mesh);
  r->castsShadow = shadow;
  return r;
}

// The big meshes (terrain, prop tiles, water) are made when first to be drawn and then kept on the GPU only.
mud::view::MeshRenderer* DrawLater(Object* o, std::function<MeshData()> make, bool shadow = true) {
  auto* r = o->AddComponent<mud::view::MeshRenderer>();
  r->recipe = std::make_shared<mud::view::MeshRecipe>(std::move(make));
  r->castsShadow = shadow;
  return r;
}

// Position and heading are relative to the parent. The parents passed in this code are plain
// grouping objects that are never moved, so the layout's world coordinates can be used directly.
Object* Place(mud::Scene& scene, const std::string& name, Object* parent, glm::vec3 position, float headingDeg) {
  Object* o = scene.CreateObject(name, parent);
  o->transform().localPosition = position;
  o->transform().localRotation = YawQuat(headingDeg);
  return o;
}

// A trigger volume tagged for the track rules.
mud::physics::TriggerVolume* Trigger(Object* o, std::string_view tag, glm::vec3 halfExtents) {
  o->SetTag(std::string(tag));
  auto* t = o->AddComponent<mud::physics::TriggerVolume>();
  t->halfExtentsMeters = halfExtents;
  return t;
}

// Mixes two integers into a repeatable value from 0 up to but not including 1: the top 24 bits of
// the hash are divided by 2^24, which a float holds exactly. The multiplications rely on unsigned
// wrap-around.
float Hash01(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / 16777216.0f;
}

// Applied to a point, this scales first, then turns, then moves, so neither scale nor yaw shifts
// the prop's foot away from position.
glm::mat4 PropMatrix(glm::vec3 position, float yawDeg, float scale) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  m = glm::rotate(m, yawDeg * kPi / 180.0f, glm::vec3(0, 1, 0));
  return glm::scale(m, glm::vec3(scale));
}

// ---- Prop shapes the mesh generators do not have ----------------------------------------------------

MeshData Cactus(glm::vec3 color, uint32_t variant) {
  // Grows from y = 0 upwards, as all prop shapes here do, so that PropMatrix can stand it on the
  // ground. The height is 2.6, 2.9 or 3.2 m depending on variant % 3.
  MeshData m;
  const glm::vec4 c = mud::Matte(color);
  const float h = 2.6f + 0.3f * static_cast<float>(variant % 3);
  MeshData trunk = mud::BuildCylinder(0.3f, h, 8, c);
  m.Append(trunk, glm::translate(glm::mat4(1.0f), glm::vec3(0, h * 0.5f, 0)));
  for (int arm = 0; arm < 2; ++arm) {
    // Odd variants stop after one arm and even ones get two.
    if (arm == 1 && variant % 2 == 1) break;
    const float side = arm == 0 ? 1.0f : -1.0f;
    // The arm's height steps with variant and arm, so two arms never leave the trunk at the same
    // level: variant 0 is 2.6 m tall with arms at 0.38 and 0.50 of that, about 0.99 m and 1.3 m.
    const float y = h * (0.38f + 0.12f * static_cast<float>((variant + arm) % 3));
    m.Append(mud::BuildBeam(glm::vec3(0, y, 0), glm::vec3(side * 0.75f, y, 0), 0.34f, c));
    MeshData up = mud::BuildCylinder(0.2f, 1.0f, 7, c);
    m.Append(up, glm::translate(glm::mat4(1.0f), glm::vec3(side * 0.75f, y + 0.5f, 0)));
  }
  return m;
}

MeshData Palm(glm::vec3 leaves, glm::vec3 trunk, uint32_t variant) {
  MeshData m;
  const glm::vec4 tc = mud::Matte(trunk), lc = mud::Matte(leaves);
  // p walks up the trunk and ends at the crown, where the fronds below start.
  glm::vec3 p(0.0f);
  const float lean = 0.25f + 0.1f * static_cast<float>(variant % 3);
  for (int i = 0; i < 5; ++i) {
    // Each segment rises 1.3 m and leans further than the last, which bends the trunk. Five of
    // them reach 6.5 m, and with variant 0 the crown ends 0.25 * 4.5 = 1.125 m to the side.
    const glm::vec3 q = p + glm::vec3(lean * (0.4f + 0.25f * i), 1.3f, 0.0f);
    m.Append(mud::BuildBeam(p, q, 0.36f - 0.03f * i, tc));
    p = q;
  }
  for (int f = 0; f < 7; ++f) {
    // Seven fronds share the circle evenly, and each variant turns the whole crown by 0.3 of the
    // gap between two fronds.
    const float a = (static_cast<float>(f) + 0.3f * variant) * 2.0f * kPi / 7.0f;
    const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
    const glm::vec3 mid = p + dir * 1.6f + glm::vec3(0, 0.35f, 0);
    m.Append(mud::BuildBeam(p, mid, 0.28f, lc));
    // The outer half droops: a frond rises 0.35 m over its first 1.6 m, then falls 0.9 m over the
    // next 1.5 m.
    m.Append(mud::BuildBeam(mid, mid + dir * 1.5f + glm::vec3(0, -0.9f, 0), 0.22f, lc));
  }
  return m;
}

MeshData DeadTree(glm::vec3 color, uint32_t variant) {
  MeshData m;
  const glm::vec4 c = mud::Matte(color);
  // The trunk leans 0.3 m to one side, not at all, or 0.3 m to the other, for variant % 3 of 0, 1
  // and 2.
  const glm::vec3 top(0.3f * (static_cast<float>(variant % 3) - 1.0f), 5.0f, 0.2f);
  m.Append(mud::BuildBeam(glm::vec3(0), top, 0.38f, c));
  for (int b = 0; b < 4; ++b) {
    // Branches leave the trunk at 0.45, 0.59, 0.73 and 0.87 of its length. Each is turned 1.9
    // radians from the one below, about 109 degrees, so they spread round the trunk.
    const float t = 0.45f + 0.14f * b;
    const glm::vec3 from = top * t;
    const float a = (static_cast<float>(b) * 1.9f + static_cast<float>(variant)) ;
    const glm::vec3 to = from + glm::vec3(std::cos(a) * 1.5f, 1.1f, std::sin(a) * 1.5f);
    m.Append(mud::BuildBeam(from, to, 0.16f, c));
  }
  return m;
}

// Makes one shape at scale 1 with its foot at the origin. The generated kinds take their variety
// from seed and the shapes built above take it from variant, so a caller wanting different shapes
// must change both.
MeshData PropPrototype(const game::levels::PropLayer& layer, uint32_t variant, uint32_t seed) {
  switch (layer.kind) {
    case PropKind::Pine:
    case PropKind::Broadleaf: {
      game::art::TreeParams p;
      p.kind = layer.kind == PropKind::Pine ? game::art::TreeKind::Pine : game::art::TreeKind::Broadleaf;
      p.heightM = layer.kind == PropKind::Pine ? 9.0f : 7.0f;
      p.seed = seed;
      p.trunkColor = layer.trunkColor;
      p.foliageColor = layer.color;
      return game::art::BuildTree(p);
    }
    case PropKind::DeadTree: return DeadTree(layer.trunkColor, variant);
    case PropKind::Cactus: return Cactus(layer.color, variant);
    case PropKind::Palm: return Palm(layer.color, layer.trunkColor, variant);
    case PropKind::Rock: return game::art::BuildRock(1.0f, seed, layer.color);
    case PropKind::Bush: return game::art::BuildBush(0.9f, seed, layer.color);
  }
  return {};
}

// The part of a prop a car bumps into, in the prop's own frame at scale 1: half extents and centre height.
struct PropSolid {
  glm::vec3 half;
  float centerY;
};
// Boxes for trees cover the trunk only, from the ground to 5 m, so a car can pass under the
// foliage. The rock's box reaches from 0.25 m below its origin to 0.85 m above. A bush has zero
// extents, which BuildProps reads as nothing to collide with.
PropSolid SolidOf(PropKind kind) {
  switch (kind) {
    case PropKind::Pine:
    case PropKind::Broadleaf:
    case PropKind::DeadTree:
    case PropKind::Palm: return {{0.32f, 2.5f, 0.32f}, 2.5f};
    case PropKind::Cactus: return {{0.35f, 1.4f, 0.35f}, 1.4f};
    case PropKind::Rock: return {{0.75f, 0.55f, 0.75f}, 0.3f};
    case PropKind::Bush: return {{0.0f, 0.0f, 0.0f}, 0.0f};
  }
  return {{0, 0, 0}, 0};
}

}  // namespace

// Degrees about the vertical axis. Place uses it for headings, so placed objects and anything else
// built on it turn the same way.
glm::quat YawQuat(float headingDeg) { return glm::angleAxis(headingDeg * kPi / 180.0f, glm::vec3(0, 1, 0)); }

// Slots fill in rows of two, the even one on the negative side and the odd one on the positive
// side, with slot 0 at the front.
std::vector<GridSlot> StartGrid(const LevelData& level, const LevelLayout& layout, int slots) {
  std::vector<GridSlot> grid;
  // At most 3 m from the centre line, and less on a narrow track: a 10 m track gives 2.2 m.
  const float lane = std::min(3.0f, level.terrain.track.widthM * 0.22f);
  for (int i = 0; i < slots; ++i) {
    // i / 2 is an integer division, so both cars of a row get the same distance: with the start at
    // 40 m, slots 2 and 3 stand at 33 m. Distances stop at 2 m, so the full 7 m between rows needs
    // a start far enough along the route, at least 16 m for six slots.
    const float d = std::max(2.0f, level.start.atM - 7.0f * static_cast<float>(i / 2));
    const float lateral = (i % 2 == 0 ? -lane : lane);
    grid.push_back({layout.OnTrack(d, lateral), layout.route.HeadingAt(d)});
  }
  return grid;
}

void BuildEnvironment(mud::Scene& scene, const LevelData& level) {
  const game::levels::Theme& t = level.theme;
  auto* env = scene.CreateObject("Environment")->AddComponent<mud::view::SceneEnvironment>();
  mud::Environment& e = env->environment;
  e.skyTopColor = t.skyTop;
  e.skyHorizonColor = t.skyHorizon;
  e.fogColor = t.fogColor;
  e.fogStartM = t.fogStartM;
  e.fogEndM = t.fogEndM;
  e.sunDirection = t.sunDirection;
  e.sunColor = t.sunColor;
  e.ambientColor = t.ambient;
  e.cloudCover = t.cloudCover;
}

// The returned function owns everything it reads, so it can be kept and called after the level and
// layout are gone.
mud::vehicle::SurfaceMap TrackSurfaceMap(const LevelData& level, const LevelLayout& layout) {
  using mud::vehicle::GroundSurface;
  // The track's edge is already half grass when painted; drivers get the full grass penalty a little
  // further out, so clipping the verge with two wheels costs little.
  constexpr float kBlendM = 3.0f;
  // The distances to the track without the heights: all the grip reads, kept as long as the cars are.
  auto grid = std::make_shared<game::levels::GroundGrid>();
  grid->columns = layout.terrain.columns;
  grid->rows = layout.terrain.rows;
  grid->cellSizeM = layout.terrain.cellSizeM;
  grid->originM = layout.terrain.originM;
  grid->trackDistanceM = layout.terrain.trackDistanceM;
  const float halfTrack = level.terrain.track.widthM * 0.5f;
  const std::vector<game::levels::MudPatch> patches = layout.mud;
  // Grip and rolling drag are blended by the same weight, with t = 0 giving a and t = 1 giving b.
  const auto mix = [](const GroundSurface& a, const GroundSurface& b, float t) {
    return GroundSurface{a.gripFactor + (b.gripFactor - a.gripFactor) * t,
                         a.rollingDragFactor + (b.rollingDragFactor - a.rollingDragFactor) * t};
  };
  return [grid, halfTrack, patches, mix](float x, float z) {
    GroundSurface s = mud::vehicle::kTrackSurface;
    // Without distances there is no edge to measure from, so everywhere counts as track, apart
    // from the mud patches.
    if (!grid->trackDistanceM.empty()) {
      // Runs from 0 at the track's edge to 1 three metres outside it, and is then smoothed. On a
      // 10 m track, a point 6.5 m from the centre line has off = 0.5 and gets an even mix of track
      // and grass.
      const float off = std::clamp((grid->TrackDistanceAt(x, z) - halfTrack) / kBlendM, 0.0f, 1.0f);
      s = mix(mud::vehicle::kTrackSurface, mud::vehicle::kGrassSurface, off * off * (3.0f - 2.0f * off));
    }
    for (const game::levels::MudPatch& m : patches) {
      // u is 0 in the middle of the patch and 1 at its rim. The lower bound on the radius keeps a
      // patch of zero size from dividing by zero.
      const float u = glm::length(glm::vec2(x, z) - m.centerM) / std::max(m.radiusM, 0.1f);
      if (u < 1.0f) {
        // Deepest in the middle, as it is painted; never kinder than the ground around it.
        const GroundSurface deep = mix(s, mud::vehicle::kMudSurface, 0.5f + 0.5f * std::cos(kPi * u));
        // Grip can only fall and drag can only rise here, so where patches overlap, a later one
        // never undoes an earlier one.
        s.gripFactor = std::min(s.gripFactor, deep.gripFactor);
        s.rollingDragFactor = std::max(s.rollingDragFactor, deep.rollingDragFactor);
      }
    }
    return s;
  };
}

namespace {

// What painting the terrain needs once the layout is gone: the grid, its colours and where the track, the mud
// and the shores are. Shared by every chunk's recipe and let go with the last one.
struct TerrainPaint {
  game::levels::GroundGrid ground;  // the heights and each sample's distance to the track
  mud::TerrainPalette palette;
  std::vector<game::levels::MudPatch> mud;
  std::vector<game::levels::WaterBody> water;
  float halfTrackM = 0;
  glm::vec3 trackColor{0.0f}, mudColor{0.0f};
};

// Paint the track, the mud and the wet shores over the palette. Chunk vertices sit on grid samples, so each
// one reads its own sample's distance to the track.
void PaintChunk(const TerrainPaint& p, MeshData& chunk) {
  // Layers are painted in a fixed order, each over the last: track, then mud, then the darkening
  // near water. Mud on the track therefore covers the dirt colour.
  const float halfTrack = p.halfTrackM;
  for (size_t i = 0; i < chunk.positions.size(); ++i) {
    const glm::vec3 pos = chunk.positions[i];
    glm::vec3 c = glm::vec3(chunk.colors[i]);
    const float d = p.ground.TrackDistanceAt(pos.x, pos.z);
    // Full track colour up to half a metre inside the edge, none from 2.5 m outside it. On a 10 m
    // track that is 4.5 m and 7.5 m from the centre line, with an even mix at 6 m.
    const float onTrack = 1.0f - glm::smoothstep(halfTrack - 0.5f, halfTrack + 2.5f, d);
    if (onTrack > 0.0f) {
      // The speckle is keyed to the position rounded to half metres, not to the vertex index, so a
      // vertex keeps its shade in every chunk and at every level of detail. Negative coordinates
      // wrap to large unsigned values, which suits the hash.
      const uint32_t ix = static_cast<uint32_t>(std::lround(pos.x * 2.0f)), iz = static_cast<uint32_t>(std::lround(pos.z * 2.0f));
      // Worn middle and wheel lines a little darker than the edges: the track reads as driven on.
      const float wear = d < halfTrack * 0.5f ? 0.94f : 1.0f;
      const glm::vec3 dirt = p.trackColor * (wear * (0.93f + 0.12f * Hash01(ix, iz)));
      c = glm::mix(c, dirt, onTrack);
    }
    for (const game::levels::MudPatch& m : p.mud) {
      const float u = glm::length(glm::vec2(pos.x, pos.z) - m.centerM) / m.radiusM;
      if (u < 1.0f) c = glm::mix(c, p.mudColor, 0.9f * (0.5f + 0.5f * std::cos(kPi * u)));
    }
    for (const game::levels::WaterBody& w : p.water) {
      const float reach = std::max(w.halfSizeM.x, w.halfSizeM.y) * 1.6f;
      // Darkens ground up to half a metre above the water level, the bed included. The reach is a
      // circle of 1.6 times the longer half side, so the body's heading doesn't matter, and the
      // height test keeps higher ground nearby dry.
      if (pos.y < w.levelM + 0.5f && glm::length(glm::vec2(pos.x, pos.z) - w.centerM) < reach) c *= 0.72f;
    }
    // Alpha is passed through untouched because it carries the material, as BuildWater shows when
    // it writes kMaterialGlow there.
    chunk.colors[i] = glm::vec4(c, chunk.colors[i].a);
  }
}

// Keep this a multiple of each step in kTerrainLods, so that the coarser samples still land on a
// whole chunk's edges: 32 cells become 16 at step 2 and 8 at step 4.
constexpr int kTerrainChunkCells = 32;
// Far chunks draw every 2nd and then every 4th sample (before the quality level's LOD scale): the ground is
// most of what a frame draws, and a software rasteriser shades every vertex on the game's own thread. The
// coarse copies hang skirts deep enough to close any crack against a finer neighbour.
struct TerrainLod {
  int step;
  float fromDistanceM;
};
// Ordered from near to far: every sample is drawn closer than 90 m, every 2nd from there and every
// 4th from 200 m.
constexpr TerrainLod kTerrainLods[] = {{2, 90.0f}, {4, 200.0f}};
constexpr float kTerrainSkirtM = 3.0f;

}  // namespace

void BuildTerrain(mud::Scene& scene, const LevelData& level, const LevelLayout& layout, bool drawn) {
  const game::levels::GroundGrid& g = layout.terrain;
  Object* terrain = scene.CreateObject("Terrain");

  // Physics: the same heights as the drawing, so wheels meet exactly the ground that is seen.
  auto* collider = terrain->AddComponent<mud::physics::TerrainCollider>();
  collider->grid = g;
  collider->friction = 0.9f;
  // Without drawing, the collider is all that is needed, so the paint and its copy of the grid are
  // never made.
  if (!drawn) return;

  auto paint = std::make_shared<TerrainPaint>();
  paint->ground = g;
  const game::levels::GroundPalette& p = level.theme.palette;
  mud::TerrainPalette& palette = paint->palette;
  palette.grass = p.grass;
  palette.grassAlt = p.grassAlt;
  palette.dirt = p.dirt;
  palette.rock = p.rock;
  palette.snow = p.snow;
  palette.sand = p.sand;
  palette.sandBelowM = p.sandBelowM;
  palette.snowAboveM = p.snowAboveM;
  palette.dirtSlopeDegrees = p.dirtSlopeDegrees;
  palette.rockSlopeDegrees = p.rockSlopeDegrees;
  paint->mud = layout.mud;
  paint->water = layout.water;
  paint->halfTrackM = level.terrain.track.widthM * 0.5f;
  paint->trackColor = level.theme.trackColor;
  paint->mudColor = level.theme.mudColor;
  const int chunks = mud::TerrainChunkCount(paint->ground, kTerrainChunkCells);
  for (int i = 0; i < chunks; ++i) {
    Object* o = scene.CreateObject("TerrainChunk" + std::to_string(i), terrain);
    // Holding paint by shared pointer keeps the grid and colours alive for as long as a recipe may
    // still run. Each run starts again from the palette colours and paints over them, so making a
    // chunk twice gives the same result.
    auto chunk = [paint, i](int step, float skirtM) {
      MeshData mesh = mud::BuildTerrainChunk(paint->ground, paint->palette, i, kTerrainChunkCells, step, skirtM);
      PaintChunk(*paint, mesh);
      return mesh;
    };
    // The finest mesh has no skirt, since the coarser copies bring the skirts that hide the
    // cracks.
    mud::view::MeshRenderer* r = DrawLater(o, [chunk] { return chunk(1, 0.0f); }, false);
    for (const TerrainLod& lod : kTerrainLods) {
      mud::view::MeshRenderer::Lod far;
      far.recipe = std::make_shared<mud::view::MeshRecipe>([chunk, step = lod.step] { return chunk(step, kTerrainSkirtM); });
      far.fromDistanceM = lod.fromDistanceM;
      r->lods.push_back(std::move(far));
    }
  }
}

void BuildWater(mud::Scene& scene, const LevelData& level, const LevelLayout& layout) {
  Object* root = scene.CreateObject("Water");
  int n = 0;
  const glm::vec3 color = level.theme.waterColor;
  const bool glows = level.theme.waterGlows;
  for (const game::levels::WaterBody& w : layout.water) {
    const float sx = 2.0f * w.halfSizeM.x, sz = 2.0f * w.halfSizeM.y;
    // About one cell for every 8 m of the longer side, between 2 and 40: a 100 by 60 m lake gets
    // 12, a 10 m pond gets 2.
    const int cells = std::clamp(static_cast<int>(std::max(sx, sz) / 8.0f), 2, 40);
    // centerM is a ground-plane pair, so its y goes into the world's z and the water level
    // supplies the height.
    Object* o = Place(scene, "Water" + std::to_string(++n), root, glm::vec3(w.centerM.x, w.levelM, w.centerM.y), w.headingDeg);
    DrawLater(o, [sx, sz, cells, color, glows] {
      MeshData sheet = mud::BuildWaterPlane(sx, sz, cells, color);
      if (glows)
        for (glm::vec4& c : sheet.colors) c.a = mud::kMaterialGlow;
      return sheet;
    }, false);
  }
}

namespace {

// Prop variants are taken modulo this when a shape is looked up, so the layout may hand out larger
// numbers.
constexpr int kPropVariants = 4;

// The level's prop shapes, made once for all its tiles when the first tile is made.
struct PropKit {
  std::vector<game::levels::PropLayer> layers;
  uint32_t seed = 0;
  glm::vec3 fenceColor{0.0f};
  std::vector<std::vector<MeshData>> prototypes;
  MeshData post;

  bool made = false;

  void MakeOnce() {
    if (made) return;
    made = true;
    prototypes.resize(layers.size());
    // Layers are 7 apart in the seed and variants run only from 0 to 3, so no two shapes in a
    // level share a seed: layer 1 variant 2 adds 9, layer 2 variant 0 adds 14.
    for (size_t li = 0; li < layers.size(); ++li)
      for (uint32_t v = 0; v < kPropVariants; ++v)
        prototypes[li].push_back(PropPrototype(layers[li], v, seed * 13u + static_cast<uint32_t>(li) * 7u + v));
    post = game::art::BuildFencePost(1.2f, fenceColor);
  }
};

// One tile's props and fence posts, placed.
struct PropTile {
  std::vector<std::tuple<int, uint32_t, glm::mat4>> props;  // layer, variant, prop to tile
  std::vector<glm::mat4> posts;
};

// Copies each placed shape into one mesh. The matrices hold world positions, so the tile's object
// has to stay unmoved at the origin.
MeshData MakePropTile(PropKit& kit, const PropTile& tile) {
  kit.MakeOnce();
  // Sizes are added up first so that each array is allocated once instead of growing while the
  // shapes are appended.
  size_t vertices = tile.posts.size() * kit.post.VertexCount(), indices = tile.posts.size() * kit.post.indices.size();
  for (const auto& [layer, variant, m] : tile.props) {
    const MeshData& proto = kit.prototypes[static_cast<size_t>(layer)][variant % kPropVariants];
    vertices += proto.VertexCount();
    indices += proto.indices.size();
  }
  MeshData mesh;
  mesh.positions.reserve(vertices);
  mesh.normals.reserve(vertices);
  mesh.colors.reserve(vertices);
  mesh.indices.reserve(indices);
  for (const auto& [layer, variant, m] : tile.props)
    mesh.Append(kit.prototypes[static_cast<size_t>(layer)][variant % kPropVariants], m);
  for (const glm::mat4& m : tile.posts) mesh.Append(kit.post, m);
  return mesh;
}

}  // namespace

void BuildProps(mud::Scene& scene, const LevelData& level, const LevelLayout& layout, bool drawn) {
  const game::levels::Theme& theme = level.theme;
  const game::levels::GroundGrid& g = layout.terrain;

  // Props are merged into square tiles: few draw calls, and the renderer can still cull by tile.
  constexpr float kTileM = 128.0f;
  const int tilesPerSide = std::max(1, static_cast<int>(std::ceil(g.SizeXM() / kTileM)));
  std::map<int, PropTile> tiles;
  auto tileOf = [&](glm::vec3 p) {
    // Positions are measured from the grid's corner: with the corner at -256 m, a prop at x = 10 m
    // lies 266 m in and falls in column 2. Clamping puts anything outside the grid into an edge
    // tile, so it is still drawn.
    const int tx = std::clamp(static_cast<int>((p.x - g.originM.x) / kTileM), 0, tilesPerSide - 1);
    const int tz = std::clamp(static_cast<int>((p.z - g.originM.y) / kTileM), 0, tilesPerSide - 1);
    return tz * tilesPerSide + tx;
  };

  Object* solids = scene.CreateObject("PropColliders");
  // Only props a car is likely to reach get a collider. With a 10 m track and a 2 m shoulder the
  // limit is 32 m from the centre line.
  const float nearTrack = level.terrain.track.widthM * 0.5f + level.terrain.track.shoulderM + 25.0f;
  int solidCount = 0;
  for (const game::levels::PropInstance& prop : layout.props) {
    // Sunk a little so the foot never floats over a slope.
    if (drawn)
      tiles[tileOf(prop.positionM)].props.emplace_back(
          prop.layer, prop.variant, PropMatrix(prop.positionM - glm::vec3(0, 0.15f, 0), prop.yawDeg, prop.scale));
    const PropSolid solid = SolidOf(prop.kind);
    // All three must hold: the theme marks the layer as solid, the kind has a box, and the prop is
    // near the track. prop.layer has to be a valid index into theme.props, here and again when the
    // tile's mesh is made.
    if (theme.props[static_cast<size_t>(prop.layer)].solid && solid.half.x > 0.0f && prop.trackDistanceM < nearTrack) {
      Object* o = Place(scene, "PropCollider" + std::to_string(++solidCount), solids, prop.positionM, prop.yawDeg);
      o->SetTag(std::string(game::tags::kProp));
      auto* box = o->AddComponent<mud::physics::BoxCollider>();
      // Extents and centre height take the same scale, so the box keeps its place relative to the
      // prop's foot at any size.
      box->halfExtentsMeters = solid.half * prop.scale;
      box->centerLocal = glm::vec3(0.0f, solid.centerY * prop.scale, 0.0f);
    }
  }
  // Fence posts come after this return because they are only drawn and have no collider.
  if (!drawn) return;
  for (const game::levels::FencePost& f : layout.fencePosts)
    tiles[tileOf(f.positionM)].posts.push_back(PropMatrix(f.positionM - glm::vec3(0, 0.1f, 0), f.yawDeg, 1.0f));

  // One kit is shared by all tile recipes, so the first tile drawn pays for making the shapes and
  // the rest reuse them.
  auto kit = std::make_shared<PropKit>();
  kit->layers = theme.props;
  kit->seed = level.terrain.seed;
  kit->fenceColor = theme.fenceColor;
  Object* root = scene.CreateObject("Props");
  for (auto& [index, tile] : tiles) {
    // The tile is moved out of the map, whose entries must not be read after this loop.
    auto placed = std::make_shared<const PropTile>(std::move(tile));
    DrawLater(scene.CreateObject("PropTile" + std::to_string(index), root), [kit, placed] { return MakePropTile(*kit, *placed); });
  }
}

namespace {

// The gate's first child: lit up when the player's car passes (the track rules show it).
void AddCrossedMarker(mud::Scene& scene, Object* gate, float widthM, glm::vec3 color) {
  // Must be called before anything else is parented to the gate, because the track rules look for
  // the marker as the first child. The bar spans 4.5 to 4.8 m above the ground, just under the
  // banner, and starts hidden.
  Object* lit = scene.CreateObject(gate->name() + "Crossed", gate);
  lit->transform().localPosition = glm::vec3(0.0f, kGateHeightM - 0.35f, 0.0f);
  DrawLater(lit, [widthM, color] { return mud::BuildBox(glm::vec3(widthM, 0.3f, 0.5f), mud::Glow(color)); }, false);
  lit->SetActive(false);
}

// BuildGates and StartGatePillarsM both take the gate's place from here, so the reported pillars
// match the gate that is built.
float StartGateAtM(const LevelData& level) { return level.start.atM + level.startGateAheadM; }

// Holds the dimensions that decide where the pillars stand. BuildGates changes only the banner
// colour afterwards, so a new size belongs here.
game::art::GateParams StartArch(const LevelData& level) {
  game::art::GateParams arch;
  arch.widthM = level.terrain.track.widthM + 4.0f;
  arch.heightM = kGateHeightM;
  return arch;
}

}  // namespace

// Returns the left pillar, then the right, as seen when driving forward. Both get the height of
// the track's centre line.
std::vector<glm::vec3> StartGatePillarsM(const LevelData& level, const LevelLayout& layout) {
  const float d = StartGateAtM(level);
  const glm::vec2 right = game::levels::RightOf(game::levels::ForwardFromHeading(layout.route.HeadingAt(d)));
  const glm::vec3 side = glm::vec3(right.x, 0.0f, right.y) * game::art::ArchPillarOffsetM(StartArch(level));
  const glm::vec3 middle = layout.OnTrack(d);
  return {middle - side, middle + side};
}

namespace {

// The start gate (a little ahead of the grid, so every car crosses it once the race is on), the checkpoints,
// the wrong-way markers and the finish, each with its trigger.
void BuildGates(mud::Scene& scene, Object* track, const LevelData& level, const LevelLayout& layout) {
  namespace tags = game::tags;
  const auto& route = layout.route;
  const float trackWidth = level.terrain.track.widthM;
  {
    const float d = StartGateAtM(level);
    Object* gate = Place(scene, "StartPoint", track, layout.OnTrack(d), route.HeadingAt(d));
    // The trigger is track width plus 4 m across, the same as the arch, so a car can't go through
    // the arch without touching it.
    Trigger(gate, tags::kStartPoint, glm::vec3(trackWidth * 0.5f + 2.0f, 4.0f, 1.5f));
    AddCrossedMarker(scene, gate, trackWidth + 4.0f, {0.3f, 1.0f, 0.4f});
    game::art::GateParams arch = StartArch(level);
    arch.bannerColor = {0.12f, 0.12f, 0.14f};
    DrawLater(gate, [arch] { return game::art::BuildStartFinishArch(arch); });
  }
  for (size_t i = 0; i < level.checkpoints.size(); ++i) {
    const game::levels::Checkpoint& cp = level.checkpoints[i];
    Object* gate = Place(scene, "CheckPoint" + std::to_string(i + 1), track, layout.OnTrack(cp.place), cp.place.headingDeg);
    Trigger(gate, tags::kCheckPoint, glm::vec3(cp.widthM * 0.5f, 4.0f, 1.5f));
    // The extra time sits on the same object as the trigger, so whatever is handed the trigger can
    // find it there.
    gate->AddComponent<game::CheckPointsInfo>()->timeToAdd = cp.timeToAdd;
    AddCrossedMarker(scene, gate, cp.widthM, {0.35f, 1.0f, 0.45f});
    game::art::GateParams params;
    params.widthM = cp.widthM;
    params.heightM = kGateHeightM;
    params.bannerColor = {0.95f, 0.45f, 0.08f};
    params.stripeColor = {0.1f, 0.1f, 0.12f};
    DrawLater(gate, [params] { return game::art::BuildCheckpointGate(params); });
  }
  for (size_t i = 0; i < level.wrongWayMarkers.size(); ++i) {
    const game::levels::TrackPlace& m = level.wrongWayMarkers[i];
    // Its forward axis is the way the track is driven; the track rules compare the car's with it.
    Object* marker = Place(scene, "WrongWay" + std::to_string(i + 1), track, layout.OnTrack(m) + glm::vec3(0, 2.0f, 0),
                           m.headingDeg);
    // Reaches 6 m past each edge of the track, so a car turning back on the verge is caught as
    // well. Nothing is drawn for it.
    Trigger(marker, tags::kWrongWayCheckpoint, glm::vec3(trackWidth * 0.5f + 6.0f, 4.0f, 2.5f));
  }
  // Unlike the start and the checkpoints, the finish gets no crossed marker.
  Object* finish = Place(scene, "Finish", track, layout.OnTrack(level.finish), level.finish.headingDeg);
  Trigger(finish, tags::kFinish, glm::vec3(level.finishWidthM * 0.5f, 4.0f, 1.5f));
  game::art::GateParams arch;
  arch.widthM = level.finishWidthM;
  arch.heightM = kGateHeightM + 0.5f;
  arch.bannerColor = {0.85f, 0.1f, 0.1f};
  DrawLater(finish, [arch] { return game::art::BuildStartFinishArch(arch); });
}

// The ramps, solid to drive up, each with the slow-motion zone from its lip over the landing, high enough
// for the whole jump.
void BuildRamps(mud::Scene& scene, Object* track, const LevelData& level, const LevelLayout& layout) {
  const float trackWidth = level.terrain.track.widthM;
  // The theme is matched by its exact name: red shows up on snow, and every other theme gets
  // yellow.
  const glm::vec3 stripe = level.theme.name == "snow" ? glm::vec3(0.85f, 0.15f, 0.12f) : glm::vec3(0.98f, 0.82f, 0.12f);
  for (size_t i = 0; i < layout.ramps.size(); ++i) {
    const game::levels::PlacedRamp& r = layout.ramps[i];
    const float w = r.ramp.widthM, len = r.ramp.lengthM, h = r.ramp.heightM;
    // Sunk by 5 cm so that the foot of the ramp starts below the road and leaves no step for the
    // wheels.
    Object* ramp = Place(scene, "Ramp" + std::to_string(i + 1), track, r.baseCenterM - glm::vec3(0, 0.05f, 0), r.headingDeg);
    // Replaces the plain heading set by Place. The pitch acts first, about the ramp's own sideways
    // axis, and the heading after it; swapping the two would tilt the ramp about a world axis. A
    // positive pitch raises the lip, which lies towards -Z.
    ramp->transform().localRotation =
        YawQuat(r.headingDeg) * glm::angleAxis(r.roadPitchDeg * kPi / 180.0f, glm::vec3(1, 0, 0));
    const glm::vec3 rampColor = level.theme.trackColor * 0.75f;
    DrawLater(ramp, [w, len, h, rampColor, stripe] { return game::art::BuildRamp(w, len, h, rampColor, stripe); });
    auto* solid = ramp->AddComponent<mud::physics::MeshCollider>();
    // A wedge: points 0 and 1 are the foot at z = 0, 2 and 3 the lip at height h, and 4 and 5 lie
    // straight below the lip.
    solid->verticesLocal = {{-w * 0.5f, 0, 0},  {w * 0.5f, 0, 0},     {-w * 0.5f, h, -len},
                            {w * 0.5f, h, -len}, {-w * 0.5f, 0, -len}, {w * 0.5f, 0, -len}};
    // Two triangles for the slope, two for the upright back, and one for each side, all wound
    // counter-clockwise as seen from outside. There is no underside because the road covers it.
    solid->indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 0, 2, 4, 1, 5, 3};
    solid->friction = 0.8f;

    const glm::vec2 f = game::levels::ForwardFromHeading(r.headingDeg);
    // Half the zone's length ahead of the lip, so the zone begins exactly there: 20 m long means a
    // centre 10 m on. Raised 3 m with a half height of 5 m, it covers from 2 m below the lip to 8
    // m above.
    const glm::vec3 center = r.lipCenterM + glm::vec3(f.x, 0, f.y) * (r.ramp.zoneLengthM * 0.5f) + glm::vec3(0, 3.0f, 0);
    Object* zone = Place(scene, "StuntZone" + std::to_string(i + 1), track, center, r.headingDeg);
    Trigger(zone, game::tags::kStunt, glm::vec3(trackWidth * 0.5f, 5.0f, r.ramp.zoneLengthM * 0.5f));
  }
}

// The bridges: a deck to drive on, its rails, and piers down into the gorge at both ends and the middle.
void BuildBridges(mud::Scene& scene, Object* track, const LevelLayout& layout) {
  const glm::vec3 wood{0.45f, 0.32f, 0.2f}, rail{0.3f, 0.3f, 0.32f};
  for (size_t i = 0; i < layout.bridges.size(); ++i) {
    const game::levels::BridgeDeck& b = layout.bridges[i];
    Object* bridge = Place(scene, "Bridge" + std::to_string(i + 1), track, b.topCenterM, b.headingDeg);
    auto* deck = bridge->AddComponent<mud::physics::BoxCollider>();
    deck->halfExtentsMeters = glm::vec3(b.widthM * 0.5f, b.thicknessM * 0.5f, b.lengthM * 0.5f);
    // The object's origin is on the driving surface, so the box is lowered by half its thickness.
    // This is the bridge's only collider; rails and piers are just drawn.
    deck->centerLocal = glm::vec3(0.0f, -b.thicknessM * 0.5f, 0.0f);
    // The ground under the middle of the bridge, relative to the deck's top, less 1 m to bury the
    // piers' feet: a deck at 12 m over ground at 4 m gives -9. All the piers share this depth.
    const float floorY = layout.terrain.HeightAt(b.topCenterM.x, b.topCenterM.z) - b.topCenterM.y - 1.0f;
    DrawLater(bridge, [b, floorY, wood, rail] {
      MeshData mesh;
      mesh.Append(mud::BuildBox(glm::vec3(b.widthM, b.thicknessM, b.lengthM), mud::Matte(wood)),
                  glm::translate(glm::mat4(1.0f), glm::vec3(0, -b.thicknessM * 0.5f, 0)));
      const float hw = b.widthM * 0.5f, hl = b.lengthM * 0.5f;
      for (float side : {-1.0f, 1.0f}) {
        mesh.Append(mud::BuildBeam({side * hw, 1.0f, -hl}, {side * hw, 1.0f, hl}, 0.18f, mud::Matte(rail)));
        // The extra centimetre keeps rounding from dropping the last post: a 12 m bridge has posts
        // at -6, -3, 0, 3 and 6.
        for (float z = -hl; z <= hl + 0.01f; z += 3.0f)
          mesh.Append(mud::BuildBeam({side * hw, 0.0f, z}, {side * hw, 1.05f, z}, 0.16f, mud::Matte(rail)));
        for (float z : {-hl + 2.0f, 0.0f, hl - 2.0f})
          mesh.Append(mud::BuildBeam({side * (hw - 0.6f), -b.thicknessM, z}, {side * (hw - 0.6f), floorY, z}, 0.7f,
                                     mud::Matte(wood * 0.8f)));
      }
      return mesh;
    });
  }
}

}  // namespace

void BuildTrackObjects(mud::Scene& scene, const LevelData& level, const LevelLayout& layout) {
  Object* track = scene.CreateObject("Track");
  BuildGates(scene, track, level, layout);
  Object* zones = scene.CreateObject("FailureZones", track);
  for (size_t i = 0; i < layout.failureZones.size(); ++i) {
    const game::levels::FailureZone& z = layout.failureZones[i];
    Object* o = Place(scene, "FailureZone" + std::to_string(i + 1), zones, z.centerM, z.yawDeg);
    // sizeM is the full size, and the trigger wants half of it.
    Trigger(o, game::tags::kFailed, z.sizeM * 0.5f);
  }
  BuildRamps(scene, track, level, layout);
  BuildBridges(scene, track, layout);
}

// A miniature of the level on a grass disc whose top is at y = 0: a strip of track, an arch, and
// two small props if the theme has any. It is merged into a single mesh at once, not through a
// recipe.
Object* BuildLevelBadge(mud::Scene& scene, Object* parent, const LevelData& level) {
  Object* badge = scene.CreateObject("Level" + std::to_string(level.number), parent);
  MeshData m;
  m.Append(mud::BuildCylinder(4.0f, 0.6f, 24, mud::Matte(level.theme.palette.grass)),
           glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.3f, 0)));
  m.Append(mud::BuildBox(glm::vec3(2.2f, 0.05f, 7.6f), mud::Matte(level.theme.trackColor)));
  game::art::GateParams arch;
  arch.widthM = 3.0f;
  arch.heightM = 2.2f;
  m.Append(game::art::BuildStartFinishArch(arch), glm::scale(glm::mat4(1.0f), glm::vec3(0.8f)));
  if (!level.theme.props.empty()) {
    // A fixed variant and seed make the badge look the same every time, whatever the level's own
    // seed is.
    const MeshData prop = PropPrototype(level.theme.props.front(), 0, 7u);
    m.Append(prop, PropMatrix({2.6f, 0.0f, -1.5f}, 20.0f, 0.35f));
    m.Append(prop, PropMatrix({-2.7f, 0.0f, 1.2f}, 200.0f, 0.3f));
  }
  Draw(badge, Share(std::move(m)));
  return badge;
}

}  // namespace scenes::race
