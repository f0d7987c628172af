/*
 * Checks the generated meshes: one general test runs over each listed generator, and the rest look
 * at terrain and at appending a mirrored mesh. The terrain tests build small height grids from
 * formulas, mesh them, and compare vertices with the grid or with another mesh of the same grid. A
 * vertex position is turned back into a column and row through originM and cellSizeM, and vertices
 * of a whole terrain are found at row * columns + column. The unchunked mesh serves as the
 * reference for chunks, and chunks without skirts as the reference for those with them.
 */
#include "engine/render/meshgen.h"
#include "support/mesh_checks.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <functional>
#include <string>

namespace mud {
namespace {

using test::ExpectWellFormed;

// build is a function so that the mesh is made while its test runs, not when the cases are listed.
struct GeneratorCase {
  const char* name;
  std::function<MeshData()> build;
};

class GeneratorTest : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(GeneratorTest, IsWellFormed) { ExpectWellFormed(GetParam().build(), GetParam().name); }

// Heights are stored row by row with x running fastest. The formula differs between x and z, so
// swapping the axes would change the heights. With cells of 2 and an origin of -n, a grid of 24
// spans -24 to 22 on both axes.
HeightGrid Bumpy(int n) {
  HeightGrid g;
  g.columns = g.rows = n;
  g.cellSizeM = 2.0f;
  g.originM = {-n * 1.0f, -n * 1.0f};
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) g.heightsM.push_back(std::sin(x * 0.4f) * 6.0f + std::cos(z * 0.3f) * 9.0f + z * 0.8f);
  return g;
}

// The vertical beam is a case of its own because a side vector made by crossing the beam with the
// Y axis would vanish there.
INSTANTIATE_TEST_SUITE_P(
    AllGenerators, GeneratorTest,
    ::testing::Values(
        GeneratorCase{"box", [] { return BuildBox({1, 2, 3}, Matte({1, 0, 0})); }},
        GeneratorCase{"beam", [] { return BuildBeam({0, 0, 0}, {1, 2, 3}, 0.1f, Matte({1, 1, 0})); }},
        GeneratorCase{"beam_vertical", [] { return BuildBeam({0, 0, 0}, {0, 2, 0}, 0.1f, Matte({1, 1, 0})); }},
        GeneratorCase{"cylinder", [] { return BuildCylinder(0.5f, 2.0f, 12, Matte({0, 1, 0})); }},
        GeneratorCase{"water", [] { return BuildWaterPlane(50, 30, 8); }},
        GeneratorCase{"terrain", [] { return BuildTerrain(Bumpy(24), {}); }}),
    [](const ::testing::TestParamInfo<GeneratorCase>& info) { return std::string(info.param.name); });

// ---- Terrain ----------------------------------------------------------------------------------

HeightGrid Plane(int n, float cell, float slopeX, float base) {
  // A plane that rises only along x, where slopeX is the tangent of the slope angle. base is the
  // height of column 0, and the origin keeps its default.
  HeightGrid g;
  g.columns = g.rows = n;
  g.cellSizeM = cell;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) g.heightsM.push_back(base + slopeX * x * cell);
  return g;
}

// baseHeightM applies to column 0, not to the vertex tested. For "cliff" the centre lies four
// columns on, at 10 + 4 * tan(55deg), about 15.7.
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
  const HeightGrid g = Plane(9, 1.0f, std::tan(glm::radians(c.slopeDegrees)), c.baseHeightM);
  const MeshData m = BuildTerrain(g, pal);
  // Row 4, column 4 of the 9 x 9 grid, index 40, well away from the borders.
  const size_t centre = 4 * 9 + 4;
  const float h = m.positions[centre].y;
  // The y of a unit normal is the cosine of the angle between the surface and the horizontal.
  const float slope = glm::degrees(std::acos(m.normals[centre].y));
  EXPECT_NEAR(slope, c.slopeDegrees, 0.5f);
  // Checked first, so that a failure of the colour comparison below points at the colouring and
  // not at the classification.
  ASSERT_EQ(ClassifyTerrain(h, slope, pal), c.expected);
  const glm::vec3 colour(m.colors[centre]);
  // Grass has two palette colours, and being nearest to either one counts as grass.
  const std::pair<TerrainSurface, glm::vec3> palette[] = {{TerrainSurface::Grass, pal.grass},
                                                          {TerrainSurface::Grass, pal.grassAlt},
                                                          {TerrainSurface::Dirt, pal.dirt},
                                                          {TerrainSurface::Rock, pal.rock},
                                                          {TerrainSurface::Snow, pal.snow},
                                                          {TerrainSurface::Sand, pal.sand}};
  // Looks for the nearest palette colour instead of an equal one, so a vertex colour may vary
  // around its entry and still pass.
  float best = 1e9f;
  TerrainSurface nearest = TerrainSurface::Grass;
  for (const auto& [surface, rgb] : palette) {
    const float d = glm::length(colour - rgb);
    if (d < best) best = d, nearest = surface;
  }
  EXPECT_EQ(nearest, c.expected);
}

