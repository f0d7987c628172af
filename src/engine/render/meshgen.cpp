// Mesh generators. Sections:
//   1. MeshData helpers        2. primitives (box, beam, cylinder, wheel, blobs)
//   3. car bodies (lofted cross-sections + details per style)
//   4. track props and nature  5. terrain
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

// Small deterministic generator so the same seed gives the same tree or rock on every machine.
struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed * 747796405u + 2891336453u) { Next(); }
  uint32_t Next() {
    state = state * 747796405u + 2891336453u;
    uint32_t word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
  }
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
};

uint32_t HashInts(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 13)) * 0xC2B2AE35u;
  h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
  h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
  return h ^ (h >> 15);
}
float Hash01(int32_t x, int32_t y, uint32_t seed) { return static_cast<float>(HashInts(x, y, seed) >> 8) / 16777216.0f; }

float ValueNoise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

glm::vec3 Shade(glm::vec3 rgb, float factor) { return glm::clamp(rgb * factor, glm::vec3(0.0f), glm::vec3(1.0f)); }

}  // namespace

// ================================================================================================
// 1. MeshData helpers
// ================================================================================================

Bounds MeshData::ComputeBounds() const {
  Bounds b;
  if (positions.empty()) return b;
  b.min = b.max = positions[0];
  for (const glm::vec3& p : positions) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

uint32_t MeshData::AddVertex(glm::vec3 position, glm::vec3 normal, glm::vec4 color) {
  positions.push_back(position);
  normals.push_back(normal);
  colors.push_back(color);
  return static_cast<uint32_t>(positions.size() - 1);
}

void MeshData::AddFacet(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color, glm::vec3 inside) {
  glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  if (len < 1e-10f) return;  // degenerate triangles only cost time and break normal checks
  n /= len;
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

void MeshData::AddFacetQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color, glm::vec3 inside) {
  AddFacet(a, b, c, color, inside);
  AddFacet(a, c, d, color, inside);
}

void MeshData::Append(const MeshData& other, const glm::mat4& transform) {
  const uint32_t base = static_cast<uint32_t>(positions.size());
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
  for (size_t i = 0; i < other.positions.size(); ++i) {
    positions.push_back(glm::vec3(transform * glm::vec4(other.positions[i], 1.0f)));
    normals.push_back(glm::normalize(normalMatrix * other.normals[i]));
    colors.push_back(other.colors[i]);
  }
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    // A mirroring transform turns counter-clockwise into clockwise; swap to keep faces outward.
    indices.push_back(base + other.indices[i]);
    indices.push_back(base + other.indices[i + (mirrored ? 2 : 1)]);
    indices.push_back(base + other.indices[i + (mirrored ? 1 : 2)]);
  }
}

void MeshData::Tint(glm::vec3 rgb) {
  for (glm::vec4& c : colors) c = glm::vec4(glm::vec3(c) * rgb, c.a);
}

// ================================================================================================
// 2. Primitives
// ================================================================================================

namespace {

void AddBox(MeshData& m, glm::vec3 center, glm::vec3 size, glm::vec4 color) {
  const glm::vec3 h = size * 0.5f;
  glm::vec3 p[8];
  for (int i = 0; i < 8; ++i) {
    p[i] = center + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  }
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
  const glm::vec3 helper = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 u = glm::normalize(glm::cross(dir, helper)) * (thickness * 0.5f);
  const glm::vec3 v = glm::normalize(glm::cross(dir, u)) * (thickness * 0.5f);
  const glm::vec3 center = (a + b) * 0.5f;
  glm::vec3 ra[4] = {a + u + v, a - u + v, a - u - v, a + u - v};
  glm::vec3 rb[4] = {b + u + v, b - u + v, b - u - v, b + u - v};
  for (int i = 0; i < 4; ++i) m.AddFacetQuad(ra[i], ra[(i + 1) % 4], rb[(i + 1) % 4], rb[i], color, center);
  m.AddFacetQuad(ra[0], ra[1], ra[2], ra[3], color, center);
  m.AddFacetQuad(rb[0], rb[1], rb[2], rb[3], color, center);
}

// Frustum of a cone on the Y axis from y0 (radius r0) to y1 (radius r1); r1 = 0 makes a cone.
void AddTaper(MeshData& m, glm::vec3 base, float r0, float r1, float height, int segments, glm::vec4 color,
              float twist = 0.0f, bool capBottom = true) {
  const glm::vec3 inside = base + glm::vec3(0, height * 0.5f, 0);
  const glm::vec3 top = base + glm::vec3(0, height, 0);
  for (int i = 0; i < segments; ++i) {
    const float a0 = twist + 2.0f * kPi * i / segments, a1 = twist + 2.0f * kPi * (i + 1) / segments;
    const glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    const glm::vec3 b0 = base + d0 * r0, b1 = base + d1 * r0;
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
  for (auto& p : v) p = glm::normalize(p);
  std::vector<std::array<uint32_t, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int s = 0; s < subdivisions; ++s) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
    auto midpoint = [&](uint32_t a, uint32_t b) {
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
  Rng rng(seed);
  std::vector<glm::vec3> placed(v.size());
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
  for (size_t i = 1; i + 1 < pts.size(); ++i) m.AddFacet(pts[0], pts[i], pts[i + 1], color, inside);
}

}  // namespace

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
  AddTaper(m, glm::vec3(0, -heightM * 0.5f, 0), radiusM, radiusM, heightM, std::max(segments, 3), color);
  return m;
}

