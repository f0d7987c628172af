#include "engine/render/meshgen.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <functional>
#include <string>

namespace mud {
namespace {

// Checks every mesh must pass: consistent arrays, indices in range, unit normals, a known
// material code, and triangles wound so their face agrees with their vertex normals (the
// renderer culls back faces, so a flipped triangle would be a hole in the picture).
void ExpectWellFormed(const MeshData& m, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(m.Empty());
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.colors.size(), m.positions.size());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
  int badNormals = 0, badCodes = 0, flipped = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    if (std::abs(glm::length(m.normals[i]) - 1.0f) > 1e-3f) ++badNormals;
    const float a = m.colors[i].a;
    if (a != kMaterialMatte && a != kMaterialGloss && a != kMaterialGlow) ++badCodes;
    for (int c = 0; c < 3; ++c) ASSERT_TRUE(m.colors[i][c] >= 0.0f && m.colors[i][c] <= 1.0f);
  }
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    const glm::vec3 face = glm::cross(b - a, c - a);
    if (glm::length(face) < 1e-9f) continue;
    for (int k = 0; k < 3; ++k) {
      if (glm::dot(face, m.normals[m.indices[t + k]]) <= 0.0f) ++flipped;
    }
  }
  EXPECT_EQ(badNormals, 0);
  EXPECT_EQ(badCodes, 0);
  EXPECT_EQ(flipped, 0);
}

struct GeneratorCase {
  const char* name;
  std::function<MeshData()> build;
};

class GeneratorTest : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(GeneratorTest, IsWellFormed) { ExpectWellFormed(GetParam().build(), GetParam().name); }

TerrainGrid Bumpy(int n) {
  TerrainGrid g;
  g.columns = g.rows = n;
  g.cellSizeM = 2.0f;
  g.originM = {-n * 1.0f, -n * 1.0f};
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) g.heightsM.push_back(std::sin(x * 0.4f) * 6.0f + std::cos(z * 0.3f) * 9.0f + z * 0.8f);
  return g;
}

INSTANTIATE_TEST_SUITE_P(
    AllGenerators, GeneratorTest,
    ::testing::Values(
        GeneratorCase{"box", [] { return BuildBox({1, 2, 3}, Matte({1, 0, 0})); }},
        GeneratorCase{"beam", [] { return BuildBeam({0, 0, 0}, {1, 2, 3}, 0.1f, Matte({1, 1, 0})); }},
        GeneratorCase{"beam_vertical", [] { return BuildBeam({0, 0, 0}, {0, 2, 0}, 0.1f, Matte({1, 1, 0})); }},
        GeneratorCase{"cylinder", [] { return BuildCylinder(0.5f, 2.0f, 12, Matte({0, 1, 0})); }},
        GeneratorCase{"wheel", [] { return BuildWheel({}); }},
        GeneratorCase{"wheel_low_detail",
                      [] {
                        WheelParams w;
                        w.lowDetail = true;
                        return BuildWheel(w);
                      }},
        GeneratorCase{"gate", [] { return BuildCheckpointGate({}); }},
        GeneratorCase{"arch", [] { return BuildStartFinishArch({}); }},
        GeneratorCase{"ramp", [] { return BuildRamp(4, 6, 1.5f, {0.5f, 0.5f, 0.5f}, {1, 0, 0}); }},
        GeneratorCase{"pine", [] { return BuildTree({TreeKind::Pine, 9.0f, 3}); }},
        GeneratorCase{"broadleaf", [] { return BuildTree({TreeKind::Broadleaf, 7.0f, 4}); }},
        GeneratorCase{"pine_low_detail", [] { return BuildTree({TreeKind::Pine, 9.0f, 3, true}); }},
        GeneratorCase{"broadleaf_low_detail", [] { return BuildTree({TreeKind::Broadleaf, 7.0f, 4, true}); }},
        GeneratorCase{"rock", [] { return BuildRock(1.5f, 5); }},
        GeneratorCase{"bush", [] { return BuildBush(1.0f, 6); }},
        GeneratorCase{"fence_post", [] { return BuildFencePost(1.2f); }},
        GeneratorCase{"water", [] { return BuildWaterPlane(50, 30, 8); }},
        GeneratorCase{"terrain", [] { return BuildTerrain(Bumpy(24), {}); }},
        GeneratorCase{"buggy", [] { return BuildCarBody(DefaultCarBody(CarStyle::Buggy)); }},
        GeneratorCase{"pickup", [] { return BuildCarBody(DefaultCarBody(CarStyle::Pickup)); }},
        GeneratorCase{"rally", [] { return BuildCarBody(DefaultCarBody(CarStyle::RallyHatch)); }},
        GeneratorCase{"monster", [] { return BuildCarBody(DefaultCarBody(CarStyle::MonsterTruck)); }},
        GeneratorCase{"jeep", [] { return BuildCarBody(DefaultCarBody(CarStyle::Jeep)); }},
        GeneratorCase{"sports", [] { return BuildCarBody(DefaultCarBody(CarStyle::Sports)); }},
        GeneratorCase{"short_cabin_sports",
                      [] {
                        CarBodyParams p = DefaultCarBody(CarStyle::Sports);
                        p.cabinLengthFraction = 0.05f;  // clamped, and the screens shrink to leave a roof
                        return BuildCarBody(p);
                      }}),
    [](const ::testing::TestParamInfo<GeneratorCase>& info) { return std::string(info.param.name); });

