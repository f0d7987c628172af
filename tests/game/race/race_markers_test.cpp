// The race's markers: every marker shape is drawn outline first and fill over it, each of the first rivals
// has a shape (and a symbol for its tag) of its own that no other mark on the map has, and the high-contrast set is black, white and yellow
// with heavier outlines, telling the rivals apart by shape alone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/race/race_markers.h"

namespace game {
namespace {

using Kind = mud::ui::VectorGraphic::ShapeKind;

struct ShapeCase {
  const char* name;
  MarkerShape shape;
  Kind kind;
  size_t points;  // of the fill
  size_t parts;   // shapes appended in all
};

class Markers : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Markers, DrawTheirOutlineUnderTheirFill) {
  const ShapeCase& c = GetParam();
  std::vector<mud::ui::VectorGraphic::Shape> out;
  const glm::vec4 fill{1, 0, 0, 1}, outline{0, 0, 0, 1};
  AddMarker(out, c.shape, {50, 40}, 6.0f, fill, outline, 2.0f);
  ASSERT_EQ(out.size(), c.parts);
  EXPECT_EQ(out.front().color, outline) << "the outline goes down first";
  if (c.shape != MarkerShape::Chequer) {
    EXPECT_EQ(out.back().color, fill);
    EXPECT_EQ(out.back().kind, c.kind);
    EXPECT_EQ(out.back().points.size(), c.points);
  }
  // Centred where it was asked for, and no larger than its size and outline allow.
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& s : out)
    for (const glm::vec2& p : s.points) lo = glm::min(lo, p), hi = glm::max(hi, p);
  EXPECT_NEAR((lo.x + hi.x) / 2, 50.0f, 1.5f) << c.name;
  EXPECT_LT(hi.x - lo.x, 2 * (6.0f * 1.3f + 2.0f) * 1.5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, Markers,
                         ::testing::Values(ShapeCase{"Circle", MarkerShape::Circle, Kind::Dot, 1, 2},
                                           ShapeCase{"Ring", MarkerShape::Ring, Kind::ClosedLine, 18, 2},
                                           ShapeCase{"Triangle", MarkerShape::Triangle, Kind::Polygon, 3, 2},
                                           ShapeCase{"Square", MarkerShape::Square, Kind::Polygon, 4, 2},
                                           ShapeCase{"Diamond", MarkerShape::Diamond, Kind::Polygon, 4, 2},
                                           ShapeCase{"Pentagon", MarkerShape::Pentagon, Kind::Polygon, 5, 2},
                                           ShapeCase{"Hexagon", MarkerShape::Hexagon, Kind::Polygon, 6, 2},
                                           ShapeCase{"Star", MarkerShape::Star, Kind::Polygon, 4, 10},
                                           ShapeCase{"Cross", MarkerShape::Cross, Kind::Polygon, 4, 5},
                                           ShapeCase{"Arrow", MarkerShape::Arrow, Kind::Polygon, 3, 4},
                                           ShapeCase{"Chequer", MarkerShape::Chequer, Kind::Polygon, 4, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A shape shared by two marks would tell them apart by colour alone, which is what the shapes are for: the
// gates, the ghost, the player and a full field of five rivals each have one no other mark has.
TEST(RivalMarks, EveryMarkOnTheMapHasAShapeNoOtherMarkHas) {
  std::map<MarkerShape, std::string> taken;
  const auto take = [&](MarkerShape shape, const std::string& what) {
    const auto [at, fresh] = taken.emplace(shape, what);
    EXPECT_TRUE(fresh) << what << " has the shape of " << at->second;
  };
  const std::pair<MapMark, const char*> marks[] = {{MapMark::GateAhead, "a gate ahead"}, {MapMark::NextGate, "the next gate"},
                                                   {MapMark::PassedGate, "a passed gate"}, {MapMark::Finish, "the finish"},
                                                   {MapMark::Ghost, "the ghost"},          {MapMark::Player, "the player"}};
  for (const auto& [mark, what] : marks) take(ShapeOf(mark), what);
  std::set<std::string_view> symbols;
  for (int k = 0; k < 5; ++k) {
    take(RivalShape(k), "rival " + std::to_string(k + 1));
    EXPECT_TRUE(symbols.insert(RivalSymbol(k)).second) << "rival " << k + 1 << "'s symbol";
  }
  EXPECT_EQ(RivalShape(5), RivalShape(0)) << "a sixth rival shares the first one's shape";
  EXPECT_EQ(RivalShape(-3), RivalShape(0));
}

// High contrast: heavier outlines and larger marks, the rivals all one colour (their shapes tell them apart),
// and nothing but black, white, grey and yellow.
TEST(RivalMarks, HighContrastIsBlackWhiteAndYellowWithHeavierOutlines) {
  const MarkerPalette& plain = StandardMarkers();
  const MarkerPalette& strong = HighContrastMarkers();
  EXPECT_GT(strong.outlinePx, plain.outlinePx);
  EXPECT_GT(strong.sizeScale, plain.sizeScale);
  EXPECT_GT(strong.tagOutlineWidth, plain.tagOutlineWidth);
  EXPECT_TRUE(plain.rivalsInTheirPaint);
  EXPECT_FALSE(strong.rivalsInTheirPaint);
  const auto inKind = [](glm::vec4 c) {
    const bool grey = std::abs(c.r - c.g) < 0.01f && std::abs(c.g - c.b) < 0.01f;
    const bool yellow = c.r > 0.95f && c.g > 0.85f && c.b < 0.05f;
    return grey || yellow;
  };
  for (glm::vec4 c : {strong.track, strong.trackEdge, strong.gateAhead, strong.gateNext, strong.gatePassed, strong.start,
                      strong.outline, strong.player, strong.ghost, strong.rival, strong.tagText, strong.tagOutline})
    EXPECT_TRUE(inKind(c)) << c.r << "," << c.g << "," << c.b;
  EXPECT_EQ(strong.outline.a, 1.0f) << "outlines are solid";
}

}  // namespace
}  // namespace game