MeshData BuildWheel(const WheelParams& p) {
  MeshData m;
  if (p.lowDetail) {
    // Eight-sided tyre with flat sides and a rim disc: a quarter of the faces of the full wheel.
    const int n = 8;
    const float r = p.radiusM, hw = p.widthM * 0.5f, rimR = r * 0.64f;
    auto at = [&](float x, float radius, int i) {
      const float a = 2.0f * kPi * i / n;
      return glm::vec3(x, std::cos(a) * radius, std::sin(a) * radius);
    };
    for (int i = 0; i < n; ++i) {
      m.AddFacetQuad(at(-hw, r, i), at(hw, r, i), at(hw, r, i + 1), at(-hw, r, i + 1), Matte(p.tyreColor), glm::vec3(0));
      for (float s : {-1.0f, 1.0f}) {
        const glm::vec3 behind(s * p.widthM * 4.0f, 0, 0);
        const glm::vec3 a = at(s * hw, r, i), b = at(s * hw, r, i + 1), c = at(s * hw, rimR, i + 1), d = at(s * hw, rimR, i);
        m.AddFacetQuad(a, b, c, d, Matte(p.tyreColor), (a + b + c + d) * 0.25f - behind);
        const glm::vec3 hub(s * hw, 0, 0);
        m.AddFacet(d, c, hub, Gloss(p.rimColor), (c + d + hub) / 3.0f - behind);
      }
    }
    return m;
  }
  const int n = std::max(p.segments, 6);
  const float r = p.radiusM, hw = p.widthM * 0.5f;
  const float chamfer = std::min(r * 0.12f, hw * 0.5f);
  const float rimR = r * 0.64f, hubR = r * 0.2f;
  const glm::vec4 tyre = Matte(p.tyreColor);
  const glm::vec4 tread = Matte(Shade(p.tyreColor, 1.25f));
  const glm::vec4 rim = Gloss(p.rimColor);
  const glm::vec4 rimDark = Gloss(Shade(p.rimColor, 0.55f));
  const glm::vec3 c(0.0f);
  auto ring = [&](float x, float radius, int i) {
    const float a = 2.0f * kPi * i / n;
    return glm::vec3(x, std::cos(a) * radius, std::sin(a) * radius);
  };
  for (int i = 0; i < n; ++i) {
    const int j = i + 1;
    // Tread with chamfered shoulders: alternate tones read as blocks of tread at speed.
    const glm::vec4 band = (i % 2) ? tread : tyre;
    m.AddFacetQuad(ring(-hw + chamfer, r, i), ring(hw - chamfer, r, i), ring(hw - chamfer, r, j),
                   ring(-hw + chamfer, r, j), band, c);
    for (float s : {-1.0f, 1.0f}) {
      m.AddFacetQuad(ring(s * (hw - chamfer), r, i), ring(s * hw, r - chamfer, i), ring(s * hw, r - chamfer, j),
                     ring(s * (hw - chamfer), r, j), tyre, c);
      // Sidewall down to the rim.
      m.AddFacetQuad(ring(s * hw, r - chamfer, i), ring(s * hw, rimR, i), ring(s * hw, rimR, j),
                     ring(s * hw, r - chamfer, j), tyre, c);
      // Rim: a shallow dish set into the sidewall, with every other sector darker as spokes.
      // The dish faces point out along the axle; "inside" is taken straight behind each face.
      const float dish = s * (hw - p.widthM * 0.12f);
      const glm::vec4 sector = (i % 2) ? rimDark : rim;
      const glm::vec3 behind(s * p.widthM * 4.0f, 0, 0);
      auto facing = [&](glm::vec3 a, glm::vec3 b, glm::vec3 cc, glm::vec3 d, glm::vec4 col) {
        m.AddFacetQuad(a, b, cc, d, col, (a + b + cc + d) * 0.25f - behind);
      };
      facing(ring(s * hw, rimR, i), ring(dish, rimR * 0.92f, i), ring(dish, rimR * 0.92f, j), ring(s * hw, rimR, j), rim);
      facing(ring(dish, rimR * 0.92f, i), ring(dish, hubR, i), ring(dish, hubR, j), ring(dish, rimR * 0.92f, j), sector);
      const glm::vec3 hub(s * (hw - p.widthM * 0.05f), 0, 0);
      const glm::vec3 h0 = ring(dish, hubR, i), h1 = ring(dish, hubR, j);
      m.AddFacet(h0, hub, h1, rim, (h0 + hub + h1) / 3.0f - behind);
    }
  }
  return m;
}

// ================================================================================================
// 3. Car bodies
// ================================================================================================

const char* CarStyleName(CarStyle style) {
  switch (style) {
    case CarStyle::Buggy: return "buggy";
    case CarStyle::Pickup: return "pickup";
    case CarStyle::RallyHatch: return "rally hatch";
    case CarStyle::MonsterTruck: return "monster truck";
    case CarStyle::Jeep: return "jeep";
    case CarStyle::Sports: return "sports";
  }
  return "car";
}

CarBodyParams DefaultCarBody(CarStyle style) {
  CarBodyParams p;
  p.style = style;
  switch (style) {
    case CarStyle::Buggy:
      p.lengthM = 3.4f, p.widthM = 1.7f, p.heightM = 1.55f;
      p.cabinLengthFraction = 0.42f, p.cabinOffsetFraction = -0.02f;
      p.bodyColor = {0.98f, 0.55f, 0.10f}, p.accentColor = {0.15f, 0.15f, 0.17f};
      break;
    case CarStyle::Pickup:
      p.lengthM = 4.9f, p.widthM = 1.9f, p.heightM = 1.75f;
      p.cabinLengthFraction = 0.26f, p.cabinOffsetFraction = 0.08f;
      p.bodyColor = {0.15f, 0.45f, 0.80f}, p.accentColor = {0.92f, 0.92f, 0.95f};
      break;
    case CarStyle::RallyHatch:
      p.lengthM = 3.9f, p.widthM = 1.78f, p.heightM = 1.45f;
      p.cabinLengthFraction = 0.56f, p.cabinOffsetFraction = -0.12f;
      p.bodyColor = {0.88f, 0.16f, 0.14f}, p.accentColor = {0.98f, 0.86f, 0.20f};
      break;
    case CarStyle::MonsterTruck:
      p.lengthM = 4.6f, p.widthM = 2.3f, p.heightM = 2.9f;
      p.cabinLengthFraction = 0.28f, p.cabinOffsetFraction = 0.06f;
      p.bodyColor = {0.45f, 0.80f, 0.15f}, p.accentColor = {0.10f, 0.10f, 0.12f};
      break;
    case CarStyle::Jeep:
      p.lengthM = 4.0f, p.widthM = 1.85f, p.heightM = 1.85f;
      p.cabinLengthFraction = 0.40f, p.cabinOffsetFraction = -0.12f;
      p.bodyColor = {0.40f, 0.45f, 0.25f}, p.accentColor = {0.20f, 0.20f, 0.20f};
      break;
    case CarStyle::Sports:
      p.lengthM = 4.4f, p.widthM = 1.92f, p.heightM = 1.2f;
      p.cabinLengthFraction = 0.36f, p.cabinOffsetFraction = -0.08f;
      p.bodyColor = {0.98f, 0.80f, 0.08f}, p.accentColor = {0.10f, 0.10f, 0.12f};
      break;
  }
  return p;
}