class CarStyleTest : public ::testing::TestWithParam<CarStyle> {};

// Proportions and details that make each style read as a car pointing the right way.
TEST_P(CarStyleTest, BodyMatchesItsParametersAndFacesForward) {
  const CarBodyParams p = DefaultCarBody(GetParam());
  const MeshData m = BuildCarBody(p);
  const Bounds b = m.ComputeBounds();
  SCOPED_TRACE(CarStyleName(GetParam()));
  EXPECT_NEAR(b.Size().z, p.lengthM, p.lengthM * 0.12f);
  EXPECT_GE(b.Size().x, p.widthM * 0.9f);
  EXPECT_LE(b.Size().x, p.widthM + 0.4f);  // mirrors and flares only
  EXPECT_NEAR(b.max.y, p.heightM, p.heightM * 0.12f);
  EXPECT_GE(b.min.y, -0.01f);              // nothing under the ground
  EXPECT_NEAR(b.min.x, -b.max.x, 1e-3f);   // mirror-symmetric

  int headlamps = 0, taillamps = 0, glass = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const glm::vec4 c = m.colors[i];
    if (c.a == kMaterialGlow && c.r > 0.9f && c.g > 0.9f && m.positions[i].z < -0.4f * p.lengthM) ++headlamps;
    if (c.a == kMaterialGlow && c.r > 0.9f && c.g < 0.2f && m.positions[i].z > 0.4f * p.lengthM) ++taillamps;
    if (glm::vec3(c) == p.windowColor) ++glass;
  }
  EXPECT_GT(headlamps, 0) << "white lamps must be at the nose (-Z)";
  EXPECT_GT(taillamps, 0) << "red lamps must be at the tail (+Z)";
  if (GetParam() != CarStyle::Buggy) {
    EXPECT_GT(glass, 0) << "closed cabins have windows";
  }

  const CarWheelLayout w = CarWheelLayoutFor(p);
  EXPECT_GT(w.radiusM, 0.1f);
  for (const glm::vec3& hub : w.hubs) {
    EXPECT_FLOAT_EQ(hub.y, w.radiusM);  // resting on the ground
    EXPECT_LT(std::abs(hub.z), p.lengthM * 0.5f);
  }
  EXPECT_LT(w.hubs[0].z, w.hubs[2].z);  // front axle toward -Z
  EXPECT_FLOAT_EQ(w.hubs[0].x, -w.hubs[1].x);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, CarStyleTest,
                         ::testing::Values(CarStyle::Buggy, CarStyle::Pickup, CarStyle::RallyHatch,
                                           CarStyle::MonsterTruck, CarStyle::Jeep, CarStyle::Sports));

