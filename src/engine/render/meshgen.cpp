// Mesh data and the engine's own generators. Sections:
//   1. MeshData helpers   2. building blocks and primitives (box, beam, taper, blob, cylinder)   5. water, terrain
// The game's cars, gates and props are made from these blocks in src/game/art.
#include "engine/render/meshgen.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace mud {

namespace {

constexpr float kPi = glm::pi<float>();

}  // namespace

// Steps the state once by formula and once through Next(), whose output is dropped, so the first
// number a caller draws is already two steps away from the raw seed.
MeshRng::MeshRng(uint32_t seed) : state(seed * 747796405u + 2891336453u) { Next(); }

// A linear congruential step followed by a scramble of the new state. The top four bits choose the
// first shift, from 4 to 19, so the weak low bits of the state are mixed by varying amounts.
// Unsigned arithmetic wraps, which makes the sequence the same on each platform; a change to a
// constant here reshapes the meshes built from a seed.
uint32_t MeshRng::Next() {
  state = state * 747796405u + 2891336453u;
  uint32_t word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
  return (word >> 22u) ^ word;
}

namespace {

// Folds x in and mixes before y joins, with different multipliers, so swapping x and y gives
// another hash. Negative coordinates convert to unsigned by wrapping, which is well defined.
uint32_t HashInts(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 13)) * 0xC2B2AE35u;
  h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
  h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
  return h ^ (h >> 15);
}
}  // namespace

// Dropping 8 bits leaves 24, which a float holds exactly. The largest result is 16777215 /
// 16777216, so 1 is never returned.
float Hash01(int32_t x, int32_t y, uint32_t seed) { return static_cast<float>(HashInts(x, y, seed) >> 8) / 16777216.0f; }