namespace {

// Shape numbers per style, as fractions: y of height, f (forward) of length, half widths of W/2.
struct StyleShape {
  float wheelRadius;     // of height
  float wheelbase;       // of length
  float wheelWidth;      // of width
  float wheelOut;        // how far the tyre's outer face sits outside the body side (m)
  float bottom;          // underside height, of height
  float belt;            // shoulder line, of height
  float hoodTop;         // hood height at the windscreen, of height
  float noseTop;         // top of the nose, of height
  float tailTop;         // top of the tail, of height
  float rakeFront;       // windscreen run, of length
  float rakeRear;        // rear window run, of length
  float roofHalfWidth;   // roof half width, of W/2
  float noseHalfWidth;   // nose half width, of W/2
  bool closedCabin;      // false: an open tub with a roll cage (buggy)
  bool bed;              // load bed behind the cab
};

StyleShape ShapeFor(CarStyle style) {
  switch (style) {
    case CarStyle::Buggy:
      return {0.27f, 0.64f, 0.19f, 0.14f, 0.22f, 0.40f, 0.42f, 0.34f, 0.46f, 0.05f, 0.05f, 0.70f, 0.62f, false, false};
    case CarStyle::Pickup:
      return {0.22f, 0.66f, 0.14f, 0.05f, 0.22f, 0.56f, 0.58f, 0.50f, 0.57f, 0.07f, 0.02f, 0.86f, 0.90f, true, true};
    case CarStyle::RallyHatch:
      return {0.23f, 0.63f, 0.13f, 0.05f, 0.18f, 0.58f, 0.62f, 0.46f, 0.66f, 0.13f, 0.16f, 0.78f, 0.86f, true, false};
    case CarStyle::MonsterTruck:
      return {0.30f, 0.64f, 0.26f, 0.20f, 0.52f, 0.74f, 0.76f, 0.70f, 0.75f, 0.06f, 0.02f, 0.84f, 0.90f, true, true};
    case CarStyle::Jeep:
      return {0.22f, 0.60f, 0.15f, 0.07f, 0.24f, 0.58f, 0.59f, 0.56f, 0.60f, 0.03f, 0.01f, 0.92f, 0.92f, true, false};
    case CarStyle::Sports:
      return {0.25f, 0.62f, 0.13f, 0.04f, 0.14f, 0.55f, 0.56f, 0.36f, 0.58f, 0.17f, 0.19f, 0.66f, 0.80f, true, false};
  }
  return ShapeFor(CarStyle::RallyHatch);
}

struct Section {
  float f;       // forward position, of length (+0.5 is the nose)
  float bottom;  // metres
  float belt;
  float top;
  float hw;      // half widths, metres
  float hwTop;
  bool cabin;
  bool pillar;   // the span from here to the next section is a pillar, not a side window
  bool bedFloor; // the top from here to the next section is the load bed
};

void AddLoft(MeshData& m, const std::vector<Section>& s, float L, const CarBodyParams& p) {
  const glm::vec4 body = Gloss(p.bodyColor), trim = Matte(p.trimColor), glass = Gloss(p.windowColor);
  const glm::vec4 bedFloor = Matte(Shade(p.trimColor, 1.6f));
  auto ring = [&](const Section& sec) {
    const float c = std::min(0.22f * (sec.belt - sec.bottom), 0.1f);
    const float z = -sec.f * L;
    return std::array<glm::vec3, 8>{
        glm::vec3(-sec.hw + c, sec.bottom, z), glm::vec3(sec.hw - c, sec.bottom, z),
        glm::vec3(sec.hw, sec.bottom + c, z),  glm::vec3(sec.hw, sec.belt, z),
        glm::vec3(sec.hwTop, sec.top, z),      glm::vec3(-sec.hwTop, sec.top, z),
        glm::vec3(-sec.hw, sec.belt, z),       glm::vec3(-sec.hw, sec.bottom + c, z)};
  };
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const Section& a = s[i];
    const Section& b = s[i + 1];
    const auto ra = ring(a), rb = ring(b);
    const glm::vec3 inside(0.0f, (a.bottom + a.top + b.bottom + b.top) * 0.25f, -(a.f + b.f) * 0.5f * L);
    for (int k = 0; k < 8; ++k) {
      glm::vec4 color = body;
      if (k == 0 || k == 1 || k == 7) color = trim;
      if (k == 4) {
        if (a.cabin != b.cabin) color = glass;  // windscreen or rear window
        if (a.bedFloor) color = bedFloor;
      }
      if ((k == 3 || k == 5) && a.cabin && b.cabin && !a.pillar) color = glass;
      m.AddFacetQuad(ra[k], ra[(k + 1) % 8], rb[(k + 1) % 8], rb[k], color, inside);
    }
  }
  const auto front = ring(s.front()), back = ring(s.back());
  const float midY = (s.front().bottom + s.front().top) * 0.5f;
  AddPolygon(m, {front.begin(), front.end()}, body, glm::vec3(0, midY, -s.front().f * L + 0.5f));
  const float midYb = (s.back().bottom + s.back().top) * 0.5f;
  AddPolygon(m, {back.begin(), back.end()}, body, glm::vec3(0, midYb, -s.back().f * L - 0.5f));
}

