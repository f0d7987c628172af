/*
 * Checks the draw list on the CPU alone, by reading back the vertices, indices and commands it
 * builds. Each test clears a list to a screen size, which sets the base clip, then draws shapes
 * and inspects the result. The first tests look at clips, command merging, colours and UVs
 * directly. The later ones treat the triangles as a picture: Covered and CoverageAt tell what is
 * painted at a point, and DistanceToPath works out independently where a polyline's paint belongs.
 */
#include "engine/render/ui_draw_list.h"

#include "engine/core/log.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>

namespace mud {
namespace {

// Red sits in the lowest byte and alpha in the highest, so 0xFF0000FF gives (1, 0, 0, 1). A byte
// of 255 divides to exactly 1.0, which lets tests compare full alpha with ==.
glm::vec4 Unpack(uint32_t c) {
  return glm::vec4(c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24) / 255.0f;
}

bool SameRect(const UiRect& a, const UiRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(UiDrawList, ClipStackIntersectsRestoresAndTagsCommands) {
  UiDrawList list;
  list.Clear({800, 600});
  EXPECT_TRUE(SameRect(list.CurrentClip(), {0, 0, 800, 600}));
  list.Rect({10, 10, 50, 50}, {1, 0, 0, 1});
  list.PushClipRect({100, 100, 300, 300});
  // The outer clip spans 100..400 on both axes and this one 50..250 by 200..600, so the overlap is
  // x 100..250, y 200..400: {100, 200, 150, 200}.
  list.PushClipRect({50, 200, 200, 400});  // intersects with the outer one
  EXPECT_TRUE(SameRect(list.CurrentClip(), {100, 200, 150, 200}));
  list.Rect({120, 220, 10, 10}, {0, 1, 0, 1});
  // Intersected with the current clip this would be empty. Nothing is drawn under it, so it must
  // leave no command behind.
  list.PushClipRect({0, 0, 20, 20}, false);  // a replacing clip (tooltips, popups)
  EXPECT_TRUE(SameRect(list.CurrentClip(), {0, 0, 20, 20}));
  list.PopClipRect();
  list.PopClipRect();
  list.Rect({120, 120, 10, 10}, {0, 0, 1, 1});
  list.PopClipRect();
  list.Rect({0, 0, 5, 5}, {1, 1, 1, 1});
  // The first and last rects share the full-screen clip but stay separate commands, since others
  // were drawn between them and draw order counts.
  ASSERT_EQ(list.Commands().size(), 4u);  // a new command whenever the clip changes, none empty
  EXPECT_TRUE(SameRect(list.Commands()[0].clip, {0, 0, 800, 600}));
  EXPECT_TRUE(SameRect(list.Commands()[1].clip, {100, 200, 150, 200}));
  EXPECT_TRUE(SameRect(list.Commands()[2].clip, {100, 100, 300, 300}));
  EXPECT_TRUE(SameRect(list.Commands()[3].clip, {0, 0, 800, 600}));
  for (const UiDrawCmd& c : list.Commands()) EXPECT_EQ(c.indexCount, 6u);
}

TEST(UiDrawList, DisjointClipsGiveAnEmptyRectAndUnbalancedPopIsHarmless) {
  UiDrawList list;
  list.Clear({800, 600});
  list.PushClipRect({0, 0, 10, 10});
  list.PushClipRect({50, 50, 10, 10});
  // Subtracting the edges without a clamp would give 10 - 50 = -40 here.
  EXPECT_EQ(list.CurrentClip().w, 0.0f);
  list.PopClipRect();
  list.PopClipRect();
  // The third pop has no matching push. The quiet switch is global, so it is turned off again
  // straight after.
  Log::SetQuiet(true);
  list.PopClipRect();
  Log::SetQuiet(false);
  EXPECT_TRUE(SameRect(list.CurrentClip(), {0, 0, 800, 600}));
}

TEST(UiDrawList, ConsecutiveShapesShareOneCommand) {
  UiDrawList list;
  list.Clear({800, 600});
  list.Rect({0, 0, 10, 10}, {1, 0, 0, 1});
  list.RoundedRect({20, 0, 40, 20}, 6, {0, 1, 0, 1});
  list.GradientRect({0, 30, 40, 20}, {1, 1, 1, 1}, {0, 0, 0, 1}, 4);
  list.RectOutline({0, 60, 40, 20}, 4, 2, {1, 1, 1, 1});
  ASSERT_EQ(list.Commands().size(), 1u);
  EXPECT_EQ(list.Commands()[0].indexCount, list.Indices().size());
  // Covered and CoverageAt index the vertices unchecked, so they rely on this holding.
  for (uint32_t i : list.Indices()) ASSERT_LT(i, list.Vertices().size());
}

TEST(UiDrawList, RoundedRectStaysInsideItsRectWithASoftEdge) {
  UiDrawList list;
  list.Clear({800, 600});
  const UiRect r{100, 100, 200, 60};
  list.RoundedRect(r, 20, {0.2f, 0.4f, 0.6f, 1.0f});
  int opaque = 0, fringe = 0;
  for (const UiVertex& v : list.Vertices()) {
    EXPECT_GE(v.positionPx.x, r.x - 0.6f);
    EXPECT_LE(v.positionPx.x, r.Right() + 0.6f);
    EXPECT_GE(v.positionPx.y, r.y - 0.6f);
    EXPECT_LE(v.positionPx.y, r.Bottom() + 0.6f);
    const float a = Unpack(v.rgba).a;
    if (a == 1.0f) {
      ++opaque;
      // Corners are cut: no opaque vertex sits in the corner square outside the arc.
      const float dx = std::max({r.x + 20 - v.positionPx.x, v.positionPx.x - (r.Right() - 20), 0.0f});
      const float dy = std::max({r.y + 20 - v.positionPx.y, v.positionPx.y - (r.Bottom() - 20), 0.0f});
      // dx and dy are how far the vertex lies beyond the corner arc's centre, and 0 along the
      // straight sides. The sharp corner (100, 100) gives 400 + 400 = 800 and fails against 401,
      // while the arc's end (100, 120) gives 400 and passes.
      EXPECT_LE(dx * dx + dy * dy, 20.0f * 20.0f + 1.0f);
    } else {
      EXPECT_EQ(a, 0.0f);
      ++fringe;
    }
  }
  // Each opaque vertex is matched by a transparent one that forms the soft edge. More than 12
  // opaque ones means over three per corner on average, so the corners are really rounded.
  EXPECT_EQ(opaque, fringe);
  EXPECT_GT(opaque, 12);
}

TEST(UiDrawList, GradientRunsFromTopColourToBottomColour) {
  UiDrawList list;
  list.Clear({800, 600});
  const glm::vec4 top(1, 0, 0, 1), bottom(0, 0, 1, 0.5f);
  list.GradientRect({0, 100, 50, 100}, top, bottom);
  ASSERT_EQ(list.Vertices().size(), 4u);
  for (const UiVertex& v : list.Vertices()) {
    // 150 is the middle of the rect's 100..200 height. The tolerance leaves room for rounding to
    // bytes: an alpha of 0.5 comes back as 127/255 or 128/255.
    const glm::vec4 expected = v.positionPx.y < 150 ? top : bottom;
    EXPECT_NEAR(glm::length(Unpack(v.rgba) - expected), 0.0f, 0.01f);
  }
}

// Every call has its own reason to be skipped: zero width, zero alpha, negative width, a default
// texture handle, and no font.
TEST(UiDrawList, NothingToDrawAddsNothing) {
  UiDrawList list;  // no fonts
  list.Clear({800, 600});
  list.Rect({0, 0, 0, 10}, {1, 1, 1, 1});
  list.Rect({0, 0, 10, 10}, {1, 1, 1, 0});
  list.RoundedRect({0, 0, -5, 10}, 3, {1, 1, 1, 1});
  list.Image({0, 0, 10, 10}, TextureHandle{});
  list.Text({0, 0, 100, 20}, "no font", TextStyle{});
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.MeasureText(20, "no font"), glm::vec2(0.0f));
}

TEST(UiDrawList, ImagesKeepTheirTextureAndUvs) {
  UiDrawList list;
  list.Clear({800, 600});
  const TextureHandle a{1, 1}, b{2, 1};
  list.Image({0, 0, 10, 10}, a, glm::vec4(1), {0.25f, 0.5f, 0.75f, 1.0f});
  list.Image({10, 0, 10, 10}, a);
  list.Image({20, 0, 10, 10}, b);
  // The two neighbouring images with texture a merge into one command of two quads, 12 indices.
  // The change to b starts the second.
  ASSERT_EQ(list.Commands().size(), 2u);
  EXPECT_EQ(list.Commands()[0].texture, a);
  EXPECT_EQ(list.Commands()[0].indexCount, 12u);
  EXPECT_EQ(list.Commands()[1].texture, b);
  // The UV rectangle is given as two opposite corners, and vertices 0 and 2 must be the matching
  // opposite corners of the quad.
  EXPECT_EQ(list.Vertices()[0].uv, glm::vec2(0.25f, 0.5f));
  EXPECT_EQ(list.Vertices()[2].uv, glm::vec2(0.75f, 1.0f));
}

}  // namespace
}  // namespace mud

