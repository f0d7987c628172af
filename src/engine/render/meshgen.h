// CPU mesh data and the generators for everything the game draws (cars, wheels, props, trees,
// terrain). Pure geometry: no GL, no object core, so it is testable headless and usable by tools.
// Frame: metres, Y up, right-handed; a car's nose points toward -Z and its right side toward +X
// (so a camera with identity rotation looks the way an unrotated car drives).
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace mud {

// colors[i].a is a material code, not opacity (everything in MeshData is opaque):
//   1.00 matte (ground, tyres, bark), 0.75 glossy (paint, glass, water: sun glint + sky reflection),
//   0.25 self-lit (lamps, neon strips: ignore the sun and feed the bloom).
constexpr float kMaterialMatte = 1.0f;
constexpr float kMaterialGloss = 0.75f;
constexpr float kMaterialGlow = 0.25f;
inline glm::vec4 Matte(glm::vec3 rgb) { return {rgb, kMaterialMatte}; }
inline glm::vec4 Gloss(glm::vec3 rgb) { return {rgb, kMaterialGloss}; }
inline glm::vec4 Glow(glm::vec3 rgb) { return {rgb, kMaterialGlow}; }

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
};

struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // unit length
  std::vector<glm::vec4> colors;   // rgb 0..1 plus the material code above
  std::vector<uint32_t> indices;   // triangles, counter-clockwise seen from outside

  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }
  bool Empty() const { return indices.empty(); }
  Bounds ComputeBounds() const;

  uint32_t AddVertex(glm::vec3 position, glm::vec3 normal, glm::vec4 color);
  // A faceted (flat-normal) triangle; its winding is flipped if needed so the face points away
  // from `inside`, which keeps closed shapes right without hand-checking every winding.
  void AddFacet(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color, glm::vec3 inside);
  // Two facets a-b-c and a-c-d.
  void AddFacetQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color, glm::vec3 inside);
  // Appends another mesh moved by `transform` (normals follow, renormalised).
  void Append(const MeshData& other, const glm::mat4& transform = glm::mat4(1.0f));
  // Multiplies the rgb of every vertex (keeps the material codes).
  void Tint(glm::vec3 rgb);
};

// ---- Primitives ---------------------------------------------------------------------------------

// Axis-aligned box centred on the origin.
MeshData BuildBox(glm::vec3 sizeM, glm::vec4 color);
// A box stretched from point a to point b with a square cross-section (roll cages, rails, beams).
MeshData BuildBeam(glm::vec3 a, glm::vec3 b, float thicknessM, glm::vec4 color);
// Upright cylinder on the Y axis, centred on the origin, faceted sides and capped ends.
MeshData BuildCylinder(float radiusM, float heightM, int segments, glm::vec4 color);

struct WheelParams {
  float radiusM = 0.36f;
  float widthM = 0.26f;
  int segments = 14;  // around the tread; low-poly look, still round at race distance
  bool lowDetail = false;  // plain tyre and flat rim, for distant cars and shadows
  glm::vec3 tyreColor{0.09f, 0.09f, 0.10f};
  glm::vec3 rimColor{0.78f, 0.79f, 0.82f};
};
// A wheel with its axle on the X axis, centred on the hub: chamfered tread, sidewalls, a rim with
// spokes on both sides (wheels are mirrored between the car's sides).
MeshData BuildWheel(const WheelParams& params);

// ---- Cars ---------------------------------------------------------------------------------------

enum class CarStyle { Buggy, Pickup, RallyHatch, MonsterTruck, Jeep, Sports };
constexpr int kCarStyleCount = 6;
const char* CarStyleName(CarStyle style);

struct CarBodyParams {
  CarStyle style = CarStyle::RallyHatch;
  float lengthM = 4.0f;  // bumper to bumper
  float widthM = 1.8f;   // body width (wheels may stick out a little)
  float heightM = 1.45f;  // ground to roof when resting
  // Fraction of the length the cabin (glasshouse) takes, and how far its centre sits toward the
  // front (+) or the back (-) as a fraction of the length. Each style clamps these to sane ranges.
  float cabinLengthFraction = 0.45f;
  float cabinOffsetFraction = -0.05f;
  glm::vec3 bodyColor{0.85f, 0.18f, 0.12f};
  glm::vec3 accentColor{0.98f, 0.86f, 0.20f};  // stripes, fenders, wing, cage
  glm::vec3 trimColor{0.12f, 0.12f, 0.13f};    // bumpers, sills, grille
  glm::vec3 windowColor{0.16f, 0.22f, 0.30f};
};