// Dark wheel-arch panel on both body sides around a hub, so wheels read as sitting in arches.
void AddArch(MeshData& m, glm::vec3 hub, float radius, float sideX, float bottomY, glm::vec4 color) {
  if (bottomY >= hub.y + radius * 0.9f) return;  // body sits above the wheels (monster truck)
  const int n = 8;
  // With the underside above the hub only the part of the half disc above the underside shows.
  const float a0 = bottomY > hub.y ? std::asin((bottomY - hub.y) / radius) : 0.0f;
  for (float s : {-1.0f, 1.0f}) {
    const float x = s * sideX;
    const glm::vec3 inside(0.0f, hub.y, hub.z);
    std::vector<glm::vec3> pts;
    if (bottomY < hub.y) pts.push_back({x, bottomY, hub.z + radius});
    for (int i = 0; i <= n; ++i) {
      const float a = a0 + (kPi - 2.0f * a0) * i / n;
      pts.push_back({x, hub.y + std::sin(a) * radius, hub.z + std::cos(a) * radius});
    }
    if (bottomY < hub.y) pts.push_back({x, bottomY, hub.z - radius});
    AddPolygon(m, pts, color, inside);
  }
}

}  // namespace

CarWheelLayout CarWheelLayoutFor(const CarBodyParams& p) {
  const StyleShape sh = ShapeFor(p.style);
  CarWheelLayout w;
  w.radiusM = sh.wheelRadius * p.heightM;
  w.widthM = sh.wheelWidth * p.widthM;
  const float x = p.widthM * 0.5f + sh.wheelOut - w.widthM * 0.5f;
  const float zf = -sh.wheelbase * 0.5f * p.lengthM, zr = sh.wheelbase * 0.5f * p.lengthM;
  w.hubs[0] = {-x, w.radiusM, zf};
  w.hubs[1] = {x, w.radiusM, zf};
  w.hubs[2] = {-x, w.radiusM, zr};
  w.hubs[3] = {x, w.radiusM, zr};
  return w;
}