namespace mud {
namespace {

// Whether a point lies inside any triangle of the list: an outline must leave its middle open.
bool Covered(const UiDrawList& list, glm::vec2 p) {
  const auto& v = list.Vertices();
  const auto& idx = list.Indices();
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const glm::vec2 a = v[idx[i]].positionPx, b = v[idx[i + 1]].positionPx, c = v[idx[i + 2]].positionPx;
    // Each value tells by its sign on which side of one edge p lies. Mixed signs mean outside, so
    // either winding works and a point on an edge counts as inside. Colour is ignored: a
    // transparent fringe triangle covers too.
    const float d1 = (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y);
    const float d2 = (p.x - c.x) * (b.y - c.y) - (b.x - c.x) * (p.y - c.y);
    const float d3 = (p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

TEST(UiDrawListOutline, StaysARingWhateverTheRadiusAndThickness) {
  // Radii where the outer and inner corners would pick different segment counts once flooded the shape.
  for (float radius : {0.0f, 4.0f, 10.0f, 12.0f, 18.0f, 27.0f, 40.0f}) {
    for (float thickness : {1.0f, 3.0f, 6.0f}) {
      UiDrawList list;
      list.Clear({400, 400});
      list.RectOutline({100, 100, 200, 120}, radius, thickness, {1, 1, 1, 1});
      // The first probe is the rect's centre, the second the middle of the left border, x = 101.5
      // for thickness 3. Pairs such as radius 4 with thickness 6 leave no positive radius for the
      // inner corner.
      EXPECT_FALSE(Covered(list, {200, 160})) << "radius " << radius << " thickness " << thickness;
      EXPECT_TRUE(Covered(list, {100 + thickness * 0.5f, 160})) << "radius " << radius << " thickness " << thickness;
    }
  }
}

}  // namespace
}  // namespace mud

namespace mud {
namespace {

// The alpha the list paints at a point: the most opaque triangle covering it (edges fade linearly).
float CoverageAt(const UiDrawList& list, glm::vec2 p) {
  const auto& v = list.Vertices();
  const auto& idx = list.Indices();
  float best = 0.0f;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const UiVertex& a = v[idx[t]];
    const UiVertex& b = v[idx[t + 1]];
    const UiVertex& c = v[idx[t + 2]];
    const glm::vec2 ab = b.positionPx - a.positionPx, ac = c.positionPx - a.positionPx, ap = p - a.positionPx;
    const float d = ab.x * ac.y - ab.y * ac.x;
    // d is twice the signed area. Triangles without area paint nothing and would divide by zero
    // below; dividing by the sign as well makes both windings work.
    if (std::abs(d) < 1e-9f) continue;
    const float u = (ap.x * ac.y - ap.y * ac.x) / d, w = (ab.x * ap.y - ab.y * ap.x) / d;
    // The slack keeps a point on an edge shared by two triangles from being missed by both.
    if (u < -1e-4f || w < -1e-4f || u + w > 1.0f + 1e-4f) continue;
    const float alpha = Unpack(a.rgba).a * (1 - u - w) + Unpack(b.rgba).a * u + Unpack(c.rgba).a * w;
    // Taking the maximum means overlapping triangles do not add up: two at 0.5 give 0.5.
    best = std::max(best, alpha);
  }
  return best;
}

// Distance from p to the path; `pastAnEnd` when the nearest point is an open end (lines end square there).
float DistanceToPath(const std::vector<glm::vec2>& path, glm::vec2 p, bool closed, bool* pastAnEnd) {
  // Repeated points are dropped because a zero-length segment would divide 0 by 0 in the
  // projection below. The path must not be empty, as size() - 1 is unsigned.
  std::vector<glm::vec2> pts;
  for (glm::vec2 q : path)
    if (pts.empty() || glm::length(q - pts.back()) > 1e-3f) pts.push_back(q);
  float best = 1e9f;
  const size_t n = closed ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    const glm::vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    // raw is kept unclamped to tell when p lies beyond an end. For the segment (20, 20) to (150,
    // 20) and p = (10, 20), raw is -10/130, t becomes 0, d is 10, and on an open path p is past
    // the end.
    const float raw = glm::dot(p - a, b - a) / glm::dot(b - a, b - a);
    const float t = std::clamp(raw, 0.0f, 1.0f);
    const float d = glm::length(p - (a + (b - a) * t));
    if (d < best) {
      best = d;
      *pastAnEnd = !closed && ((i == 0 && raw < 0.0f) || (i == n - 1 && raw > 1.0f));
    }
  }
  return best;
}

// The text in what appears in failure messages and also becomes the test's name, so it must differ
// between cases.
struct LineCase {
  const char* what;
  std::vector<glm::vec2> points;
  bool closed;
};

// A curve sampled about once per pixel, like a track route on a small map.
std::vector<glm::vec2> FinelySampledArc(glm::vec2 center, float radius, float fromRad, float toRad) {
  std::vector<glm::vec2> pts;
  // The step count is the arc length in pixels, about 196 for radius 70 over 2.8 radians. An arc
  // shorter than one pixel would give zero steps and a division by zero.
  const int steps = static_cast<int>(radius * std::abs(toRad - fromRad));
  for (int i = 0; i <= steps; ++i) {
    const float a = fromRad + (toRad - fromRad) * i / steps;
    pts.push_back(center + radius * glm::vec2(std::cos(a), std::sin(a)));
  }
  return pts;
}

class UiDrawListPolyline : public ::testing::TestWithParam<LineCase> {};

TEST_P(UiDrawListPolyline, PaintsItsWidthAlongThePathAndNothingBeyond) {
  const LineCase& c = GetParam();
  constexpr float kWidth = 8.0f;
  UiDrawList list;
  list.Clear({400, 400});
  list.Polyline(c.points, kWidth, {1, 1, 1, 1}, c.closed);
  ASSERT_FALSE(list.Empty()) << c.what;
  int checked = 0;
  for (float y = 0.5f; y < 200.0f; y += 1.0f) {
    for (float x = 0.5f; x < 200.0f; x += 1.0f) {
      const glm::vec2 p(x, y);
      bool pastAnEnd = false;
      // At width 8, points nearer than 3 must be fully painted and points farther than 11.5 must
      // be blank. The band between is left unchecked for the soft edge and the mitres.
      const float d = DistanceToPath(c.points, p, c.closed, &pastAnEnd);
      // Joints are mitred, so the corner's outside may reach past the width; the sides never do.
      if (d < kWidth * 0.5f - 1.0f && !pastAnEnd) {
        ASSERT_GT(CoverageAt(list, p), 0.99f) << c.what << ": a gap at " << x << "," << y;
        ++checked;
      } else if (d > kWidth * 0.5f * 2.5f + 1.5f) {
        ASSERT_EQ(CoverageAt(list, p), 0.0f) << c.what << ": paint far off the line at " << x << "," << y;
      }
    }
  }
  // Guards against passing without having compared enough painted points.
  EXPECT_GT(checked, 100) << c.what;
}

// The hairpin turns so sharply that an uncut mitre would reach about 32 pixels from its corner,
// beyond the 11.5 allowed. The ring stops at 6.2 radians, so its closing segment must bridge about
// 5 pixels.
INSTANTIATE_TEST_SUITE_P(
    Shapes, UiDrawListPolyline,
    ::testing::Values(LineCase{"a right-angle bend", {{20, 20}, {150, 20}, {150, 170}}, false},
                      LineCase{"a hairpin", {{20, 40}, {180, 60}, {20, 80}}, false},
                      LineCase{"a closed square", {{30, 30}, {170, 30}, {170, 170}, {30, 170}}, true},
                      LineCase{"repeated points", {{20, 100}, {20, 100}, {100, 100}, {100, 100}, {180, 120}}, false},
                      LineCase{"a finely sampled arc", FinelySampledArc({100, 100}, 70, 0.2f, 3.0f), false},
                      LineCase{"a finely sampled ring", FinelySampledArc({100, 100}, 60, 0.0f, 6.2f), true}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return mud::test::CaseNameFrom(info.param.what); });

TEST(UiDrawListPolylineCost, AFinelySampledCurveTakesTrianglesForItsShapeNotForEachPoint) {
  // Six triangles a point, each set up on its own by a software rasteriser: a map's route line cost thousands.
  const std::vector<glm::vec2> arc = FinelySampledArc({100, 100}, 70, 0.2f, 3.0f);
  // Some 150 pixels of a huge circle, bending by only about 0.03 pixels, so nearly every point is
  // redundant.
  const std::vector<glm::vec2> straight = FinelySampledArc({100, 100}, 1e5f, 0.0f, 0.0015f);
  for (const auto* points : {&arc, &straight}) {
    UiDrawList list;
    list.Clear({400, 400});
    list.Polyline(*points, 6, {1, 1, 1, 1});
    EXPECT_LT(list.Indices().size() / 3, points->size()) << points->size() << " points";
  }
}

TEST(UiDrawListShapes, DiscAndPolygonFillTheirArea) {
  UiDrawList list;
  list.Clear({400, 400});
  list.Disc({100, 100}, 30, {1, 0, 0, 1});
  list.ConvexPolygon({{200, 50}, {260, 150}, {140, 150}}, {0, 1, 0, 1});
  EXPECT_GT(CoverageAt(list, {100, 100}), 0.99f);
  EXPECT_GT(CoverageAt(list, {100, 128}), 0.99f);
  EXPECT_EQ(CoverageAt(list, {100, 132}), 0.0f);
  // This point is about 31.1 from the centre, outside the radius of 30 but within the disc's
  // bounding square.
  EXPECT_EQ(CoverageAt(list, {122, 122}), 0.0f) << "a disc, not a square";
  EXPECT_GT(CoverageAt(list, {200, 120}), 0.99f);
  EXPECT_EQ(CoverageAt(list, {150, 60}), 0.0f);
  // The list already holds shapes, so the index count is compared instead of Empty(). The calls
  // below offer a single point, a zero width, a two-cornered polygon and a zero radius.
  const size_t before = list.Indices().size();
  list.Polyline({{5, 5}}, 4, {1, 1, 1, 1});
  list.Polyline({{5, 5}, {50, 5}}, 0, {1, 1, 1, 1});
  list.ConvexPolygon({{0, 0}, {10, 0}}, {1, 1, 1, 1});
  list.Disc({0, 0}, 0, {1, 1, 1, 1});
  EXPECT_EQ(list.Indices().size(), before) << "nothing to draw adds nothing";
}

}  // namespace
}  // namespace mud
