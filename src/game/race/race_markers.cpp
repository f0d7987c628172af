/*
 * Builds the race's markers as lists of vector shapes and holds the two colour sets meant for
 * them. ShapeOf and RivalShape choose a shape and MarkersFor a palette; AddMarker and AddArrow
 * then append the outline first and the fill after it, so the fill lies on top. Neither of these
 * reads a palette, so outlinePx and sizeScale count only if the caller works them into the sizes
 * it passes.
 */
#include "game/race/race_markers.h"

#include <array>
#include <cmath>

#include "game/settings/desktop_settings.h"
#include "game/settings/settings_keys.h"

namespace game {

namespace {

using Shape = mud::ui::VectorGraphic::Shape;
using Kind = mud::ui::VectorGraphic::ShapeKind;

constexpr float kTwoPi = 6.28318530718f;

// Shapes the map gives nothing else: the diamond is the next gate's, the ring the gates', the arrow the
// player's. The triangle, nearest the arrow, goes to a fifth rival only.
constexpr std::array<MarkerShape, 5> kRivalShapes{MarkerShape::Square, MarkerShape::Pentagon, MarkerShape::Hexagon,
                                                  MarkerShape::Star, MarkerShape::Triangle};
// Same order and length as kRivalShapes: RivalShape and RivalSymbol take the same index, so a
// change to one table needs the same in the other.
constexpr std::array<std::string_view, 5> kRivalSymbols{"\xE2\x96\xA0", "\xE2\xAC\x9F", "\xE2\xAC\xA2", "\xE2\x98\x85",
                                                        "\xE2\x96\xB2"};

// A regular polygon's corners, the first straight up (y down on the map).
std::vector<glm::vec2> Regular(glm::vec2 at, float radius, int corners, float turn = 0.0f) {
  std::vector<glm::vec2> p;
  for (int i = 0; i < corners; ++i) {
    // Angles run clockwise from straight up, as y points down. Four corners with no turn land at
    // 0, 90, 180 and 270 degrees: top, right, bottom, left.
    const float a = turn + kTwoPi * static_cast<float>(i) / static_cast<float>(corners);
    p.push_back(at + radius * glm::vec2(std::sin(a), -std::cos(a)));
  }
  return p;
}

int Corners(MarkerShape s) {
  switch (s) {
    case MarkerShape::Triangle: return 3;
    case MarkerShape::Square:
    case MarkerShape::Diamond: return 4;
    case MarkerShape::Pentagon: return 5;
    case MarkerShape::Hexagon: return 6;
    // Zero marks a shape that is no plain polygon. AddMarker gives each of those its own case, so
    // its default branch never divides by this zero.
    default: return 0;
  }
}

// A square stands on a side, a diamond on a corner; the triangle's area is less, so it is drawn a little larger.
float TurnOf(MarkerShape s) { return s == MarkerShape::Square ? kTwoPi / 8.0f : 0.0f; }
// Evens out the areas: at radius 10 the scaled triangle covers about 220 rather than 130, near the
// square's 242, the pentagon's 238 and the hexagon's 260.
float SizeOf(MarkerShape s) { return s == MarkerShape::Triangle ? 1.3f : s == MarkerShape::Square ? 1.1f : 1.0f; }

// MarkerPalette's fields have no initial values, so each is set here, even those the set has no
// use for. A field added to the struct needs a value in both palettes.
MarkerPalette MakeStandard() {
  MarkerPalette p;
  p.track = {0.92f, 0.90f, 0.84f, 0.9f};
  p.trackEdge = {0.05f, 0.06f, 0.08f, 0.75f};
  p.gateAhead = {1.0f, 0.8f, 0.1f, 0.95f};
  p.gateNext = {1.0f, 0.8f, 0.1f, 1.0f};
  p.gatePassed = {0.45f, 0.8f, 0.5f, 0.9f};
  p.start = {0.3f, 0.9f, 0.5f, 1.0f};
  p.outline = {0.05f, 0.06f, 0.08f, 0.85f};
  p.player = {1.0f, 0.86f, 0.2f, 1.0f};
  p.ghost = {0.55f, 0.85f, 1.0f, 0.9f};
  p.rivalsInTheirPaint = true;
  p.rival = {1.0f, 1.0f, 1.0f, 1.0f};
  p.outlinePx = 2.0f;
  p.sizeScale = 1.0f;
  p.tagText = {1.0f, 1.0f, 1.0f, 1.0f};
  p.tagOutline = {0.0f, 0.0f, 0.0f, 0.8f};
  p.tagOutlineWidth = 3.0f;
  p.arrowBody = {1.0f, 0.72f, 0.12f};
  p.arrowRim = {1.0f, 0.95f, 0.55f};
  return p;
}

// Gates ahead, the ghost and the rivals are all the same white here, so only shape tells them
// apart.
MarkerPalette MakeHighContrast() {
  MarkerPalette p;
  p.track = {1.0f, 1.0f, 1.0f, 1.0f};
  p.trackEdge = {0.0f, 0.0f, 0.0f, 1.0f};
  p.gateAhead = {1.0f, 1.0f, 1.0f, 1.0f};
  p.gateNext = {1.0f, 0.9f, 0.0f, 1.0f};
  p.gatePassed = {0.45f, 0.45f, 0.45f, 1.0f};
  p.start = {1.0f, 0.9f, 0.0f, 1.0f};
  p.outline = {0.0f, 0.0f, 0.0f, 1.0f};
  p.player = {1.0f, 0.9f, 0.0f, 1.0f};
  p.ghost = {1.0f, 1.0f, 1.0f, 1.0f};
  p.rivalsInTheirPaint = false;
  p.rival = {1.0f, 1.0f, 1.0f, 1.0f};
  p.outlinePx = 3.5f;
  p.sizeScale = 1.3f;
  p.tagText = {1.0f, 0.9f, 0.0f, 1.0f};
  p.tagOutline = {0.0f, 0.0f, 0.0f, 1.0f};
  p.tagOutlineWidth = 5.0f;
  p.arrowBody = {1.0f, 0.92f, 0.0f};
  p.arrowRim = {0.02f, 0.02f, 0.02f};
  return p;
}

}  // namespace

MarkerShape ShapeOf(MapMark mark) {
  switch (mark) {
    case MapMark::GateAhead: return MarkerShape::Ring;
    case MapMark::NextGate: return MarkerShape::Diamond;
    case MapMark::PassedGate: return MarkerShape::Circle;
    case MapMark::Finish: return MarkerShape::Chequer;
    case MapMark::Ghost: return MarkerShape::Cross;
    case MapMark::Player: return MarkerShape::Arrow;
  }
  return MarkerShape::Circle;
}

MarkerShape RivalShape(int rivalIndex) {
  // A negative index counts as 0 and the rest wrap: 6 gives 1, the pentagon. The clamp comes
  // before the cast, since -1 as a size_t would be a huge number.
  const size_t i = static_cast<size_t>(rivalIndex < 0 ? 0 : rivalIndex) % kRivalShapes.size();
  return kRivalShapes[i];
}

std::string_view RivalSymbol(int rivalIndex) {
  const size_t i = static_cast<size_t>(rivalIndex < 0 ? 0 : rivalIndex) % kRivalSymbols.size();
  return kRivalSymbols[i];
}

const MarkerPalette& StandardMarkers() {
  // Built on the first call and kept until the program ends, so the reference may be held.
  static const MarkerPalette p = MakeStandard();
  return p;
}

const MarkerPalette& HighContrastMarkers() {
  static const MarkerPalette p = MakeHighContrast();
  return p;
}

bool HighContrastChosen(const mud::Engine& engine) {
  const SettingInfo* setting = FindSetting(keys::kMarkers);
  // A missing setting, or any value but 1, means the standard set.
  return setting && ReadSetting(engine, *setting) == 1;
}

const MarkerPalette& MarkersFor(const mud::Engine& engine) {
  return HighContrastChosen(engine) ? HighContrastMarkers() : StandardMarkers();
}

void AddMarker(std::vector<Shape>& out, MarkerShape shape, glm::vec2 at, float radius, glm::vec4 fill, glm::vec4 outline,
               float outlineWidth) {
  switch (shape) {
    case MarkerShape::Circle:
      out.push_back({Kind::Dot, {at}, radius + outlineWidth, outline});
      out.push_back({Kind::Dot, {at}, radius, fill});
      return;
    case MarkerShape::Ring: {
      const std::vector<glm::vec2> round = Regular(at, radius, 18);
      // The line is centred on the circle, so adding twice the outline width leaves one width on
      // each side: radius 10 and outline 2 give 8.5 under 4.5.
      out.push_back({Kind::ClosedLine, round, radius * 0.45f + 2.0f * outlineWidth, outline});
      out.push_back({Kind::ClosedLine, round, radius * 0.45f, fill});
      return;
    }
    case MarkerShape::Chequer: {
      // Four squares, two dark and two light, in an outline.
      const float h = radius;
      // The 1.4142 turns half a side into a corner's distance: radius 10 and outline 2 put the
      // corners 16.97 out, a square 24 wide.
      out.push_back({Kind::Polygon, Regular(at, (h + outlineWidth) * 1.4142f, 4, kTwoPi / 8.0f), 0.0f, outline});
      const glm::vec4 dark{0.05f, 0.05f, 0.05f, 1.0f}, light{1.0f, 1.0f, 1.0f, 1.0f};
      const glm::vec2 quarters[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
      for (int q = 0; q < 4; ++q)
        out.push_back({Kind::Polygon, Regular(at + quarters[q] * h, h * 0.5f * 1.4142f, 4, kTwoPi / 8.0f), 0.0f,
                       q % 2 ? light : dark});
      return;
    }
    case MarkerShape::Star: {
      // Five kites round the centre, each convex; the outline is the star grown by its width.
      const auto kites = [&](float outer, float inner, glm::vec4 colour) {
        // The notches are turned by half a step, 36 degrees, so notch i lies between tips i and i
        // + 1; tip 0 stands between notches 4 and 0.
        const std::vector<glm::vec2> tips = Regular(at, outer, 5), notches = Regular(at, inner, 5, kTwoPi / 10.0f);
        for (int i = 0; i < 5; ++i)
          out.push_back({Kind::Polygon, {at, notches[static_cast<size_t>((i + 4) % 5)], tips[static_cast<size_t>(i)],
                                         notches[static_cast<size_t>(i)]},
                         0.0f, colour});
      };
      const float r = radius * 1.25f;
      kites(r + 2.0f * outlineWidth, 0.42f * r + outlineWidth, outline);
      kites(r, 0.42f * r, fill);
      return;
    }
    case MarkerShape::Cross: {
      // A plus: two bars under, then the across bar and the two ends of the upright so no part is drawn twice.
      const float arm = radius * 1.05f, half = radius * 0.38f;
      const auto box = [&](glm::vec2 lo, glm::vec2 hi) {
        return std::vector<glm::vec2>{{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
      };
      const float a = arm + outlineWidth, h = half + outlineWidth;
      out.push_back({Kind::Polygon, box(at - glm::vec2(a, h), at + glm::vec2(a, h)), 0.0f, outline});
      out.push_back({Kind::Polygon, box(at - glm::vec2(h, a), at + glm::vec2(h, a)), 0.0f, outline});
      // A fill that is not fully opaque, like the standard ghost's, would look denser where bars
      // overlapped. At radius 10 each end runs from 3.8 to 10.5.
      out.push_back({Kind::Polygon, box(at - glm::vec2(half, arm), at + glm::vec2(half, -half)), 0.0f, fill});
      out.push_back({Kind::Polygon, box(at - glm::vec2(half, -half), at + glm::vec2(half, arm)), 0.0f, fill});
      out.push_back({Kind::Polygon, box(at - glm::vec2(arm, half), at + glm::vec2(arm, half)), 0.0f, fill});
      return;
    }
    case MarkerShape::Arrow:
      AddArrow(out, at, {0.0f, -1.0f}, radius, fill, outline, outlineWidth);
      return;
    default: {
      const int corners = Corners(shape);
      const float r = radius * SizeOf(shape);
      // The outline is the same shape grown by its width (a corner of a few sides reaches a little further).
      const float grow = outlineWidth / std::cos(kTwoPi / (2.0f * static_cast<float>(corners)));
      // With outline 2 a triangle's corners grow by 4, a square's by 2.83 and a hexagon's by 2.31,
      // which moves each side out by exactly 2.
      out.push_back({Kind::Polygon, Regular(at, r + grow, corners, TurnOf(shape)), 0.0f, outline});
      out.push_back({Kind::Polygon, Regular(at, r, corners, TurnOf(shape)), 0.0f, fill});
      return;
    }
  }
}

void AddArrow(std::vector<Shape>& out, glm::vec2 at, glm::vec2 forward, float size, glm::vec4 fill, glm::vec4 outline,
              float outlineWidth) {
  const glm::vec2 side(-forward.y, forward.x);
  // At size 10 the tip is 12.5 ahead, the back corners 7.5 behind and 8.5 out, and the notch 3.5
  // behind.
  auto arrow = [&](float s) {
    return std::vector<glm::vec2>{at + forward * (1.25f * s), at - forward * (0.75f * s) + side * (0.85f * s),
                                  at - forward * (0.35f * s), at - forward * (0.75f * s) - side * (0.85f * s)};
  };
  const auto outer = arrow(size + outlineWidth * 1.5f), inner = arrow(size);
  // Two convex halves each side of the centre line keep the notched arrow a pair of convex shapes.
  out.push_back({Kind::Polygon, {outer[0], outer[1], outer[2]}, 0.0f, outline});
  // Points 0 and 2, the tip and the notch, lie on the centre line and belong to both halves.
  out.push_back({Kind::Polygon, {outer[0], outer[2], outer[3]}, 0.0f, outline});
  out.push_back({Kind::Polygon, {inner[0], inner[1], inner[2]}, 0.0f, fill});
  out.push_back({Kind::Polygon, {inner[0], inner[2], inner[3]}, 0.0f, fill});
}

}  // namespace game