MeshData BuildCarBody(const CarBodyParams& in) {
  CarBodyParams p = in;
  p.lengthM = std::max(p.lengthM, 1.0f);
  p.widthM = std::max(p.widthM, 0.6f);
  p.heightM = std::max(p.heightM, 0.6f);
  p.cabinLengthFraction = std::clamp(p.cabinLengthFraction, 0.18f, 0.6f);
  p.cabinOffsetFraction = std::clamp(p.cabinOffsetFraction, -0.2f, 0.2f);
  const StyleShape sh = ShapeFor(p.style);
  const float L = p.lengthM, W = p.widthM * 0.5f, H = p.heightM;
  const glm::vec4 body = Gloss(p.bodyColor), accent = Gloss(p.accentColor), trim = Matte(p.trimColor);
  const glm::vec4 headlamp = Glow({1.0f, 0.95f, 0.78f}), taillamp = Glow({1.0f, 0.12f, 0.08f});
  const glm::vec4 amber = Glow({1.0f, 0.6f, 0.1f});
  const CarWheelLayout wheels = CarWheelLayoutFor(p);

  // Glasshouse span: cabinLengthFraction covers windscreen base to rear glass base.
  const float cabinMid = p.cabinOffsetFraction;
  float wsBase = std::min(cabinMid + p.cabinLengthFraction * 0.5f, 0.36f);
  float rearBase = std::max(cabinMid - p.cabinLengthFraction * 0.5f, -0.46f);
  // Short cabins keep some roof: the screens' runs shrink together to leave at least 6 %.
  float rakeFront = sh.rakeFront, rakeRear = sh.rakeRear;
  const float room = wsBase - rearBase - 0.06f;
  if (rakeFront + rakeRear > room) {
    const float k = std::max(room, 0.0f) / (rakeFront + rakeRear);
    rakeFront *= k;
    rakeRear *= k;
  }
  const float roofFront = wsBase - rakeFront;
  const float roofRear = rearBase + rakeRear;
  const float bottom = sh.bottom * H, belt = sh.belt * H;

  MeshData m;
  std::vector<Section> sections;
  auto plain = [&](float f, float top, float hwFrac, float bottomY, bool bedFloor = false) {
    sections.push_back({f, bottomY, std::min(belt, top - 0.02f * H), top, hwFrac * W, std::max(hwFrac - 0.1f, 0.3f) * W,
                        false, false, bedFloor});
  };
  auto cabin = [&](float f, bool pillar) {
    sections.push_back({f, bottom, belt, H, W, sh.roofHalfWidth * W, true, pillar, false});
  };

  plain(0.5f, sh.noseTop * H, sh.noseHalfWidth, bottom + 0.06f * H);
  plain(0.46f, (sh.noseTop + 0.03f) * H, (sh.noseHalfWidth + 1.0f) * 0.5f, bottom);
  plain(0.40f, (sh.noseTop * 0.55f + sh.hoodTop * 0.45f) * H, 1.0f, bottom);
  if (sh.closedCabin) {
    plain(wsBase, sh.hoodTop * H, 1.0f, bottom);
    cabin(roofFront, false);
    const float bPillar = (roofFront + roofRear) * 0.5f + 0.02f;
    if (roofFront - roofRear > 0.12f) {
      cabin(bPillar, true);
      cabin(bPillar - 0.035f, false);
    }
    cabin(roofRear, false);
    if (sh.bed) {
      plain(rearBase, belt + 0.02f * H, 1.0f, bottom, true);
      plain(-0.47f, sh.tailTop * H, 1.0f, bottom);
    } else {
      plain(rearBase, (sh.tailTop + 0.02f) * H, 1.0f, bottom);
      if (rearBase > -0.42f) plain(-0.44f, sh.tailTop * H, 1.0f, bottom);
    }
    plain(-0.5f, (sh.tailTop - 0.04f) * H, 0.92f, bottom + 0.05f * H);
  } else {
    plain(0.10f, sh.hoodTop * H, 1.0f, bottom);
    plain(-0.30f, belt + 0.02f * H, 1.0f, bottom);
    plain(-0.5f, sh.tailTop * H, 0.8f, bottom + 0.05f * H);
  }
  std::sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) { return a.f > b.f; });
  AddLoft(m, sections, L, p);

  const float zNose = -0.5f * L, zTail = 0.5f * L;
  const float lampY = bottom + (sh.noseTop * H - bottom) * 0.62f;
  // Bumpers, grille and lamps: small boxes proud of the nose and tail faces.
  const float bumperH = std::max(0.09f * H, 0.1f);
  AddBox(m, {0, bottom + bumperH * 0.4f, zNose - 0.04f}, {2.0f * W * 0.96f, bumperH, 0.16f}, trim);
  AddBox(m, {0, bottom + bumperH * 0.4f, zTail + 0.04f}, {2.0f * W * 0.94f, bumperH, 0.16f}, trim);
  const float noseHw = sh.noseHalfWidth * W;
  AddBox(m, {0, lampY - 0.02f * H, zNose - 0.01f}, {noseHw * 0.8f, 0.09f * H, 0.04f}, Matte(Shade(p.trimColor, 0.6f)));
  for (float s : {-1.0f, 1.0f}) {
    AddBox(m, {s * noseHw * 0.68f, lampY, zNose - 0.015f}, {noseHw * 0.38f, 0.07f * H, 0.05f}, headlamp);
    AddBox(m, {s * W * 0.72f, sh.tailTop * H * 0.82f, zTail + 0.015f}, {W * 0.34f, 0.06f * H, 0.05f}, taillamp);
    AddBox(m, {s * noseHw * 0.95f, lampY - 0.09f * H, zNose - 0.02f}, {0.08f, 0.03f * H, 0.04f}, amber);
  }
  // Arches behind each wheel and a sill between them.
  const float archR = std::max(std::min(wheels.radiusM * 1.1f, belt - wheels.radiusM - 0.02f), wheels.radiusM * 0.8f);
  for (int i = 0; i < 4; i += 2) AddArch(m, wheels.hubs[i], archR, W + 0.006f, bottom, trim);

  if (sh.closedCabin) {
    for (float s : {-1.0f, 1.0f}) {
      AddBox(m, {s * (W + 0.07f), belt + 0.06f * H, -wsBase * L + 0.12f}, {0.14f, 0.08f, 0.1f}, body);
    }
  }
  const float yRoof = H;
  switch (p.style) {
    case CarStyle::RallyHatch: {
      // Twin stripes over the car, a roof spoiler, spot lamps and mud flaps: the rally look.
      for (float s : {-1.0f, 1.0f}) {
        AddBox(m, {s * 0.16f * W, yRoof + 0.004f, -(roofFront + roofRear) * 0.5f * L},
               {0.16f * W, 0.012f, (roofFront - roofRear) * L}, accent);
        AddBox(m, {s * 0.16f * W, sh.hoodTop * H * 0.98f + 0.006f, -(0.40f + wsBase) * 0.5f * L},
               {0.16f * W, 0.02f, (0.40f - wsBase) * L * 0.98f}, accent);
        AddBox(m, {s * (W + 0.004f), belt * 0.72f, -cabinMid * L}, {0.01f, 0.05f * H, L * 0.5f}, accent);
        AddBox(m, {s * 0.30f * W, bottom + bumperH * 1.1f, zNose - 0.1f}, {0.16f, 0.12f, 0.06f}, headlamp);
        AddBox(m, {s * (W - 0.1f), bottom * 0.75f, wheels.hubs[2].z + wheels.radiusM + 0.06f}, {0.2f, bottom * 0.9f, 0.02f},
               trim);
      }
      AddBox(m, {0, yRoof + 0.03f, -roofRear * L + 0.08f}, {2.0f * sh.roofHalfWidth * W, 0.04f, 0.28f}, accent);
      break;
    }
    case CarStyle::Sports: {
      // Rear wing on two struts, side skirts and a dark intake in the bonnet.
      const float wingZ = zTail - 0.22f, wingY = sh.tailTop * H + 0.2f;
      AddBox(m, {0, wingY, wingZ}, {2.0f * W * 0.92f, 0.04f, 0.3f}, accent);
      for (float s : {-1.0f, 1.0f}) {
        AddBeam(m, {s * W * 0.6f, sh.tailTop * H - 0.02f, wingZ}, {s * W * 0.6f, wingY, wingZ}, 0.05f, accent);
        AddBox(m, {s * W * 0.92f, wingY + 0.06f, wingZ}, {0.03f, 0.16f, 0.34f}, accent);
        AddBox(m, {s * (W + 0.01f), bottom + 0.04f, 0.0f}, {0.05f, 0.08f, L * 0.42f}, accent);
      }
      AddBox(m, {0, sh.hoodTop * H * 0.98f, -(0.40f + wsBase) * 0.5f * L}, {W * 0.5f, 0.03f, 0.35f}, trim);
      break;
    }
    case CarStyle::Pickup:
    case CarStyle::MonsterTruck: {
      // Bed rails and a roll bar behind the cab; the truck also shows its frame and shocks.
      const float railY = belt + 0.04f * H;
      const float bedFront = -rearBase * L, bedBack = zTail - 0.08f * L;
      for (float s : {-1.0f, 1.0f}) {
        AddBeam(m, {s * (W - 0.04f), railY, bedFront}, {s * (W - 0.04f), railY, bedBack}, 0.07f, trim);
        AddBeam(m, {s * W * 0.8f, railY, bedFront + 0.12f}, {s * W * 0.8f, railY + 0.32f * H * 0.6f, bedFront + 0.12f},
                0.07f, accent);
      }
      AddBeam(m, {-W * 0.8f, railY + 0.19f * H, bedFront + 0.12f}, {W * 0.8f, railY + 0.19f * H, bedFront + 0.12f}, 0.08f,
              accent);
      for (int i = -2; i <= 2; ++i) {
        AddBox(m, {i * 0.22f * W, yRoof + 0.05f, -roofFront * L + 0.12f}, {0.14f * W, 0.08f, 0.08f}, amber);
      }
      if (p.style == CarStyle::MonsterTruck) {
        const float frameY = bottom - 0.05f * H;
        for (float s : {-1.0f, 1.0f}) {
          AddBeam(m, {s * W * 0.55f, frameY, zNose + 0.3f}, {s * W * 0.55f, frameY, zTail - 0.3f}, 0.16f, trim);
          for (int i = 0; i < 4; ++i) {
            const glm::vec3 hub = wheels.hubs[i];
            if ((hub.x > 0) != (s > 0)) continue;
            AddBeam(m, {s * W * 0.55f, frameY, hub.z}, {hub.x * 0.9f, hub.y, hub.z}, 0.1f, trim);
            AddBeam(m, {s * W * 0.6f, bottom + 0.1f, hub.z - 0.25f}, {hub.x * 0.75f, hub.y + 0.1f, hub.z - 0.1f}, 0.09f,
                    Gloss({0.95f, 0.25f, 0.15f}));
          }
        }
        AddBeam(m, {0, frameY, wheels.hubs[0].z}, {0, frameY, wheels.hubs[2].z}, 0.14f, trim);
      }
      break;
    }
    case CarStyle::Jeep: {
      // Square fender flares, a bull bar, a spare on the tailgate, a soft top in the accent colour.
      for (int i = 0; i < 4; ++i) {
        const glm::vec3 hub = wheels.hubs[i];
        const float s = hub.x > 0 ? 1.0f : -1.0f;
        AddBox(m, {s * (W + 0.06f), hub.y + wheels.radiusM + 0.04f, hub.z}, {0.16f, 0.06f, wheels.radiusM * 2.5f}, trim);
      }
      AddBox(m, {0, yRoof + 0.02f, -(roofFront + roofRear) * 0.5f * L}, {2.0f * sh.roofHalfWidth * W + 0.04f, 0.06f,
                                                                         (roofFront - roofRear) * L + 0.06f}, accent);
      for (float s : {-1.0f, 1.0f}) {
        AddBeam(m, {s * W * 0.6f, bottom, zNose - 0.12f}, {s * W * 0.6f, lampY + 0.1f, zNose - 0.12f}, 0.06f, trim);
      }
      AddBeam(m, {-W * 0.62f, lampY + 0.1f, zNose - 0.12f}, {W * 0.62f, lampY + 0.1f, zNose - 0.12f}, 0.06f, trim);
      WheelParams spare;
      spare.radiusM = wheels.radiusM * 0.95f;
      spare.widthM = wheels.widthM;
      spare.segments = 12;
      const glm::mat4 spareAt = glm::rotate(glm::translate(glm::mat4(1.0f), {0, belt * 0.92f, zTail + spare.widthM * 0.5f + 0.02f}),
                                            kPi * 0.5f, glm::vec3(0, 1, 0));
      m.Append(BuildWheel(spare), spareAt);
      break;
    }
    case CarStyle::Buggy: {
      // Open tub: roll cage over the seats, an exposed engine and exhaust at the back.
      const float cageBase = belt + 0.01f;
      const float cageFront = -(cabinMid + p.cabinLengthFraction * 0.5f) * L;
      const float cageBack = -(cabinMid - p.cabinLengthFraction * 0.5f) * L;
      const float cageTop = H - 0.03f;
      const float cw = W * 0.82f, tw = W * 0.62f;
      const float t = 0.06f;
      for (float s : {-1.0f, 1.0f}) {
        AddBeam(m, {s * cw, cageBase, cageFront}, {s * tw, cageTop, cageFront + 0.35f * (cageBack - cageFront)}, t, accent);
        AddBeam(m, {s * cw, cageBase, cageBack}, {s * tw, cageTop, cageBack - 0.1f * (cageBack - cageFront)}, t, accent);
        AddBeam(m, {s * tw, cageTop, cageFront + 0.35f * (cageBack - cageFront)},
                {s * tw, cageTop, cageBack - 0.1f * (cageBack - cageFront)}, t, accent);
        AddBox(m, {s * W * 0.42f, cageBase + 0.2f, (cageFront + cageBack) * 0.5f + 0.15f}, {W * 0.6f, 0.4f, 0.12f},
               Matte({0.15f, 0.15f, 0.17f}));
        AddBox(m, {s * W * 0.5f, cageTop + 0.02f, cageFront + 0.35f * (cageBack - cageFront)}, {0.16f, 0.1f, 0.08f},
               headlamp);
      }
      for (float zc : {cageFront + 0.35f * (cageBack - cageFront), cageBack - 0.1f * (cageBack - cageFront)}) {
        AddBeam(m, {-tw, cageTop, zc}, {tw, cageTop, zc}, t, accent);
      }
      AddBeam(m, {-cw, cageBase, cageBack}, {cw, cageBase, cageBack}, t, accent);
      AddBox(m, {0, belt + 0.12f, zTail - 0.42f}, {W * 0.9f, 0.28f, 0.55f}, Matte({0.32f, 0.33f, 0.36f}));
      for (float s : {-1.0f, 1.0f}) {
        AddBeam(m, {s * 0.2f, belt + 0.1f, zTail - 0.3f}, {s * 0.25f, belt + 0.35f, zTail + 0.1f}, 0.08f,
                Gloss({0.75f, 0.75f, 0.78f}));
      }
      AddBox(m, {0, bottom + 0.25f, zNose - 0.14f}, {2.0f * W * 0.5f, 0.06f, 0.06f}, accent);
      break;
    }
  }
  return m;
}