namespace {

// Blends the hashes of the four surrounding lattice points. At whole coordinates it returns that
// point's own hash.
float ValueNoise(float x, float y, uint32_t seed) {
  // Floor, not a plain cast, keeps cells even across zero: x = -0.25 falls in cell -1 with tx =
  // 0.75, where a cast would give cell 0 and a negative fraction.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  // Smoothstep flattens the blend at both ends, so the slope does not jump from one lattice cell
  // to the next.
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace

// The clamp matters for factors above 1: a channel of 0.9 brightened by 1.2 stops at 1 instead of
// 1.08.
glm::vec3 Shade(glm::vec3 rgb, float factor) { return glm::clamp(rgb * factor, glm::vec3(0.0f), glm::vec3(1.0f)); }

// ================================================================================================
// 1. MeshData helpers
// ================================================================================================

Bounds MeshData::ComputeBounds() const {
  Bounds b;
  if (positions.empty()) return b;
  // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
  // An empty mesh returns the default Bounds.
  b.min = b.max = positions[0];
  for (const glm::vec3& p : positions) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

// Grows the three attribute arrays together, so one index is valid in all of them. The returned
// index is what triangles refer to.
uint32_t MeshData::AddVertex(glm::vec3 position, glm::vec3 normal, glm::vec4 color) {
  positions.push_back(position);
  normals.push_back(normal);
  colors.push_back(color);
  return static_cast<uint32_t>(positions.size() - 1);
}

// Adds one flat triangle facing away from `inside`, whatever order the corners come in. The
// vertices are not shared with neighbours, since each facet needs its own normal for the
// hard-edged look.
void MeshData::AddFacet(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color, glm::vec3 inside) {
  glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  if (len < 1e-10f) return;  // degenerate triangles only cost time and break normal checks
  n /= len;
  // Compares the normal with the direction from `inside` to the triangle's centre. When they
  // oppose, winding and normal flip together; flipping one alone would make lighting and culling
  // disagree. If `inside` lies in the triangle's plane the dot product is 0 and the given order
  // stays.
  if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0.0f) {
    std::swap(b, c);
    n = -n;
  }
  const uint32_t base = static_cast<uint32_t>(positions.size());
  AddVertex(a, n, color);
  AddVertex(b, n, color);
  AddVertex(c, n, color);
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

// Splits along a–c, so the corners must run around the outline and not zigzag. Each half is
// oriented by itself, and if two corners coincide the collapsed half is dropped by AddFacet.
void MeshData::AddFacetQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color, glm::vec3 inside) {
  AddFacet(a, b, c, color, inside);
  AddFacet(a, c, d, color, inside);
}

void MeshData::Append(const MeshData& other, const glm::mat4& transform) {
  const uint32_t base = static_cast<uint32_t>(positions.size());
  // The inverse transpose keeps normals perpendicular to their surface under uneven scaling, where
  // the plain matrix would tilt them. The 3×3 part of the transform must therefore be invertible.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
  for (size_t i = 0; i < other.positions.size(); ++i) {
    positions.push_back(glm::vec3(transform * glm::vec4(other.positions[i], 1.0f)));
    normals.push_back(glm::normalize(normalMatrix * other.normals[i]));
    colors.push_back(other.colors[i]);
  }
  // Copies whole triangles; one or two leftover indices at the end are ignored.
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    // A mirroring transform turns counter-clockwise into clockwise; swap to keep faces outward.
    indices.push_back(base + other.indices[i]);
    // With a scale of (-1, 1, 1) the determinant is negative, and triangle 0, 1, 2 is stored as 0,
    // 2, 1.
    indices.push_back(base + other.indices[i + (mirrored ? 2 : 1)]);
    indices.push_back(base + other.indices[i + (mirrored ? 1 : 2)]);
  }
}

// Multiplies the colour and leaves alpha alone. Nothing is clamped, so a tint above 1 can push a
// channel past 1.
void MeshData::Tint(glm::vec3 rgb) {
  for (glm::vec4& c : colors) c = glm::vec4(glm::vec3(c) * rgb, c.a);
}

// ================================================================================================
// 2. Building blocks and primitives
// ================================================================================================

void AddBox(MeshData& m, glm::vec3 center, glm::vec3 size, glm::vec4 color) {
  const glm::vec3 h = size * 0.5f;
  glm::vec3 p[8];
  // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
  // (binary 101) is +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    p[i] = center + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  }
  // Corners go around the face, hence 0, 1, 3, 2 and not 0, 1, 2, 3, which would cross over.
  // Winding needs no care here because AddFacet turns each half away from the centre.
  m.AddFacetQuad(p[0], p[1], p[3], p[2], color, center);  // -z
  m.AddFacetQuad(p[4], p[5], p[7], p[6], color, center);  // +z
  m.AddFacetQuad(p[0], p[2], p[6], p[4], color, center);  // -x
  m.AddFacetQuad(p[1], p[3], p[7], p[5], color, center);  // +x
  m.AddFacetQuad(p[0], p[1], p[5], p[4], color, center);  // -y
  m.AddFacetQuad(p[2], p[3], p[7], p[6], color, center);  // +y
}

void AddBeam(MeshData& m, glm::vec3 a, glm::vec3 b, float thickness, glm::vec4 color) {
  const glm::vec3 axis = b - a;
  const float len = glm::length(axis);
  if (len < 1e-6f) return;
  const glm::vec3 dir = axis / len;
  // The helper must not be parallel to the beam, or the cross product vanishes and cannot be
  // normalised. Near-vertical beams switch from the y axis to the x axis.
  const glm::vec3 helper = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // u and v are half a thickness long and perpendicular to the beam, so corners at ±u ±v form a
  // square with sides of the full thickness.
  const glm::vec3 u = glm::normalize(glm::cross(dir, helper)) * (thickness * 0.5f);
  const glm::vec3 v = glm::normalize(glm::cross(dir, u)) * (thickness * 0.5f);
  const glm::vec3 center = (a + b) * 0.5f;
  glm::vec3 ra[4] = {a + u + v, a - u + v, a - u - v, a + u - v};
  glm::vec3 rb[4] = {b + u + v, b - u + v, b - u - v, b + u - v};
  // Joins each corner to the next around the square; the modulo closes the ring from corner 3 back
  // to 0. Both ends are capped afterwards.
  for (int i = 0; i < 4; ++i) m.AddFacetQuad(ra[i], ra[(i + 1) % 4], rb[(i + 1) % 4], rb[i], color, center);
  m.AddFacetQuad(ra[0], ra[1], ra[2], ra[3], color, center);
  m.AddFacetQuad(rb[0], rb[1], rb[2], rb[3], color, center);
}

void AddTaper(MeshData& m, glm::vec3 base, float r0, float r1, float height, int segments, glm::vec4 color,
              float twist, bool capBottom) {
  // A point halfway up the axis serves as `inside` for the sides and both caps, so one reference
  // orients them all.
  const glm::vec3 inside = base + glm::vec3(0, height * 0.5f, 0);
  const glm::vec3 top = base + glm::vec3(0, height, 0);
  for (int i = 0; i < segments; ++i) {
    const float a0 = twist + 2.0f * kPi * i / segments, a1 = twist + 2.0f * kPi * (i + 1) / segments;
    const glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    const glm::vec3 b0 = base + d0 * r0, b1 = base + d1 * r0;
    // A top radius near zero makes a cone: one triangle per segment up to the tip and no top cap.
    // Otherwise each segment gets a side quad and a wedge of the cap.
    if (r1 <= 1e-5f) {
      m.AddFacet(b0, b1, top, color, inside);
    } else {
      m.AddFacetQuad(b0, b1, top + d1 * r1, top + d0 * r1, color, inside);
      m.AddFacet(top, top + d0 * r1, top + d1 * r1, color, inside);
    }
    if (capBottom) m.AddFacet(base, b1, b0, color, inside);
  }
}

// Icosphere, optionally lumpy: each shared corner is pushed in or out by its own hash so the shape
// stays closed while every facet gets its own slope (the faceted low-poly look).
void AddBlob(MeshData& m, glm::vec3 center, glm::vec3 radii, int subdivisions, float lumpiness, uint32_t seed,
             glm::vec3 color, float toneJitter) {
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  std::vector<glm::vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  // Puts the twelve icosahedron corners on the unit sphere; the radii are applied only after
  // subdivision.
  for (auto& p : v) p = glm::normalize(p);
  std::vector<std::array<uint32_t, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  // Each pass cuts a triangle into four, so the face count runs 20, 80, 320 and the corner count
  // 12, 42, 162. The cost quadruples with each level.
  for (int s = 0; s < subdivisions; ++s) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
    auto midpoint = [&](uint32_t a, uint32_t b) {
      // Sorting the pair gives both triangles beside an edge the same key, so they share one
      // midpoint. Separate copies would be displaced differently below and open cracks.
      auto key = std::minmax(a, b);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      v.push_back(glm::normalize(v[a] + v[b]));
      const uint32_t idx = static_cast<uint32_t>(v.size() - 1);
      mid.emplace(key, idx);
      return idx;
    };
    std::vector<std::array<uint32_t, 3>> next;
    for (const auto& f : faces) {
      const uint32_t a = midpoint(f[0], f[1]), b = midpoint(f[1], f[2]), c = midpoint(f[2], f[0]);
      next.push_back({f[0], a, c});
      next.push_back({f[1], b, a});
      next.push_back({f[2], c, b});
      next.push_back({a, b, c});
    }
    faces.swap(next);
  }
  MeshRng rng(seed);
  std::vector<glm::vec3> placed(v.size());
  // One random draw per corner, then one per face: this order fixes the look of a seed. The draw
  // happens even when lumpiness is 0, so changing lumpiness leaves the face tones as they were.
  // With lumpiness 0.2, a Unit() of 0.75 gives a bump of 1.1, and 0.5 leaves the corner on the
  // ellipsoid.
  for (size_t i = 0; i < v.size(); ++i) {
    const float bump = 1.0f + lumpiness * (rng.Unit() * 2.0f - 1.0f);
    placed[i] = center + v[i] * radii * bump;
  }
  for (const auto& f : faces) {
    const float tone = 1.0f + toneJitter * (rng.Unit() * 2.0f - 1.0f);
    m.AddFacet(placed[f[0]], placed[f[1]], placed[f[2]], Matte(Shade(color, tone)), center);
  }
}

