// CPU mesh data, the building blocks meshes are made of (boxes, beams, tapers, blobs), and the engine's
// own generators (primitives, water, terrain); the game's cars, gates and props live in src/game/art.
// Pure geometry: no GL, no object core, so it is testable headless and usable by tools.
// Frame: metres, Y up, right-handed; a car's nose points toward -Z and its right side toward +X
// (so a camera with identity rotation looks the way an unrotated car drives).
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

#include "engine/terrain/height_grid.h"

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

// ---- Building blocks (the game's cars, gates and props are made of these) -------------------------------

// Small deterministic generator so the same seed gives the same tree or rock on every machine.
struct MeshRng {
  uint32_t state;
  explicit MeshRng(uint32_t seed);
  uint32_t Next();
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
};
// A hash of two integers and a seed in 0..1, the same on every machine.
float Hash01(int32_t x, int32_t y, uint32_t seed);
// The colour scaled by a factor, kept within 0..1.
glm::vec3 Shade(glm::vec3 rgb, float factor);
// Axis-aligned box at `center`.
void AddBox(MeshData& m, glm::vec3 center, glm::vec3 size, glm::vec4 color);
// A square-section box from a to b.
void AddBeam(MeshData& m, glm::vec3 a, glm::vec3 b, float thickness, glm::vec4 color);
// Frustum of a cone on the Y axis from `base` (radius r0) up `height` (radius r1); r1 = 0 makes a cone.
void AddTaper(MeshData& m, glm::vec3 base, float r0, float r1, float height, int segments, glm::vec4 color,
              float twist = 0.0f, bool capBottom = true);
// Icosphere, optionally lumpy: each shared corner is pushed in or out by its own hash so the shape stays
// closed while every facet gets its own slope (the faceted low-poly look).
void AddBlob(MeshData& m, glm::vec3 center, glm::vec3 radii, int subdivisions, float lumpiness, uint32_t seed,
             glm::vec3 color, float toneJitter);
// Flat polygon (convex, given in order) as a fan, facing away from `inside`.
void AddPolygon(MeshData& m, const std::vector<glm::vec3>& pts, glm::vec4 color, glm::vec3 inside);

// ---- Water --------------------------------------------------------------------------------------

// Flat glossy sheet at y = 0 centred on the origin, split into cells so fog and light vary across it.
MeshData BuildWaterPlane(float sizeXM, float sizeZM, int cells, glm::vec3 color = {0.16f, 0.48f, 0.62f});

// ---- Terrain ------------------------------------------------------------------------------------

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
MeshData BuildTerrain(const HeightGrid& grid, const TerrainPalette& palette);
// The same surface cut into square chunks of `cellsPerChunk` cells so the renderer can cull by
// frustum and draw distance; chunks share edge vertices' positions, normals and colours exactly.
// `step` > 1 builds a coarser copy for distant views (every step-th sample; keep it a divisor of
// cellsPerChunk). `skirtDepthM` > 0 hangs a strip below every chunk edge so chunks drawn at
// different steps never show a crack; skirt vertices take their edge vertex's normal and colour.
// Chunk order is row by row along +Z, then +X, the same for every step.
std::vector<MeshData> BuildTerrainChunks(const HeightGrid& grid, const TerrainPalette& palette, int cellsPerChunk = 32,
                                         int step = 1, float skirtDepthM = 0.0f);
// How many chunks BuildTerrainChunks cuts the grid into, and chunk `index` of them alone, for callers
// that make each chunk only when it is needed.
int TerrainChunkCount(const HeightGrid& grid, int cellsPerChunk = 32);
MeshData BuildTerrainChunk(const HeightGrid& grid, const TerrainPalette& palette, int index, int cellsPerChunk = 32,
                           int step = 1, float skirtDepthM = 0.0f);

}  // namespace mud