// ================================================================================================
// 4. Track props and nature
// ================================================================================================

MeshData BuildCheckpointGate(const GateParams& p) {
  MeshData m;
  const float post = 0.5f, half = p.widthM * 0.5f + post * 0.5f;
  const float bannerH = 1.2f, depth = 0.35f;
  const glm::vec4 postC = Gloss(p.postColor);
  for (float s : {-1.0f, 1.0f}) {
    AddBox(m, {s * half, 0.2f, 0}, {post * 1.6f, 0.4f, post * 1.6f}, Matte(Shade(p.postColor, 0.45f)));
    AddBox(m, {s * half, (p.heightM + bannerH) * 0.5f, 0}, {post, p.heightM + bannerH, post}, postC);
    // Stripes around the posts make their distance easy to judge.
    for (int i = 1; i < 4; ++i) {
      AddBox(m, {s * half, p.heightM * i / 4.0f, 0}, {post + 0.02f, 0.35f, post + 0.02f}, Gloss(p.stripeColor));
    }
    AddTaper(m, {s * half, p.heightM + bannerH, 0}, 0.3f, 0.0f, 0.7f, 6, Gloss(p.stripeColor));
  }
  const int segments = std::max(3, static_cast<int>(p.widthM / 1.6f) | 1);
  const float segW = (2.0f * half + post) / segments;
  for (int i = 0; i < segments; ++i) {
    const float x = -half - post * 0.5f + segW * (i + 0.5f);
    AddBox(m, {x, p.heightM + bannerH * 0.5f, 0}, {segW, bannerH, depth}, Gloss((i % 2) ? p.stripeColor : p.bannerColor));
  }
  AddBox(m, {0, p.heightM - 0.05f, 0}, {2.0f * half - post, 0.1f, 0.12f}, Glow(p.lampColor));
  return m;
}