// Flat polygon (convex, given in order) as a fan, facing away from `inside`.
void AddPolygon(MeshData& m, const std::vector<glm::vec3>& pts, glm::vec4 color, glm::vec3 inside) {
  // Five points give triangles 0-1-2, 0-2-3 and 0-3-4. Fewer than three points add nothing.
  for (size_t i = 1; i + 1 < pts.size(); ++i) m.AddFacet(pts[0], pts[i], pts[i + 1], color, inside);
}

MeshData BuildBox(glm::vec3 sizeM, glm::vec4 color) {
  MeshData m;
  AddBox(m, glm::vec3(0.0f), sizeM, color);
  return m;
}

MeshData BuildBeam(glm::vec3 a, glm::vec3 b, float thicknessM, glm::vec4 color) {
  MeshData m;
  AddBeam(m, a, b, thicknessM, color);
  return m;
}

MeshData BuildCylinder(float radiusM, float heightM, int segments, glm::vec4 color) {
  MeshData m;
  // Starting half the height below zero centres the cylinder on the origin. Fewer than 3 segments
  // could not enclose a volume, so 3 is the floor.
  AddTaper(m, glm::vec3(0, -heightM * 0.5f, 0), radiusM, radiusM, heightM, std::max(segments, 3), color);
  return m;
}