// Distant stand-ins must keep the silhouette (bounds) while shedding most faces.
TEST(LowDetail, SameSizeFarFewerFaces) {
  struct Pair {
    const char* name;
    MeshData full, low;
  };
  WheelParams w;
  WheelParams wLow = w;
  wLow.lowDetail = true;
  const Pair pairs[] = {
      {"pine", BuildTree({TreeKind::Pine, 9.0f, 3}), BuildTree({TreeKind::Pine, 9.0f, 3, true})},
      {"broadleaf", BuildTree({TreeKind::Broadleaf, 7.0f, 4}), BuildTree({TreeKind::Broadleaf, 7.0f, 4, true})},
      {"wheel", BuildWheel(w), BuildWheel(wLow)},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    EXPECT_LT(p.low.TriangleCount() * 2, p.full.TriangleCount());
    const glm::vec3 a = p.full.ComputeBounds().Size(), b = p.low.ComputeBounds().Size();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], a[k], a[k] * 0.2f);
  }
}

TEST(CarBody, ColoursComeFromTheParameters) {
  CarBodyParams p = DefaultCarBody(CarStyle::RallyHatch);
  p.bodyColor = {0.1f, 0.2f, 0.9f};
  const MeshData m = BuildCarBody(p);
  int paint = 0;
  for (const glm::vec4& c : m.colors) paint += glm::vec3(c) == p.bodyColor && c.a == kMaterialGloss;
  EXPECT_GT(paint, static_cast<int>(m.colors.size() / 5));
}

// ---- Terrain ----------------------------------------------------------------------------------

TerrainGrid Plane(int n, float cell, float slopeX, float base) {
  TerrainGrid g;
  g.columns = g.rows = n;
  g.cellSizeM = cell;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) g.heightsM.push_back(base + slopeX * x * cell);
  return g;
}

struct SurfaceCase {
  const char* name;
  float slopeDegrees;
  float baseHeightM;
  TerrainSurface expected;
};

class TerrainColourTest : public ::testing::TestWithParam<SurfaceCase> {};