MeshData BuildStartFinishArch(const GateParams& p) {
  MeshData m;
  const float pillar = 1.0f, half = p.widthM * 0.5f + pillar * 0.5f;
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
  const int cols = static_cast<int>(width / cell);
  const float x0 = -cols * cell * 0.5f;
  const float y0 = p.heightM + (bannerH - 2.0f * cell) * 0.5f;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < cols; ++c) {
      if ((r + c) % 2) continue;
      for (float s : {-1.0f, 1.0f}) {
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
  const glm::vec3 inside(0, heightM * 0.3f, -lengthM * 0.6f);
  // Top surface in three lanes: kerb-striped edges and a plain middle.
  const int blocks = 6;
  const float lane = std::min(0.6f, widthM * 0.15f);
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
      const float a = rng.Range(0.0f, 6.28f);
      const float off = i == 0 ? 0.0f : 0.17f * h;
      const float r = (i == 0 ? 0.3f : 0.21f) * h * rng.Range(0.9f, 1.1f);
      const glm::vec3 c(std::cos(a) * off, (i == 0 ? 0.68f : 0.6f + 0.1f * rng.Unit()) * h, std::sin(a) * off);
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
  AddBlob(m, {0, radii.y * 0.6f, 0}, radii, 1, 0.22f, seed, color, 0.08f);
  return m;
}

MeshData BuildBush(float radiusM, uint32_t seed, glm::vec3 color) {
  MeshData m;
  Rng rng(seed);
  for (int i = 0; i < 3; ++i) {
    const float a = rng.Range(0.0f, 6.28f);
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
  const float body = heightM - w;
  AddBox(m, {0, body * 0.5f, 0}, {w, body, w}, Matte(color));
  const glm::vec3 apex(0, heightM, 0), inside(0, body, 0);
  const glm::vec4 cap = Matte(Shade(color, 0.85f));
  const float h = w * 0.5f;
  const glm::vec3 c[4] = {{-h, body, -h}, {h, body, -h}, {h, body, h}, {-h, body, h}};
  for (int i = 0; i < 4; ++i) m.AddFacet(c[i], c[(i + 1) % 4], apex, cap, inside - glm::vec3(0, 0.01f, 0));
  return m;
}

MeshData BuildWaterPlane(float sizeXM, float sizeZM, int cells, glm::vec3 color) {
  MeshData m;
  const int n = std::clamp(cells, 1, 256);
  for (int iz = 0; iz <= n; ++iz) {
    for (int ix = 0; ix <= n; ++ix) {
      const float x = (static_cast<float>(ix) / n - 0.5f) * sizeXM;
      const float z = (static_cast<float>(iz) / n - 0.5f) * sizeZM;
      const float tone = 0.94f + 0.1f * Hash01(ix, iz, 77u);
      m.AddVertex({x, 0, z}, {0, 1, 0}, Gloss(Shade(color, tone)));
    }
  }
  for (int iz = 0; iz < n; ++iz) {
    for (int ix = 0; ix < n; ++ix) {
      const uint32_t a = iz * (n + 1) + ix, b = a + 1, c = a + (n + 1), d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  }
  return m;
}

// ================================================================================================
// 5. Terrain
// ================================================================================================

bool TerrainGrid::Valid() const {
  return columns >= 2 && rows >= 2 && cellSizeM > 0.0f && heightsM.size() == static_cast<size_t>(columns) * rows;
}

float TerrainGrid::At(int ix, int iz) const {
  ix = std::clamp(ix, 0, columns - 1);
  iz = std::clamp(iz, 0, rows - 1);
  return heightsM[static_cast<size_t>(iz) * columns + ix];
}

float TerrainGrid::HeightAt(float xM, float zM) const {
  if (!Valid()) return 0.0f;
  const float gx = std::clamp((xM - originM.x) / cellSizeM, 0.0f, static_cast<float>(columns - 1));
  const float gz = std::clamp((zM - originM.y) / cellSizeM, 0.0f, static_cast<float>(rows - 1));
  const int ix = std::min(static_cast<int>(gx), columns - 2), iz = std::min(static_cast<int>(gz), rows - 2);
  const float tx = gx - ix, tz = gz - iz;
  const float h0 = At(ix, iz) + (At(ix + 1, iz) - At(ix, iz)) * tx;
  const float h1 = At(ix, iz + 1) + (At(ix + 1, iz + 1) - At(ix, iz + 1)) * tx;
  return h0 + (h1 - h0) * tz;
}

namespace {
glm::vec3 SampleNormal(const TerrainGrid& g, int ix, int iz) {
  const float dx = g.At(ix - 1, iz) - g.At(ix + 1, iz);
  const float dz = g.At(ix, iz - 1) - g.At(ix, iz + 1);
  const float spanX = g.cellSizeM * static_cast<float>(std::min(ix + 1, g.columns - 1) - std::max(ix - 1, 0));
  const float spanZ = g.cellSizeM * static_cast<float>(std::min(iz + 1, g.rows - 1) - std::max(iz - 1, 0));
  return glm::normalize(glm::vec3(dx / spanX, 1.0f, dz / spanZ));
}
}  // namespace

glm::vec3 TerrainGrid::NormalAt(float xM, float zM) const {
  if (!Valid()) return {0, 1, 0};
  const float gx = std::clamp((xM - originM.x) / cellSizeM, 0.0f, static_cast<float>(columns - 1));
  const float gz = std::clamp((zM - originM.y) / cellSizeM, 0.0f, static_cast<float>(rows - 1));
  const int ix = std::min(static_cast<int>(gx), columns - 2), iz = std::min(static_cast<int>(gz), rows - 2);
  const float tx = gx - ix, tz = gz - iz;
  const glm::vec3 n0 = glm::mix(SampleNormal(*this, ix, iz), SampleNormal(*this, ix + 1, iz), tx);
  const glm::vec3 n1 = glm::mix(SampleNormal(*this, ix, iz + 1), SampleNormal(*this, ix + 1, iz + 1), tx);
  return glm::normalize(glm::mix(n0, n1, tz));
}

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
    const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
  };
  glm::vec3 c = glm::mix(pal.grass, pal.grassAlt, std::clamp(variation01, 0.0f, 1.0f));
  const float wDirt = ramp(pal.dirtSlopeDegrees - 3.0f, pal.dirtSlopeDegrees + 3.0f, slopeDegrees);
  const float wRock = ramp(pal.rockSlopeDegrees - 3.0f, pal.rockSlopeDegrees + 3.0f, slopeDegrees);
  const float wSand = 1.0f - ramp(pal.sandBelowM - 0.4f, pal.sandBelowM + 0.4f, heightM);
  const float wSnow = ramp(pal.snowAboveM - 2.0f, pal.snowAboveM + 2.0f, heightM);
  c = glm::mix(c, pal.dirt, wDirt);
  c = glm::mix(c, pal.sand, wSand * (1.0f - wDirt * 0.5f));
  c = glm::mix(c, pal.snow, wSnow * (1.0f - wDirt * 0.4f));
  // Rock faces get bands of lighter and darker stone from the same variation noise.
  const glm::vec3 rock = pal.rock * (0.86f + 0.28f * std::clamp(variation01, 0.0f, 1.0f));
  c = glm::mix(c, glm::clamp(rock, glm::vec3(0.0f), glm::vec3(1.0f)), wRock);
  return c;
}

namespace {

// Sample indices from a to b every `step`, always ending on b.
std::vector<int> Samples(int a, int b, int step) {
  std::vector<int> out;
  for (int i = a; i < b; i += step) out.push_back(i);
  out.push_back(b);
  return out;
}

// Builds the vertices and triangles for the samples [x0, x1] x [z0, z1], every `step` samples.
MeshData BuildTerrainRange(const TerrainGrid& g, const TerrainPalette& pal, int x0, int x1, int z0, int z1, int step,
                           float skirtDepth) {
  MeshData m;
  if (!g.Valid()) return m;
  step = std::max(step, 1);
  const std::vector<int> xs = Samples(x0, x1, step), zs = Samples(z0, z1, step);
  const int w = static_cast<int>(xs.size()), h = static_cast<int>(zs.size());
  m.positions.reserve(static_cast<size_t>(w) * h);
  for (int iz : zs) {
    for (int ix : xs) {
      const float y = g.At(ix, iz);
      const glm::vec3 n = SampleNormal(g, ix, iz);
      const float slope = glm::degrees(std::acos(std::clamp(n.y, -1.0f, 1.0f)));
      // Two scales of noise: broad meadow patches plus a little per-vertex speckle.
      const float patch = ValueNoise(ix * 0.07f, iz * 0.07f, 11u) * 0.8f + Hash01(ix, iz, 5u) * 0.2f;
      const glm::vec3 c = TerrainColor(y, slope, patch, pal);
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
        const glm::vec3 p = m.positions[v], n = m.normals[v];
        const glm::vec4 c = m.colors[v];
        m.AddVertex(p, n, c);
        m.AddVertex(p - glm::vec3(0, skirtDepth, 0), n, c);
      }
      for (uint32_t i = 0; i + 1 < edge.size(); ++i) {
        const uint32_t t0 = base + 2 * i, b0 = t0 + 1, t1 = t0 + 2, b1 = t0 + 3;
        const glm::vec3 face = glm::cross(m.positions[b0] - m.positions[t0], m.positions[t1] - m.positions[t0]);
        if (glm::dot(face, outward) > 0.0f) {
          m.indices.insert(m.indices.end(), {t0, b0, t1, t1, b0, b1});
        } else {
          m.indices.insert(m.indices.end(), {t0, t1, b0, t1, b1, b0});
        }
      }
    };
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

MeshData BuildTerrain(const TerrainGrid& grid, const TerrainPalette& palette) {
  if (!grid.Valid()) return {};
  return BuildTerrainRange(grid, palette, 0, grid.columns - 1, 0, grid.rows - 1, 1, 0.0f);
}

std::vector<MeshData> BuildTerrainChunks(const TerrainGrid& grid, const TerrainPalette& palette, int cellsPerChunk,
                                         int step, float skirtDepthM) {
  std::vector<MeshData> chunks;
  if (!grid.Valid()) return chunks;
  const int n = std::max(cellsPerChunk, 1);
  for (int z0 = 0; z0 < grid.rows - 1; z0 += n) {
    for (int x0 = 0; x0 < grid.columns - 1; x0 += n) {
      chunks.push_back(BuildTerrainRange(grid, palette, x0, std::min(x0 + n, grid.columns - 1), z0,
                                         std::min(z0 + n, grid.rows - 1), step, skirtDepthM));
    }
  }
  return chunks;
}

}  // namespace mud