MeshData BuildWaterPlane(float sizeXM, float sizeZM, int cells, glm::vec3 color) {
  MeshData m;
  // The clamp avoids dividing by zero and caps the grid at 257 × 257 vertices.
  const int n = std::clamp(cells, 1, 256);
  for (int iz = 0; iz <= n; ++iz) {
    for (int ix = 0; ix <= n; ++ix) {
      const float x = (static_cast<float>(ix) / n - 0.5f) * sizeXM;
      const float z = (static_cast<float>(iz) / n - 0.5f) * sizeZM;
      // Tone runs from 0.94 to just under 1.04. It is hashed from grid indices, so the pattern
      // depends on the cell count and not on the size in metres.
      const float tone = 0.94f + 0.1f * Hash01(ix, iz, 77u);
      m.AddVertex({x, 0, z}, {0, 1, 0}, Gloss(Shade(color, tone)));
    }
  }
  for (int iz = 0; iz < n; ++iz) {
    for (int ix = 0; ix < n; ++ix) {
      // Rows hold n + 1 vertices. With n = 2, the cell at ix = 1, iz = 0 has a = 1, b = 2, c = 4,
      // d = 5. The order a, c, b winds counter-clockwise seen from above, matching the upward
      // normals.
      const uint32_t a = iz * (n + 1) + ix, b = a + 1, c = a + (n + 1), d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  }
  return m;
}

// ================================================================================================
// 5. Terrain
// ================================================================================================

namespace {
// Takes the slope from the neighbours on both sides. On 1 m cells rising 1 m each toward +x, dx is
// -2 over a span of 2, so the normal leans to (-1, 1, 0) before normalising, a 45 degree slope.
glm::vec3 SampleNormal(const HeightGrid& g, int ix, int iz) {
  const float dx = g.At(ix - 1, iz) - g.At(ix + 1, iz);
  const float dz = g.At(ix, iz - 1) - g.At(ix, iz + 1);
  // The span counts only samples inside the grid: two cells in the interior, one at the rim. A
  // fixed span of two would halve the slope there. The grid needs at least two samples along each
  // axis, or this is zero.
  const float spanX = g.cellSizeM * static_cast<float>(std::min(ix + 1, g.columns - 1) - std::max(ix - 1, 0));
  const float spanZ = g.cellSizeM * static_cast<float>(std::min(iz + 1, g.rows - 1) - std::max(iz - 1, 0));
  return glm::normalize(glm::vec3(dx / spanX, 1.0f, dz / spanZ));
}
}  // namespace

// The order of tests is the priority: steep ground is rock even above the snow line, and low
// ground is sand even where it is steep enough for dirt.
TerrainSurface ClassifyTerrain(float heightM, float slopeDegrees, const TerrainPalette& palette) {
  if (slopeDegrees >= palette.rockSlopeDegrees) return TerrainSurface::Rock;
  if (heightM >= palette.snowAboveM) return TerrainSurface::Snow;
  if (heightM < palette.sandBelowM) return TerrainSurface::Sand;
  if (slopeDegrees >= palette.dirtSlopeDegrees) return TerrainSurface::Dirt;
  return TerrainSurface::Grass;
}

glm::vec3 TerrainColor(float heightM, float slopeDegrees, float variation01, const TerrainPalette& pal) {
  // Soft boundaries a few degrees / metres wide, so the class edges do not show as contour lines.
  auto ramp = [](float lo, float hi, float x) {
    // Gives 0 at lo, 1 at hi and 0.5 midway. With a rock threshold of 40 degrees the blend runs
    // from 37 to 43 and is half rock at 40.
    const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
  };
  glm::vec3 c = glm::mix(pal.grass, pal.grassAlt, std::clamp(variation01, 0.0f, 1.0f));
  const float wDirt = ramp(pal.dirtSlopeDegrees - 3.0f, pal.dirtSlopeDegrees + 3.0f, slopeDegrees);
  const float wRock = ramp(pal.rockSlopeDegrees - 3.0f, pal.rockSlopeDegrees + 3.0f, slopeDegrees);
  const float wSand = 1.0f - ramp(pal.sandBelowM - 0.4f, pal.sandBelowM + 0.4f, heightM);
  const float wSnow = ramp(pal.snowAboveM - 2.0f, pal.snowAboveM + 2.0f, heightM);
  // Later mixes cover earlier ones, so the order matters. Full dirt weight holds sand to half and
  // snow to 0.6, letting bare earth show through.
  c = glm::mix(c, pal.dirt, wDirt);
  c = glm::mix(c, pal.sand, wSand * (1.0f - wDirt * 0.5f));
  c = glm::mix(c, pal.snow, wSnow * (1.0f - wDirt * 0.4f));
  // Rock faces get bands of lighter and darker stone from the same variation noise.
  const glm::vec3 rock = pal.rock * (0.86f + 0.28f * std::clamp(variation01, 0.0f, 1.0f));
  // Rock goes last at full weight and hides the rest, in line with ClassifyTerrain testing it
  // first. The band factor reaches 1.14, hence the clamp.
  c = glm::mix(c, glm::clamp(rock, glm::vec3(0.0f), glm::vec3(1.0f)), wRock);
  return c;
}

namespace {

// Sample indices from a to b every `step`, always ending on b.
std::vector<int> Samples(int a, int b, int step) {
  // Samples(0, 10, 4) gives 0, 4, 8, 10: the last gap may be shorter, but the far edge is always
  // present. The step must be positive or the loop would not end, so BuildTerrainRange raises it
  // to at least 1.
  std::vector<int> out;
  for (int i = a; i < b; i += step) out.push_back(i);
  out.push_back(b);
  return out;
}

// Builds the vertices and triangles for the samples [x0, x1] x [z0, z1], every `step` samples.
MeshData BuildTerrainRange(const HeightGrid& g, const TerrainPalette& pal, int x0, int x1, int z0, int z1, int step,
                           float skirtDepth) {
  MeshData m;
  if (!g.IsValid()) return m;
  step = std::max(step, 1);
  const std::vector<int> xs = Samples(x0, x1, step), zs = Samples(z0, z1, step);
  const int w = static_cast<int>(xs.size()), h = static_cast<int>(zs.size());
  // Sized once: a terrain is most of a level's vertices, and growing by doubling would leave up to half unused.
  const size_t skirtVertices = skirtDepth > 0.0f ? 4u * static_cast<size_t>(w + h) : 0u;
  // The four edges hold 2(w + h) samples, each giving a top and a bottom skirt vertex. For 3 × 3
  // samples that is 9 + 24 = 33 vertices, and 24 + 48 = 72 indices below.
  const size_t vertices = static_cast<size_t>(w) * h + skirtVertices;
  m.positions.reserve(vertices);
  m.normals.reserve(vertices);
  m.colors.reserve(vertices);
  m.indices.reserve(6u * static_cast<size_t>(w - 1) * (h - 1) + (skirtDepth > 0.0f ? 12u * static_cast<size_t>(w + h - 2) : 0u));
  for (int iz : zs) {
    for (int ix : xs) {
      const float y = g.At(ix, iz);
      // Uses the neighbours in the full grid, whatever the step and even past the chunk's border,
      // so a sample shared by two chunks gets the same normal in both.
      const glm::vec3 n = SampleNormal(g, ix, iz);
      // Rounding can leave n.y slightly above 1, for which acos returns NaN; the clamp prevents
      // that.
      const float slope = glm::degrees(std::acos(std::clamp(n.y, -1.0f, 1.0f)));
      // Two scales of noise: broad meadow patches plus a little per-vertex speckle.
      const float patch = ValueNoise(ix * 0.07f, iz * 0.07f, 11u) * 0.8f + Hash01(ix, iz, 5u) * 0.2f;
      const glm::vec3 c = TerrainColor(y, slope, patch, pal);
      // The origin is a 2D point, so its y is the world z.
      m.AddVertex({g.originM.x + ix * g.cellSizeM, y, g.originM.y + iz * g.cellSizeM}, n, Matte(c));
    }
  }
  for (int r = 0; r < h - 1; ++r) {
    for (int c = 0; c < w - 1; ++c) {
      const uint32_t a = r * w + c, b = a + 1, cc = a + w, d = cc + 1;
      // Alternate the diagonal by the cell's world parity so chunks tile identically.
      if ((xs[c] / step + zs[r] / step) % 2 == 0) {
        m.indices.insert(m.indices.end(), {a, cc, b, b, cc, d});
      } else {
        m.indices.insert(m.indices.end(), {a, cc, d, a, d, b});
      }
    }
  }
  if (skirtDepth > 0.0f) {
    // One strip per edge, facing out of the chunk: seen from a neighbour drawn at another step it
    // fills the sliver between the two edges; from inside the chunk it faces away and is culled.
    auto skirt = [&](const std::vector<uint32_t>& edge, glm::vec3 outward) {
      const uint32_t base = static_cast<uint32_t>(m.positions.size());
      for (uint32_t v : edge) {
        // Copied by value because AddVertex appends to the same arrays. Keeping the ground's
        // normal and colour makes the skirt shade like the edge it hangs from.
        const glm::vec3 p = m.positions[v], n = m.normals[v];
        const glm::vec4 c = m.colors[v];
        m.AddVertex(p, n, c);
        m.AddVertex(p - glm::vec3(0, skirtDepth, 0), n, c);
      }
      for (uint32_t i = 0; i + 1 < edge.size(); ++i) {
        const uint32_t t0 = base + 2 * i, b0 = t0 + 1, t1 = t0 + 2, b1 = t0 + 3;
        // Edges run toward rising x or z, so opposite sides need opposite winding. For the south
        // edge this vector points to +z, as wanted; for the north edge it also does, and the order
        // is swapped.
        const glm::vec3 face = glm::cross(m.positions[b0] - m.positions[t0], m.positions[t1] - m.positions[t0]);
        if (glm::dot(face, outward) > 0.0f) {
          m.indices.insert(m.indices.end(), {t0, b0, t1, t1, b0, b1});
        } else {
          m.indices.insert(m.indices.end(), {t0, t1, b0, t1, b1, b0});
        }
      }
    };
    // Indices into the surface vertices: for 3 × 3 samples south is 6, 7, 8 and east is 2, 5, 8.
    // Corners appear in two lists and get separate skirt copies for each.
    std::vector<uint32_t> north, south, west, east;
    for (int c = 0; c < w; ++c) {
      north.push_back(c);
      south.push_back((h - 1) * w + c);
    }
    for (int r = 0; r < h; ++r) {
      west.push_back(r * w);
      east.push_back(r * w + w - 1);
    }
    skirt(north, {0, 0, -1});
    skirt(south, {0, 0, 1});
    skirt(west, {-1, 0, 0});
    skirt(east, {1, 0, 0});
  }
  return m;
}

}  // namespace

MeshData BuildTerrain(const HeightGrid& grid, const TerrainPalette& palette) {
  // Checked before the column and row counts are used. The whole grid becomes one mesh at full
  // detail, with no skirt because there is no neighbour to meet.
  if (!grid.IsValid()) return {};
  return BuildTerrainRange(grid, palette, 0, grid.columns - 1, 0, grid.rows - 1, 1, 0.0f);
}

std::vector<MeshData> BuildTerrainChunks(const HeightGrid& grid, const TerrainPalette& palette, int cellsPerChunk,
                                         int step, float skirtDepthM) {
  std::vector<MeshData> chunks;
  // An invalid grid counts as zero chunks and gives an empty list. Position i in the result is the
  // index BuildTerrainChunk takes.
  const int count = TerrainChunkCount(grid, cellsPerChunk);
  chunks.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) chunks.push_back(BuildTerrainChunk(grid, palette, i, cellsPerChunk, step, skirtDepthM));
  return chunks;
}