struct CarWheelLayout {
  float radiusM = 0.35f;
  float widthM = 0.25f;
  // Hub centres in the body frame: front-left, front-right, rear-left, rear-right.
  glm::vec3 hubs[4];
};

// The body (everything but the wheels), origin on the ground under the middle of the wheelbase.
MeshData BuildCarBody(const CarBodyParams& params);
// Where the wheels of this body go and how big they are; the physics may use its own numbers.
CarWheelLayout CarWheelLayoutFor(const CarBodyParams& params);
// A sensible starting set of proportions and colours for each style.
CarBodyParams DefaultCarBody(CarStyle style);

// ---- Track props --------------------------------------------------------------------------------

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
// Flat glossy sheet at y = 0 centred on the origin, split into cells so fog and light vary across it.
MeshData BuildWaterPlane(float sizeXM, float sizeZM, int cells, glm::vec3 color = {0.16f, 0.48f, 0.62f});

// ---- Terrain ------------------------------------------------------------------------------------

// Heights on a regular grid for drawing (physics keeps its own HeightGrid): sample (ix, iz) sits at origin + (ix, iz) * cellSizeM in world x/z.
struct TerrainGrid {
  int columns = 0;  // samples along X
  int rows = 0;     // samples along Z
  float cellSizeM = 1.0f;
  glm::vec2 originM{0.0f};  // world x, z of sample (0, 0)
  std::vector<float> heightsM;  // rows * columns, row-major (z outer)

  float At(int ix, int iz) const;  // clamped to the grid
  // Bilinear height and the surface normal at a world x/z (clamped to the grid edges).
  float HeightAt(float xM, float zM) const;
  glm::vec3 NormalAt(float xM, float zM) const;
  bool Valid() const;
};

struct TerrainPalette {
  glm::vec3 grass{0.42f, 0.66f, 0.27f};
  glm::vec3 grassAlt{0.55f, 0.71f, 0.30f};  // patches break up big green areas
  glm::vec3 dirt{0.55f, 0.41f, 0.27f};
  glm::vec3 rock{0.50f, 0.47f, 0.45f};
  glm::vec3 snow{0.93f, 0.95f, 0.98f};
  glm::vec3 sand{0.86f, 0.78f, 0.55f};
  float sandBelowM = 1.0f;       // beaches below this height
  float snowAboveM = 60.0f;      // snow caps above this height
  float dirtSlopeDegrees = 18.0f;  // grass gives way to dirt on banks steeper than this
  float rockSlopeDegrees = 34.0f;  // and to bare rock on cliffs
};

enum class TerrainSurface { Grass, Dirt, Rock, Snow, Sand };
// The dominant surface for a height and slope; BuildTerrain blends around these boundaries.
TerrainSurface ClassifyTerrain(float heightM, float slopeDegrees, const TerrainPalette& palette);
glm::vec3 TerrainColor(float heightM, float slopeDegrees, float variation01, const TerrainPalette& palette);

// One mesh for the whole grid, vertex-shared with smooth normals, in world coordinates.
MeshData BuildTerrain(const TerrainGrid& grid, const TerrainPalette& palette);
// The same surface cut into square chunks of `cellsPerChunk` cells so the renderer can cull by
// frustum and draw distance; chunks share edge vertices' positions, normals and colours exactly.
// `step` > 1 builds a coarser copy for distant views (every step-th sample; keep it a divisor of
// cellsPerChunk). `skirtDepthM` > 0 hangs a strip below every chunk edge so chunks drawn at
// different steps never show a crack; skirt vertices take their edge vertex's normal and colour.
// Chunk order is row by row along +Z, then +X, the same for every step.
std::vector<MeshData> BuildTerrainChunks(const TerrainGrid& grid, const TerrainPalette& palette, int cellsPerChunk = 32,
                                         int step = 1, float skirtDepthM = 0.0f);

}  // namespace mud
