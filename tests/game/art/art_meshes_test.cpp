// How the game's cars, gates and props are drawn: every generator gives a well-formed mesh, each car style
// reads as a car of its proportions pointing the right way, distant stand-ins keep the silhouette.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "game/art/car_meshes.h"
#include "game/art/track_meshes.h"
#include "support/mesh_checks.h"

namespace game::art {
namespace {

using namespace mud;  // MeshData, Bounds, material codes
using mud::test::ExpectWellFormed;

// One row of the table below. The name serves twice, as the suffix of the test's name and as the
// label handed to the mesh check, so it must be unique and hold only letters, digits and
// underscores. The mesh is held as a function so that it is built inside the running test, not
// while the tests are being registered.
struct GeneratorCase {
  const char* name;
  std::function<MeshData()> build;
};

class GeneratorTest : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(GeneratorTest, IsWellFormed) { ExpectWellFormed(GetParam().build(), GetParam().name); }

INSTANTIATE_TEST_SUITE_P(
    AllGenerators, GeneratorTest,
    ::testing::Values(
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
        GeneratorCase{"buggy", [] { return BuildCarBody(DefaultCarBody(BodyStyle::Buggy)); }},
        GeneratorCase{"pickup", [] { return BuildCarBody(DefaultCarBody(BodyStyle::Pickup)); }},
        GeneratorCase{"rally", [] { return BuildCarBody(DefaultCarBody(BodyStyle::RallyHatch)); }},
        GeneratorCase{"monster", [] { return BuildCarBody(DefaultCarBody(BodyStyle::MonsterTruck)); }},
        GeneratorCase{"jeep", [] { return BuildCarBody(DefaultCarBody(BodyStyle::Jeep)); }},
        GeneratorCase{"sports", [] { return BuildCarBody(DefaultCarBody(BodyStyle::Sports)); }},
        GeneratorCase{"short_cabin_sports",
                      [] {
                        CarBodyParams p = DefaultCarBody(BodyStyle::Sports);
                        p.cabinLengthFraction = 0.05f;  // clamped, and the screens shrink to leave a roof
                        return BuildCarBody(p);
                      }}),
    [](const ::testing::TestParamInfo<GeneratorCase>& info) { return std::string(info.param.name); });

class CarStyleTest : public ::testing::TestWithParam<BodyStyle> {};

// Proportions and details that make each style read as a car pointing the right way.
TEST_P(CarStyleTest, BodyMatchesItsParametersAndFacesForward) {
  // The same parameters build the body and set the limits below, so a change to a style's defaults
  // moves both together.
  const CarBodyParams p = DefaultCarBody(GetParam());
  const MeshData m = BuildCarBody(p);
  const Bounds b = m.ComputeBounds();
  SCOPED_TRACE(std::string(mud::vehicle::BodyStyleName(GetParam())));
  // The tolerance scales with the car: a body 4 m long may measure from 3.52 to 4.48 m.
  EXPECT_NEAR(b.Size().z, p.lengthM, p.lengthM * 0.12f);
  EXPECT_GE(b.Size().x, p.widthM * 0.9f);
  EXPECT_LE(b.Size().x, p.widthM + 0.4f);  // mirrors and flares only
  // Height is taken from y = 0, the ground, and not from the lowest vertex, so the clearance under
  // a body counts towards it.
  EXPECT_NEAR(b.max.y, p.heightM, p.heightM * 0.12f);
  EXPECT_GE(b.min.y, -0.01f);              // nothing under the ground
  // This compares only the outermost extents on each side; an uneven detail further in would not
  // show here.
  EXPECT_NEAR(b.min.x, -b.max.x, 1e-3f);   // mirror-symmetric

  // These count vertices, not lamps or panes, so the checks below ask only for more than zero.
  int headlamps = 0, taillamps = 0, glass = 0;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const glm::vec4 c = m.colors[i];
    // Alpha carries the material code, not opacity. Green tells white from red, as both have high
    // red, and the position limit keeps only the ends: on a 4 m car, beyond 1.6 m from the centre.
    if (c.a == kMaterialGlow && c.r > 0.9f && c.g > 0.9f && m.positions[i].z < -0.4f * p.lengthM) ++headlamps;
    if (c.a == kMaterialGlow && c.r > 0.9f && c.g < 0.2f && m.positions[i].z > 0.4f * p.lengthM) ++taillamps;
    // An exact match, so it holds only while the generator copies the window colour unaltered into
    // the vertices; alpha is left out of the comparison.
    if (glm::vec3(c) == p.windowColor) ++glass;
  }
  EXPECT_GT(headlamps, 0) << "white lamps must be at the nose (-Z)";
  EXPECT_GT(taillamps, 0) << "red lamps must be at the tail (+Z)";
  if (GetParam() != BodyStyle::Buggy) {
    EXPECT_GT(glass, 0) << "closed cabins have windows";
  }

  // The wheel layout is worked out apart from the body mesh, from the same parameters, so it needs
  // its own checks.
  const CarWheelLayout w = CarWheelLayoutFor(p);
  EXPECT_GT(w.radiusM, 0.1f);
  for (const glm::vec3& hub : w.hubs) {
    EXPECT_FLOAT_EQ(hub.y, w.radiusM);  // resting on the ground
    EXPECT_LT(std::abs(hub.z), p.lengthM * 0.5f);
  }
  // Hub order matters: 0 and 1 are a pair mirrored across the car, and 2 lies further back.
  EXPECT_LT(w.hubs[0].z, w.hubs[2].z);  // front axle toward -Z
  EXPECT_FLOAT_EQ(w.hubs[0].x, -w.hubs[1].x);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, CarStyleTest,
                         ::testing::Values(BodyStyle::Buggy, BodyStyle::Pickup, BodyStyle::RallyHatch,
                                           BodyStyle::MonsterTruck, BodyStyle::Jeep, BodyStyle::Sports),
                         [](const ::testing::TestParamInfo<BodyStyle>& info) {
                           // Builds the test's name from the style's: an underscore is dropped and
                           // raises the next letter, and the first letter starts raised.
                           std::string name(mud::vehicle::BodyStyleName(info.param));  // "monster_truck" reads MonsterTruck
                           std::string out;
                           bool upper = true;
                           for (char ch : name) {
                             if (ch == '_') {
                               upper = true;
                             } else {
                               // The cast matters because toupper is undefined for negative
                               // values, which a plain char can hold.
                               out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
                               upper = false;
                             }
                           }
                           return out;
                         });

// Distant stand-ins must keep the silhouette (bounds) while shedding most faces.
TEST(LowDetail, SameSizeFarFewerFaces) {
  // Both meshes of a pair are built from the same arguments except the low-detail flag, so any
  // difference comes from that flag alone.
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
  CarBodyParams p = DefaultCarBody(BodyStyle::RallyHatch);
  p.bodyColor = {0.1f, 0.2f, 0.9f};
  const MeshData m = BuildCarBody(p);
  int paint = 0;
  // Each comparison adds 0 or 1. A vertex counts only if it has both the exact paint colour and
  // the gloss code, so shading baked into the colour would lower the count.
  for (const glm::vec4& c : m.colors) paint += glm::vec3(c) == p.bodyColor && c.a == kMaterialGloss;
  // The share is of vertices, not of surface area, and the division rounds down: 1003 vertices
  // give 200, so at least 201 must be painted.
  EXPECT_GT(paint, static_cast<int>(m.colors.size() / 5));
}

}  // namespace
}  // namespace game::art