int TerrainChunkCount(const HeightGrid& grid, int cellsPerChunk) {
  if (!grid.IsValid()) return 0;
  const int n = std::max(cellsPerChunk, 1);
  // Rounds up: 65 columns are 64 cells, and with n = 32 that is 63 / 32 + 1 = 2 chunks; 66 columns
  // need 3, the last only one cell wide.
  return ((grid.columns - 2) / n + 1) * ((grid.rows - 2) / n + 1);
}

MeshData BuildTerrainChunk(const HeightGrid& grid, const TerrainPalette& palette, int index, int cellsPerChunk, int step,
                           float skirtDepthM) {
  // Also catches an invalid grid, whose chunk count is 0.
  if (index < 0 || index >= TerrainChunkCount(grid, cellsPerChunk)) return {};
  const int n = std::max(cellsPerChunk, 1);
  // Must stay the same formula as in TerrainChunkCount, or indices would map to the wrong place.
  const int across = (grid.columns - 2) / n + 1;
  // Chunks are numbered along x first: with 3 across and n = 32, index 4 starts at x0 = 32, z0 =
  // 32.
  const int x0 = (index % across) * n, z0 = (index / across) * n;
  // The end sample is included, so neighbours share their border row or column and meet without a
  // gap. The minimum trims the last chunk to the grid.
  return BuildTerrainRange(grid, palette, x0, std::min(x0 + n, grid.columns - 1), z0, std::min(z0 + n, grid.rows - 1), step,
                           skirtDepthM);
}

}  // namespace mud