// The centre vertex of a tilted plane must take the colour of the surface its height and slope
// call for, closer to that palette colour than to any other.
TEST_P(TerrainColourTest, CentreVertexTakesTheSurfaceColour) {
  const SurfaceCase& c = GetParam();
  TerrainPalette pal;
  const TerrainGrid g = Plane(9, 1.0f, std::tan(glm::radians(c.slopeDegrees)), c.baseHeightM);
  const MeshData m = BuildTerrain(g, pal);
  const size_t centre = 4 * 9 + 4;
  const float h = m.positions[centre].y;
  const float slope = glm::degrees(std::acos(m.normals[centre].y));
  EXPECT_NEAR(slope, c.slopeDegrees, 0.5f);
  ASSERT_EQ(ClassifyTerrain(h, slope, pal), c.expected);
  const glm::vec3 colour(m.colors[centre]);
  const std::pair<TerrainSurface, glm::vec3> palette[] = {{TerrainSurface::Grass, pal.grass},
                                                          {TerrainSurface::Grass, pal.grassAlt},
                                                          {TerrainSurface::Dirt, pal.dirt},
                                                          {TerrainSurface::Rock, pal.rock},
                                                          {TerrainSurface::Snow, pal.snow},
                                                          {TerrainSurface::Sand, pal.sand}};
  float best = 1e9f;
  TerrainSurface nearest = TerrainSurface::Grass;
  for (const auto& [surface, rgb] : palette) {
    const float d = glm::length(colour - rgb);
    if (d < best) best = d, nearest = surface;
  }
  EXPECT_EQ(nearest, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, TerrainColourTest,
                         ::testing::Values(SurfaceCase{"flat_meadow", 0.0f, 10.0f, TerrainSurface::Grass},
                                           SurfaceCase{"bank", 25.0f, 10.0f, TerrainSurface::Dirt},
                                           SurfaceCase{"cliff", 55.0f, 10.0f, TerrainSurface::Rock},
                                           SurfaceCase{"peak", 5.0f, 80.0f, TerrainSurface::Snow},
                                           SurfaceCase{"snowy_cliff", 60.0f, 80.0f, TerrainSurface::Rock},
                                           SurfaceCase{"beach", 2.0f, -3.0f, TerrainSurface::Sand}),
                         [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(Terrain, GridSizeAndHeightsCarryOver) {
  const TerrainGrid g = Bumpy(33);
  const MeshData m = BuildTerrain(g, {});
  EXPECT_EQ(m.VertexCount(), 33u * 33u);
  EXPECT_EQ(m.indices.size(), 32u * 32u * 6u);
  EXPECT_FLOAT_EQ(m.positions[5 * 33 + 7].y, g.At(7, 5));
  EXPECT_FLOAT_EQ(m.positions[5 * 33 + 7].x, g.originM.x + 7 * g.cellSizeM);
}

TEST(Terrain, ChunksTileTheWholeSurfaceWithoutSeams) {
  const TerrainGrid g = Bumpy(41);  // 40 cells: chunks of 16 leave a short last row and column
  const TerrainPalette pal;
  const MeshData whole = BuildTerrain(g, pal);
  const auto chunks = BuildTerrainChunks(g, pal, 16);
  ASSERT_EQ(chunks.size(), 9u);
  size_t triangles = 0;
  for (const MeshData& c : chunks) {
    triangles += c.TriangleCount();
    for (size_t v = 0; v < c.positions.size(); ++v) {
      const int ix = static_cast<int>(std::lround((c.positions[v].x - g.originM.x) / g.cellSizeM));
      const int iz = static_cast<int>(std::lround((c.positions[v].z - g.originM.y) / g.cellSizeM));
      const size_t w = static_cast<size_t>(iz) * 41 + ix;
      ASSERT_EQ(c.positions[v], whole.positions[w]);
      ASSERT_EQ(c.normals[v], whole.normals[w]);
      ASSERT_EQ(c.colors[v], whole.colors[w]);
    }
  }
  EXPECT_EQ(triangles, whole.TriangleCount());
}

TEST(Terrain, CoarseChunksKeepTheSurfaceWithFewerFaces) {
  const TerrainGrid g = Bumpy(65);
  const TerrainPalette pal;
  const auto fine = BuildTerrainChunks(g, pal, 32, 1);
  const auto coarse = BuildTerrainChunks(g, pal, 32, 4);
  ASSERT_EQ(fine.size(), 4u);
  ASSERT_EQ(coarse.size(), fine.size());
  for (size_t c = 0; c < fine.size(); ++c) {
    EXPECT_EQ(coarse[c].TriangleCount() * 16, fine[c].TriangleCount());
    ExpectWellFormed(coarse[c], "coarse chunk");
    // Same footprint, and every coarse vertex is a grid sample with the grid's height.
    const Bounds bf = fine[c].ComputeBounds(), bc = coarse[c].ComputeBounds();
    EXPECT_EQ(bf.min.x, bc.min.x);
    EXPECT_EQ(bf.max.z, bc.max.z);
    for (const glm::vec3& p : coarse[c].positions) {
      const int ix = static_cast<int>(std::lround((p.x - g.originM.x) / g.cellSizeM));
      const int iz = static_cast<int>(std::lround((p.z - g.originM.y) / g.cellSizeM));
      ASSERT_FLOAT_EQ(p.y, g.At(ix, iz));
    }
  }
}

TEST(Terrain, SkirtsHangBelowEveryChunkEdge) {
  const TerrainGrid g = Bumpy(33);
  const float depth = 2.5f;
  const auto plain = BuildTerrainChunks(g, {}, 16, 2, 0.0f);
  const auto skirted = BuildTerrainChunks(g, {}, 16, 2, depth);
  ASSERT_EQ(plain.size(), skirted.size());
  for (size_t c = 0; c < plain.size(); ++c) {
    const MeshData& a = plain[c];
    const MeshData& b = skirted[c];
    // 9 x 9 samples: four edges of 8 segments, two triangles each, two vertices per sample.
    EXPECT_EQ(b.TriangleCount(), a.TriangleCount() + 4 * 8 * 2);
    EXPECT_EQ(b.VertexCount(), a.VertexCount() + 4 * 9 * 2);
    for (uint32_t i : b.indices) ASSERT_LT(i, b.VertexCount());
    // Each skirt pair: a copy of an edge vertex and the same point `depth` lower, same colour.
    for (size_t v = a.VertexCount(); v < b.VertexCount(); v += 2) {
      EXPECT_FLOAT_EQ(b.positions[v].y - b.positions[v + 1].y, depth);
      EXPECT_EQ(b.colors[v], b.colors[v + 1]);
      const glm::vec3 p = b.positions[v];
      const Bounds box = a.ComputeBounds();
      EXPECT_TRUE(p.x == box.min.x || p.x == box.max.x || p.z == box.min.z || p.z == box.max.z);
    }
    // Skirt faces point out of the chunk (horizontally away from its centre).
    const glm::vec3 centre = a.ComputeBounds().Center();
    for (size_t t = a.indices.size(); t < b.indices.size(); t += 3) {
      const glm::vec3 p0 = b.positions[b.indices[t]], p1 = b.positions[b.indices[t + 1]], p2 = b.positions[b.indices[t + 2]];
      glm::vec3 face = glm::cross(p1 - p0, p2 - p0);
      glm::vec3 out = (p0 + p1 + p2) / 3.0f - centre;
      face.y = out.y = 0.0f;
      EXPECT_GT(glm::dot(face, out), 0.0f);
    }
  }
}

TEST(Terrain, InvalidGridGivesNothing) {
  TerrainGrid g;
  g.columns = 4;
  g.rows = 4;
  g.heightsM.assign(3, 0.0f);  // wrong length
  EXPECT_TRUE(BuildTerrain(g, {}).Empty());
  EXPECT_TRUE(BuildTerrainChunks(g, {}, 8).empty());
  EXPECT_FLOAT_EQ(g.HeightAt(1, 1), 0.0f);
}

TEST(TerrainGrid, BilinearHeightAndNormalOnATiltedPlane) {
  TerrainGrid g;
  g.columns = 5;
  g.rows = 4;
  g.cellSizeM = 2.0f;
  g.originM = {10.0f, -4.0f};
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 5; ++x) g.heightsM.push_back(0.5f * (10.0f + x * 2.0f) + 0.25f * (-4.0f + z * 2.0f));
  EXPECT_NEAR(g.HeightAt(13.3f, -1.1f), 0.5f * 13.3f + 0.25f * -1.1f, 1e-4f);
  EXPECT_NEAR(g.HeightAt(100.0f, -1.0f), g.HeightAt(18.0f, -1.0f), 1e-4f);  // clamped at the edge
  const glm::vec3 n = g.NormalAt(13.0f, 0.0f);
  const glm::vec3 expected = glm::normalize(glm::vec3(-0.5f, 1.0f, -0.25f));
  EXPECT_NEAR(glm::dot(n, expected), 1.0f, 1e-4f);
}

TEST(MeshData, AppendMirroredKeepsFacesOutward) {
  MeshData m;
  m.Append(BuildBox({1, 1, 1}, Matte({1, 1, 1})), glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                                           glm::vec4(0, 0, 1, 0), glm::vec4(3, 0, 0, 1)));
  ExpectWellFormed(m, "mirrored box");
  EXPECT_NEAR(m.ComputeBounds().Center().x, 3.0f, 1e-5f);
}

}  // namespace
}  // namespace mud