// "peak" and "snowy_cliff" start at the same height of 80, but the steep one must be rock: slope
// takes precedence over height there.
INSTANTIATE_TEST_SUITE_P(Surfaces, TerrainColourTest,
                         ::testing::Values(SurfaceCase{"flat_meadow", 0.0f, 10.0f, TerrainSurface::Grass},
                                           SurfaceCase{"bank", 25.0f, 10.0f, TerrainSurface::Dirt},
                                           SurfaceCase{"cliff", 55.0f, 10.0f, TerrainSurface::Rock},
                                           SurfaceCase{"peak", 5.0f, 80.0f, TerrainSurface::Snow},
                                           SurfaceCase{"snowy_cliff", 60.0f, 80.0f, TerrainSurface::Rock},
                                           SurfaceCase{"beach", 2.0f, -3.0f, TerrainSurface::Sand}),
                         [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(Terrain, GridSizeAndHeightsCarryOver) {
  const HeightGrid g = Bumpy(33);
  const MeshData m = BuildTerrain(g, {});
  // 33 samples a side give 32 cells a side, and each cell is two triangles, or six indices.
  EXPECT_EQ(m.VertexCount(), 33u * 33u);
  EXPECT_EQ(m.indices.size(), 32u * 32u * 6u);
  // Row 5, column 7. At takes the column first, while the vertex index multiplies the row.
  EXPECT_FLOAT_EQ(m.positions[5 * 33 + 7].y, g.At(7, 5));
  EXPECT_FLOAT_EQ(m.positions[5 * 33 + 7].x, g.originM.x + 7 * g.cellSizeM);
}

TEST(Terrain, ChunksTileTheWholeSurfaceWithoutSeams) {
  const HeightGrid g = Bumpy(41);  // 40 cells: chunks of 16 leave a short last row and column
  const TerrainPalette pal;
  const MeshData whole = BuildTerrain(g, pal);
  const auto chunks = BuildTerrainChunks(g, pal, 16);
  // 40 cells split into 16, 16 and 8 on each axis, so there are 3 x 3 chunks.
  ASSERT_EQ(chunks.size(), 9u);
  size_t triangles = 0;
  for (const MeshData& c : chunks) {
    triangles += c.TriangleCount();
    for (size_t v = 0; v < c.positions.size(); ++v) {
      // Rounding is needed because the division may land just beside a whole number. originM.y
      // holds the z origin, as the next line shows.
      const int ix = static_cast<int>(std::lround((c.positions[v].x - g.originM.x) / g.cellSizeM));
      const int iz = static_cast<int>(std::lround((c.positions[v].z - g.originM.y) / g.cellSizeM));
      const size_t w = static_cast<size_t>(iz) * 41 + ix;
      // Equality is exact on purpose: neighbouring chunks repeat their border vertices, and any
      // difference would show as a crack. Equal normals and colours keep shading from changing at
      // the border, so normals there must take account of the heights beyond the chunk.
      ASSERT_EQ(c.positions[v], whole.positions[w]);
      ASSERT_EQ(c.normals[v], whole.normals[w]);
      ASSERT_EQ(c.colors[v], whole.colors[w]);
    }
  }
  // Matching vertices alone would not reveal a missing or doubled cell, but the triangle total of
  // 40 * 40 * 2 = 3200 does.
  EXPECT_EQ(triangles, whole.TriangleCount());
  // One chunk alone is the same chunk, in the same order; past the last there is none.
  ASSERT_EQ(TerrainChunkCount(g, 16), 9);
  // The first chunk, the middle one and the last, which is only 8 x 8 cells.
  for (int i : {0, 4, 8}) {
    const MeshData one = BuildTerrainChunk(g, pal, i, 16);
    EXPECT_EQ(one.positions, chunks[i].positions);
    EXPECT_EQ(one.colors, chunks[i].colors);
    EXPECT_EQ(one.indices, chunks[i].indices);
  }
  EXPECT_TRUE(BuildTerrainChunk(g, pal, 9, 16).Empty());
  EXPECT_TRUE(BuildTerrainChunk(g, pal, -1, 16).Empty());
}

TEST(Terrain, CoarseChunksKeepTheSurfaceWithFewerFaces) {
  const HeightGrid g = Bumpy(65);
  const TerrainPalette pal;
  const auto fine = BuildTerrainChunks(g, pal, 32, 1);
  // The last argument is the sampling step: 4 uses every fourth grid sample.
  const auto coarse = BuildTerrainChunks(g, pal, 32, 4);
  ASSERT_EQ(fine.size(), 4u);
  ASSERT_EQ(coarse.size(), fine.size());
  for (size_t c = 0; c < fine.size(); ++c) {
    // A chunk of 32 x 32 cells has 2048 triangles. At step 4 it has 8 x 8 larger cells and 128
    // triangles, a sixteenth.
    EXPECT_EQ(coarse[c].TriangleCount() * 16, fine[c].TriangleCount());
    ExpectWellFormed(coarse[c], "coarse chunk");
    // Same footprint, and every coarse vertex is a grid sample with the grid's height.
    const Bounds bf = fine[c].ComputeBounds(), bc = coarse[c].ComputeBounds();
    // A coarse chunk that stopped short of the border would leave a gap to its neighbour.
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
  const HeightGrid g = Bumpy(33);
  const float depth = 2.5f;
  // A depth of zero means no skirt, which gives the bare surface to compare against.
  const auto plain = BuildTerrainChunks(g, {}, 16, 2, 0.0f);
  const auto skirted = BuildTerrainChunks(g, {}, 16, 2, depth);
  ASSERT_EQ(plain.size(), skirted.size());
  for (size_t c = 0; c < plain.size(); ++c) {
    const MeshData& a = plain[c];
    const MeshData& b = skirted[c];
    // 9 x 9 samples: four edges of 8 segments, two triangles each, two vertices per sample.
    EXPECT_EQ(b.TriangleCount(), a.TriangleCount() + 4 * 8 * 2);
    // 81 surface vertices plus 72 for the skirt make 153. Corner samples belong to two edges and
    // are added once for each.
    EXPECT_EQ(b.VertexCount(), a.VertexCount() + 4 * 9 * 2);
    // The facing check below reads positions through these indices, so a bad one must stop the
    // test first.
    for (uint32_t i : b.indices) ASSERT_LT(i, b.VertexCount());
    // Each skirt pair: a copy of an edge vertex and the same point `depth` lower, same colour.
    for (size_t v = a.VertexCount(); v < b.VertexCount(); v += 2) {
      // Skirt vertices follow the surface vertices in pairs, upper one first, which is why v
      // starts at the plain vertex count and moves by two.
      EXPECT_FLOAT_EQ(b.positions[v].y - b.positions[v + 1].y, depth);
      EXPECT_EQ(b.colors[v], b.colors[v + 1]);
      const glm::vec3 p = b.positions[v];
      const Bounds box = a.ComputeBounds();
      // A point on the chunk's edge has its x or z exactly at a limit of the bounds; the copy must
      // not shift it.
      EXPECT_TRUE(p.x == box.min.x || p.x == box.max.x || p.z == box.min.z || p.z == box.max.z);
    }
    // Skirt faces point out of the chunk (horizontally away from its centre).
    const glm::vec3 centre = a.ComputeBounds().Center();
    // Skirt triangles come after the surface triangles in the index list, so the plain index count
    // is where they begin.
    for (size_t t = a.indices.size(); t < b.indices.size(); t += 3) {
      const glm::vec3 p0 = b.positions[b.indices[t]], p1 = b.positions[b.indices[t + 1]], p2 = b.positions[b.indices[t + 2]];
      // The cross product follows the winding order, so its direction tells which side the
      // triangle faces.
      glm::vec3 face = glm::cross(p1 - p0, p2 - p0);
      glm::vec3 out = (p0 + p1 + p2) / 3.0f - centre;
      // Height is dropped because skirts hang below the surface, and the vertical offset from the
      // centre says nothing about inside or outside.
      face.y = out.y = 0.0f;
      EXPECT_GT(glm::dot(face, out), 0.0f);
    }
  }
}

TEST(Terrain, InvalidGridGivesNothing) {
  HeightGrid g;
  g.columns = 4;
  g.rows = 4;
  g.heightsM.assign(3, 0.0f);  // wrong length
  EXPECT_TRUE(BuildTerrain(g, {}).Empty());
  // An invalid grid gives an empty list, not a list of empty meshes.
  EXPECT_TRUE(BuildTerrainChunks(g, {}, 8).empty());
  EXPECT_FLOAT_EQ(g.HeightAt(1, 1), 0.0f);
}

TEST(MeshData, AppendMirroredKeepsFacesOutward) {
  MeshData m;
  // The matrix negates x and then shifts by 3. Mirroring reverses the winding of each triangle, so
  // Append has to turn the index order back for faces to keep pointing outward.
  m.Append(BuildBox({1, 1, 1}, Matte({1, 1, 1})), glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                                           glm::vec4(0, 0, 1, 0), glm::vec4(3, 0, 0, 1)));
  ExpectWellFormed(m, "mirrored box");
  EXPECT_NEAR(m.ComputeBounds().Center().x, 3.0f, 1e-5f);
}

}  // namespace
}  // namespace mud
