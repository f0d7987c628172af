// Car bodies: lofted cross-sections plus the details of each style; wheels with tread, sidewalls and rims.
#include "game/art/car_meshes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace game::art {

using namespace mud;  // the mesh building blocks

namespace {
constexpr float kPi = glm::pi<float>();
}  // namespace

// Builds the wheel around the origin with its axle along x; angle 0 of each ring points up. The
// last argument of the facet calls is a point on the inner side, which decides the way a face
// looks. The low-detail branch ignores segments and returns early.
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
    // Index i + 1 reaches n on the last step; a full turn lands on the first point again, so no
    // modulo is needed.
    for (int i = 0; i < n; ++i) {
      m.AddFacetQuad(at(-hw, r, i), at(hw, r, i), at(hw, r, i + 1), at(-hw, r, i + 1), Matte(p.tyreColor), glm::vec3(0));
      for (float s : {-1.0f, 1.0f}) {
        // Subtracted from a face's own centre, this gives a reference point straight behind it, so
        // both discs look out along the axle.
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
  // Capping the chamfer at half of hw leaves the flat tread at least half the tyre's width. With r
  // = 0.4 and hw = 0.12 it is min(0.048, 0.06) = 0.048.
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
      // Spokes follow the same parity as the tread bands, so a dark sector lines up with a light
      // band.
      const glm::vec4 sector = (i % 2) ? rimDark : rim;
      const glm::vec3 behind(s * p.widthM * 4.0f, 0, 0);
      auto facing = [&](glm::vec3 a, glm::vec3 b, glm::vec3 cc, glm::vec3 d, glm::vec4 col) {
        m.AddFacetQuad(a, b, cc, d, col, (a + b + cc + d) * 0.25f - behind);
      };
      // This wall slopes inwards and looks towards the axle. With the wheel centre as the
      // reference, as the tyre faces use, it would be turned the wrong way round.
      facing(ring(s * hw, rimR, i), ring(dish, rimR * 0.92f, i), ring(dish, rimR * 0.92f, j), ring(s * hw, rimR, j), rim);
      facing(ring(dish, rimR * 0.92f, i), ring(dish, hubR, i), ring(dish, hubR, j), ring(dish, rimR * 0.92f, j), sector);
      // The hub tip stands out from the dish but stays behind the sidewall: for a width of 0.2 the
      // sidewall is at 0.1, the tip at 0.09 and the dish at 0.076.
      const glm::vec3 hub(s * (hw - p.widthM * 0.05f), 0, 0);
      const glm::vec3 h0 = ring(dish, hubR, i), h1 = ring(dish, hubR, j);
      m.AddFacet(h0, hub, h1, rim, (h0 + hub + h1) / 3.0f - behind);
    }
  }
  return m;
}

CarBodyParams DefaultCarBody(BodyStyle style) {
  CarBodyParams p;
  p.style = style;
  switch (style) {
    case BodyStyle::Buggy:
      p.lengthM = 3.4f, p.widthM = 1.7f, p.heightM = 1.55f;
      p.cabinLengthFraction = 0.42f, p.cabinOffsetFraction = -0.02f;
      p.bodyColor = {0.98f, 0.55f, 0.10f}, p.accentColor = {0.15f, 0.15f, 0.17f};
      break;
    case BodyStyle::Pickup:
      p.lengthM = 4.9f, p.widthM = 1.9f, p.heightM = 1.75f;
      p.cabinLengthFraction = 0.26f, p.cabinOffsetFraction = 0.08f;
      p.bodyColor = {0.15f, 0.45f, 0.80f}, p.accentColor = {0.92f, 0.92f, 0.95f};
      break;
    case BodyStyle::RallyHatch:
      p.lengthM = 3.9f, p.widthM = 1.78f, p.heightM = 1.45f;
      p.cabinLengthFraction = 0.56f, p.cabinOffsetFraction = -0.12f;
      p.bodyColor = {0.88f, 0.16f, 0.14f}, p.accentColor = {0.98f, 0.86f, 0.20f};
      break;
    case BodyStyle::MonsterTruck:
      p.lengthM = 4.6f, p.widthM = 2.3f, p.heightM = 2.9f;
      p.cabinLengthFraction = 0.28f, p.cabinOffsetFraction = 0.06f;
      p.bodyColor = {0.45f, 0.80f, 0.15f}, p.accentColor = {0.10f, 0.10f, 0.12f};
      break;
    case BodyStyle::Jeep:
      p.lengthM = 4.0f, p.widthM = 1.85f, p.heightM = 1.85f;
      p.cabinLengthFraction = 0.40f, p.cabinOffsetFraction = -0.12f;
      p.bodyColor = {0.40f, 0.45f, 0.25f}, p.accentColor = {0.20f, 0.20f, 0.20f};
      break;
    case BodyStyle::Sports:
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

StyleShape ShapeFor(BodyStyle style) {
  switch (style) {
    case BodyStyle::Buggy:
      return {0.27f, 0.64f, 0.19f, 0.14f, 0.22f, 0.40f, 0.42f, 0.34f, 0.46f, 0.05f, 0.05f, 0.70f, 0.62f, false, false};
    case BodyStyle::Pickup:
      return {0.22f, 0.66f, 0.14f, 0.05f, 0.22f, 0.56f, 0.58f, 0.50f, 0.57f, 0.07f, 0.02f, 0.86f, 0.90f, true, true};
    case BodyStyle::RallyHatch:
      return {0.23f, 0.63f, 0.13f, 0.05f, 0.18f, 0.58f, 0.62f, 0.46f, 0.66f, 0.13f, 0.16f, 0.78f, 0.86f, true, false};
    case BodyStyle::MonsterTruck:
      return {0.30f, 0.64f, 0.26f, 0.20f, 0.52f, 0.74f, 0.76f, 0.70f, 0.75f, 0.06f, 0.02f, 0.84f, 0.90f, true, true};
    case BodyStyle::Jeep:
      return {0.22f, 0.60f, 0.15f, 0.07f, 0.24f, 0.58f, 0.59f, 0.56f, 0.60f, 0.03f, 0.01f, 0.92f, 0.92f, true, false};
    case BodyStyle::Sports:
      return {0.25f, 0.62f, 0.13f, 0.04f, 0.14f, 0.55f, 0.56f, 0.36f, 0.58f, 0.17f, 0.19f, 0.66f, 0.80f, true, false};
  }
  return ShapeFor(BodyStyle::RallyHatch);
}

// One slice across the body; AddLoft joins it to the next one. The flags on a slice describe the
// span behind it, and the lambdas in BuildCarBody fill the fields by position.
struct Section {
  float f;       // forward position, of length (+0.5 is the nose)
  float bottom;  // metres
  // Height where the full width hw ends and the side starts leaning in towards hwTop at the top.
  float belt;
  float top;
  float hw;      // half widths, metres
  float hwTop;
  bool cabin;
  bool pillar;   // the span from here to the next section is a pillar, not a side window
  bool bedFloor; // the top from here to the next section is the load bed
};

// Skins the body by joining neighbouring eight-point rings and closing both ends. It needs a
// non-empty list ordered from nose to tail, because the first section becomes the front cap and
// the last the rear cap.
void AddLoft(MeshData& m, const std::vector<Section>& s, float L, const CarBodyParams& p) {
  const glm::vec4 body = Gloss(p.bodyColor), trim = Matte(p.trimColor), glass = Gloss(p.windowColor);
  const glm::vec4 bedFloor = Matte(Shade(p.trimColor, 1.6f));
  auto ring = [&](const Section& sec) {
    // The lower edge is cut by 22 % of the side's height, at most 0.1 m: a side 0.3 m high gives
    // 0.066, one 0.6 m high gives 0.1.
    const float c = std::min(0.22f * (sec.belt - sec.bottom), 0.1f);
    // Forward is negative z, so f = +0.5 lands at -L/2.
    const float z = -sec.f * L;
    // Points run from the lower left along the underside, up the right side, over the top and down
    // the left. The colour tests below depend on this order: edge k joins point k to k + 1, so 0
    // is the underside, 1 and 7 the lower chamfers, 3 and 5 the window bands and 4 the top.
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
      // Both ends must be cabin sections, so the side pieces next to the windscreen and rear
      // window keep the body colour and read as pillars.
      if ((k == 3 || k == 5) && a.cabin && b.cabin && !a.pillar) color = glass;
      m.AddFacetQuad(ra[k], ra[(k + 1) % 8], rb[(k + 1) % 8], rb[k], color, inside);
    }
  }
  const auto front = ring(s.front()), back = ring(s.back());
  const float midY = (s.front().bottom + s.front().top) * 0.5f;
  // The reference point sits half a metre inside the body; BuildCarBody's minimum length of 1 m
  // keeps it from passing the other end.
  AddPolygon(m, {front.begin(), front.end()}, body, glm::vec3(0, midY, -s.front().f * L + 0.5f));
  const float midYb = (s.back().bottom + s.back().top) * 0.5f;
  AddPolygon(m, {back.begin(), back.end()}, body, glm::vec3(0, midYb, -s.back().f * L - 0.5f));
}

// Dark wheel-arch panel on both body sides around a hub, so wheels read as sitting in arches.
void AddArch(MeshData& m, glm::vec3 hub, float radius, float sideX, float bottomY, glm::vec4 color) {
  // Leaving here also keeps the ratio given to asin below 0.9, inside its domain.
  if (bottomY >= hub.y + radius * 0.9f) return;  // body sits above the wheels (monster truck)
  const int n = 8;
  // With the underside above the hub only the part of the half disc above the underside shows.
  const float a0 = bottomY > hub.y ? std::asin((bottomY - hub.y) / radius) : 0.0f;
  for (float s : {-1.0f, 1.0f}) {
    const float x = s * sideX;
    const glm::vec3 inside(0.0f, hub.y, hub.z);
    std::vector<glm::vec3> pts;
    // With the underside below the hub, this corner and its partner after the loop carry the half
    // disc straight down to the underside. The outline runs from the rear, over the top, to the
    // front.
    if (bottomY < hub.y) pts.push_back({x, bottomY, hub.z + radius});
    for (int i = 0; i <= n; ++i) {
      // Trims the same angle off both ends. At the default monster truck size the hub is at 0.87
      // m, the underside at 1.508 and the radius 0.957, so a0 is about 42 degrees and the arc runs
      // from 42 to 138.
      const float a = a0 + (kPi - 2.0f * a0) * i / n;
      pts.push_back({x, hub.y + std::sin(a) * radius, hub.z + std::cos(a) * radius});
    }
    if (bottomY < hub.y) pts.push_back({x, bottomY, hub.z - radius});
    AddPolygon(m, pts, color, inside);
  }
}

}  // namespace

// Hubs come in the order front left, front right, rear left, rear right, and callers index them by
// it. Each sits one radius above y = 0, so the tyres stand on the ground plane.
CarWheelLayout CarWheelLayoutFor(const CarBodyParams& p) {
  const StyleShape sh = ShapeFor(p.style);
  CarWheelLayout w;
  w.radiusM = sh.wheelRadius * p.heightM;
  w.widthM = sh.wheelWidth * p.widthM;
  // Places the tyre's outer face wheelOut beyond the body side. For the default pickup that is
  // 0.95 + 0.05 = 1.0 m, less half the 0.266 m tyre width, giving 0.867.
  const float x = p.widthM * 0.5f + sh.wheelOut - w.widthM * 0.5f;
  const float zf = -sh.wheelbase * 0.5f * p.lengthM, zr = sh.wheelbase * 0.5f * p.lengthM;
  w.hubs[0] = {-x, w.radiusM, zf};
  w.hubs[1] = {x, w.radiusM, zf};
  w.hubs[2] = {-x, w.radiusM, zr};
  w.hubs[3] = {x, w.radiusM, zr};
  return w;
}

namespace {

// What every part of a body is placed by: the clamped proportions, the style's shape, the cabin's spans
// along the car and the heights and faces the details sit on. Worked out once per body.
struct BodyFrame {
  CarBodyParams p;
  StyleShape sh;
  CarWheelLayout wheels;
  float L, W, H;  // length, half width, height
  float cabinMid, wsBase, rearBase, roofFront, roofRear;  // along the car, of length (+0.5 is the nose)
  float bottom, belt, zNose, zTail, lampY, bumperH;
  glm::vec4 body, accent, trim, headlamp, taillamp, amber;
};

BodyFrame FrameFor(const CarBodyParams& in) {
  BodyFrame f;
  CarBodyParams& p = f.p;
  p = in;
  p.lengthM = std::max(p.lengthM, 1.0f);
  p.widthM = std::max(p.widthM, 0.6f);
  p.heightM = std::max(p.heightM, 0.6f);
  p.cabinLengthFraction = std::clamp(p.cabinLengthFraction, 0.18f, 0.6f);
  p.cabinOffsetFraction = std::clamp(p.cabinOffsetFraction, -0.2f, 0.2f);
  f.sh = ShapeFor(p.style);
  const StyleShape& sh = f.sh;
  f.L = p.lengthM, f.W = p.widthM * 0.5f, f.H = p.heightM;
  f.body = Gloss(p.bodyColor), f.accent = Gloss(p.accentColor), f.trim = Matte(p.trimColor);
  f.headlamp = Glow({1.0f, 0.95f, 0.78f}), f.taillamp = Glow({1.0f, 0.12f, 0.08f});
  f.amber = Glow({1.0f, 0.6f, 0.1f});
  f.wheels = CarWheelLayoutFor(p);

  // Glasshouse span: cabinLengthFraction covers windscreen base to rear glass base.
  f.cabinMid = p.cabinOffsetFraction;
  f.wsBase = std::min(f.cabinMid + p.cabinLengthFraction * 0.5f, 0.36f);
  f.rearBase = std::max(f.cabinMid - p.cabinLengthFraction * 0.5f, -0.46f);
  // Short cabins keep some roof: the screens' runs shrink together to leave at least 6 %.
  float rakeFront = sh.rakeFront, rakeRear = sh.rakeRear;
  const float room = f.wsBase - f.rearBase - 0.06f;
  if (rakeFront + rakeRear > room) {
    const float k = std::max(room, 0.0f) / (rakeFront + rakeRear);
    rakeFront *= k;
    rakeRear *= k;
  }
  f.roofFront = f.wsBase - rakeFront;
  f.roofRear = f.rearBase + rakeRear;
  f.bottom = sh.bottom * f.H, f.belt = sh.belt * f.H;
  f.zNose = -0.5f * f.L, f.zTail = 0.5f * f.L;
  f.lampY = f.bottom + (sh.noseTop * f.H - f.bottom) * 0.62f;
  f.bumperH = std::max(0.09f * f.H, 0.1f);
  return f;
}

// The lofted shell: nose, bonnet, the glasshouse (or an open tub), the tail or load bed.
void AddShell(MeshData& m, const BodyFrame& f) {
  const StyleShape& sh = f.sh;
  const float W = f.W, H = f.H, bottom = f.bottom, belt = f.belt;
  std::vector<Section> sections;
  auto plain = [&](float at, float top, float hwFrac, float bottomY, bool bedFloor = false) {
    sections.push_back({at, bottomY, std::min(belt, top - 0.02f * H), top, hwFrac * W, std::max(hwFrac - 0.1f, 0.3f) * W,
                        false, false, bedFloor});
  };
  auto cabin = [&](float at, bool pillar) {
    sections.push_back({at, bottom, belt, H, W, sh.roofHalfWidth * W, true, pillar, false});
  };

  plain(0.5f, sh.noseTop * H, sh.noseHalfWidth, bottom + 0.06f * H);
  plain(0.46f, (sh.noseTop + 0.03f) * H, (sh.noseHalfWidth + 1.0f) * 0.5f, bottom);
  plain(0.40f, (sh.noseTop * 0.55f + sh.hoodTop * 0.45f) * H, 1.0f, bottom);
  if (sh.closedCabin) {
    plain(f.wsBase, sh.hoodTop * H, 1.0f, bottom);
    cabin(f.roofFront, false);
    const float bPillar = (f.roofFront + f.roofRear) * 0.5f + 0.02f;
    if (f.roofFront - f.roofRear > 0.12f) {
      cabin(bPillar, true);
      cabin(bPillar - 0.035f, false);
    }
    cabin(f.roofRear, false);
    if (sh.bed) {
      plain(f.rearBase, belt + 0.02f * H, 1.0f, bottom, true);
      plain(-0.47f, sh.tailTop * H, 1.0f, bottom);
    } else {
      plain(f.rearBase, (sh.tailTop + 0.02f) * H, 1.0f, bottom);
      if (f.rearBase > -0.42f) plain(-0.44f, sh.tailTop * H, 1.0f, bottom);
    }
    plain(-0.5f, (sh.tailTop - 0.04f) * H, 0.92f, bottom + 0.05f * H);
  } else {
    plain(0.10f, sh.hoodTop * H, 1.0f, bottom);
    plain(-0.30f, belt + 0.02f * H, 1.0f, bottom);
    plain(-0.5f, sh.tailTop * H, 0.8f, bottom + 0.05f * H);
  }
  std::sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) { return a.f > b.f; });
  AddLoft(m, sections, f.L, f.p);
}

// What every style has: bumpers, grille and lamps proud of the nose and tail faces, the wheel arches, and
// the mirrors of a closed cabin.
void AddCommonParts(MeshData& m, const BodyFrame& f) {
  const StyleShape& sh = f.sh;
  const float W = f.W, H = f.H, bottom = f.bottom, belt = f.belt, zNose = f.zNose, zTail = f.zTail, lampY = f.lampY;
  const float bumperH = f.bumperH;
  AddBox(m, {0, bottom + bumperH * 0.4f, zNose - 0.04f}, {2.0f * W * 0.96f, bumperH, 0.16f}, f.trim);
  AddBox(m, {0, bottom + bumperH * 0.4f, zTail + 0.04f}, {2.0f * W * 0.94f, bumperH, 0.16f}, f.trim);
  const float noseHw = sh.noseHalfWidth * W;
  AddBox(m, {0, lampY - 0.02f * H, zNose - 0.01f}, {noseHw * 0.8f, 0.09f * H, 0.04f}, Matte(Shade(f.p.trimColor, 0.6f)));
  for (float s : {-1.0f, 1.0f}) {
    AddBox(m, {s * noseHw * 0.68f, lampY, zNose - 0.015f}, {noseHw * 0.38f, 0.07f * H, 0.05f}, f.headlamp);
    AddBox(m, {s * W * 0.72f, sh.tailTop * H * 0.82f, zTail + 0.015f}, {W * 0.34f, 0.06f * H, 0.05f}, f.taillamp);
    AddBox(m, {s * noseHw * 0.95f, lampY - 0.09f * H, zNose - 0.02f}, {0.08f, 0.03f * H, 0.04f}, f.amber);
  }
  // Arches behind each wheel and a sill between them.
  const CarWheelLayout& wheels = f.wheels;
  const float archR = std::max(std::min(wheels.radiusM * 1.1f, belt - wheels.radiusM - 0.02f), wheels.radiusM * 0.8f);
  for (int i = 0; i < 4; i += 2) AddArch(m, wheels.hubs[i], archR, W + 0.006f, bottom, f.trim);

  if (sh.closedCabin) {
    for (float s : {-1.0f, 1.0f}) {
      AddBox(m, {s * (W + 0.07f), belt + 0.06f * H, -f.wsBase * f.L + 0.12f}, {0.14f, 0.08f, 0.1f}, f.body);
    }
  }
}

// Twin stripes over the car, a roof spoiler, spot lamps and mud flaps: the rally look.
void AddRallyParts(MeshData& m, const BodyFrame& f) {
  const StyleShape& sh = f.sh;
  const float L = f.L, W = f.W, H = f.H, yRoof = f.H;
  for (float s : {-1.0f, 1.0f}) {
    AddBox(m, {s * 0.16f * W, yRoof + 0.004f, -(f.roofFront + f.roofRear) * 0.5f * L},
           {0.16f * W, 0.012f, (f.roofFront - f.roofRear) * L}, f.accent);
    AddBox(m, {s * 0.16f * W, sh.hoodTop * H * 0.98f + 0.006f, -(0.40f + f.wsBase) * 0.5f * L},
           {0.16f * W, 0.02f, (0.40f - f.wsBase) * L * 0.98f}, f.accent);
    AddBox(m, {s * (W + 0.004f), f.belt * 0.72f, -f.cabinMid * L}, {0.01f, 0.05f * H, L * 0.5f}, f.accent);
    AddBox(m, {s * 0.30f * W, f.bottom + f.bumperH * 1.1f, f.zNose - 0.1f}, {0.16f, 0.12f, 0.06f}, f.headlamp);
    AddBox(m, {s * (W - 0.1f), f.bottom * 0.75f, f.wheels.hubs[2].z + f.wheels.radiusM + 0.06f}, {0.2f, f.bottom * 0.9f, 0.02f},
           f.trim);
  }
  AddBox(m, {0, yRoof + 0.03f, -f.roofRear * L + 0.08f}, {2.0f * sh.roofHalfWidth * W, 0.04f, 0.28f}, f.accent);
}

// Rear wing on two struts, side skirts and a dark intake in the bonnet.
void AddSportsParts(MeshData& m, const BodyFrame& f) {
  const StyleShape& sh = f.sh;
  const float L = f.L, W = f.W, H = f.H;
  const float wingZ = f.zTail - 0.22f, wingY = sh.tailTop * H + 0.2f;
  AddBox(m, {0, wingY, wingZ}, {2.0f * W * 0.92f, 0.04f, 0.3f}, f.accent);
  for (float s : {-1.0f, 1.0f}) {
    AddBeam(m, {s * W * 0.6f, sh.tailTop * H - 0.02f, wingZ}, {s * W * 0.6f, wingY, wingZ}, 0.05f, f.accent);
    AddBox(m, {s * W * 0.92f, wingY + 0.06f, wingZ}, {0.03f, 0.16f, 0.34f}, f.accent);
    AddBox(m, {s * (W + 0.01f), f.bottom + 0.04f, 0.0f}, {0.05f, 0.08f, L * 0.42f}, f.accent);
  }
  AddBox(m, {0, sh.hoodTop * H * 0.98f, -(0.40f + f.wsBase) * 0.5f * L}, {W * 0.5f, 0.03f, 0.35f}, f.trim);
}

// The monster truck's frame under the body and a shock to each wheel.
void AddTruckFrame(MeshData& m, const BodyFrame& f) {
  const float W = f.W, H = f.H, bottom = f.bottom;
  const float frameY = bottom - 0.05f * H;
  for (float s : {-1.0f, 1.0f}) {
    AddBeam(m, {s * W * 0.55f, frameY, f.zNose + 0.3f}, {s * W * 0.55f, frameY, f.zTail - 0.3f}, 0.16f, f.trim);
    for (int i = 0; i < 4; ++i) {
      const glm::vec3 hub = f.wheels.hubs[i];
      if ((hub.x > 0) != (s > 0)) continue;
      AddBeam(m, {s * W * 0.55f, frameY, hub.z}, {hub.x * 0.9f, hub.y, hub.z}, 0.1f, f.trim);
      AddBeam(m, {s * W * 0.6f, bottom + 0.1f, hub.z - 0.25f}, {hub.x * 0.75f, hub.y + 0.1f, hub.z - 0.1f}, 0.09f,
              Gloss({0.95f, 0.25f, 0.15f}));
    }
  }
  AddBeam(m, {0, frameY, f.wheels.hubs[0].z}, {0, frameY, f.wheels.hubs[2].z}, 0.14f, f.trim);
}

// Bed rails and a roll bar behind the cab; the monster truck also shows its frame and shocks.
void AddTruckParts(MeshData& m, const BodyFrame& f) {
  const float L = f.L, W = f.W, H = f.H, yRoof = f.H;
  const float railY = f.belt + 0.04f * H;
  const float bedFront = -f.rearBase * L, bedBack = f.zTail - 0.08f * L;
  for (float s : {-1.0f, 1.0f}) {
    AddBeam(m, {s * (W - 0.04f), railY, bedFront}, {s * (W - 0.04f), railY, bedBack}, 0.07f, f.trim);
    AddBeam(m, {s * W * 0.8f, railY, bedFront + 0.12f}, {s * W * 0.8f, railY + 0.32f * H * 0.6f, bedFront + 0.12f},
            0.07f, f.accent);
  }
  AddBeam(m, {-W * 0.8f, railY + 0.19f * H, bedFront + 0.12f}, {W * 0.8f, railY + 0.19f * H, bedFront + 0.12f}, 0.08f,
          f.accent);
  for (int i = -2; i <= 2; ++i) {
    AddBox(m, {i * 0.22f * W, yRoof + 0.05f, -f.roofFront * L + 0.12f}, {0.14f * W, 0.08f, 0.08f}, f.amber);
  }
  if (f.p.style == BodyStyle::MonsterTruck) AddTruckFrame(m, f);
}

// Square fender flares, a bull bar, a spare on the tailgate, a soft top in the accent colour.
void AddJeepParts(MeshData& m, const BodyFrame& f) {
  const StyleShape& sh = f.sh;
  const float L = f.L, W = f.W, yRoof = f.H, zNose = f.zNose, lampY = f.lampY;
  const CarWheelLayout& wheels = f.wheels;
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 hub = wheels.hubs[i];
    const float s = hub.x > 0 ? 1.0f : -1.0f;
    AddBox(m, {s * (W + 0.06f), hub.y + wheels.radiusM + 0.04f, hub.z}, {0.16f, 0.06f, wheels.radiusM * 2.5f}, f.trim);
  }
  AddBox(m, {0, yRoof + 0.02f, -(f.roofFront + f.roofRear) * 0.5f * L}, {2.0f * sh.roofHalfWidth * W + 0.04f, 0.06f,
                                                                         (f.roofFront - f.roofRear) * L + 0.06f}, f.accent);
  for (float s : {-1.0f, 1.0f}) {
    AddBeam(m, {s * W * 0.6f, f.bottom, zNose - 0.12f}, {s * W * 0.6f, lampY + 0.1f, zNose - 0.12f}, 0.06f, f.trim);
  }
  AddBeam(m, {-W * 0.62f, lampY + 0.1f, zNose - 0.12f}, {W * 0.62f, lampY + 0.1f, zNose - 0.12f}, 0.06f, f.trim);
  WheelParams spare;
  spare.radiusM = wheels.radiusM * 0.95f;
  spare.widthM = wheels.widthM;
  spare.segments = 12;
  const glm::mat4 spareAt = glm::rotate(glm::translate(glm::mat4(1.0f), {0, f.belt * 0.92f, f.zTail + spare.widthM * 0.5f + 0.02f}),
                                        kPi * 0.5f, glm::vec3(0, 1, 0));
  m.Append(BuildWheel(spare), spareAt);
}

// Open tub: roll cage over the seats, an exposed engine and exhaust at the back.
void AddBuggyParts(MeshData& m, const BodyFrame& f) {
  const CarBodyParams& p = f.p;
  const float L = f.L, W = f.W, H = f.H, belt = f.belt, zTail = f.zTail;
  const float cageBase = belt + 0.01f;
  const float cageFront = -(f.cabinMid + p.cabinLengthFraction * 0.5f) * L;
  const float cageBack = -(f.cabinMid - p.cabinLengthFraction * 0.5f) * L;
  const float cageTop = H - 0.03f;
  const float cw = W * 0.82f, tw = W * 0.62f;
  const float t = 0.06f;
  for (float s : {-1.0f, 1.0f}) {
    AddBeam(m, {s * cw, cageBase, cageFront}, {s * tw, cageTop, cageFront + 0.35f * (cageBack - cageFront)}, t, f.accent);
    AddBeam(m, {s * cw, cageBase, cageBack}, {s * tw, cageTop, cageBack - 0.1f * (cageBack - cageFront)}, t, f.accent);
    AddBeam(m, {s * tw, cageTop, cageFront + 0.35f * (cageBack - cageFront)},
            {s * tw, cageTop, cageBack - 0.1f * (cageBack - cageFront)}, t, f.accent);
    AddBox(m, {s * W * 0.42f, cageBase + 0.2f, (cageFront + cageBack) * 0.5f + 0.15f}, {W * 0.6f, 0.4f, 0.12f},
           Matte({0.15f, 0.15f, 0.17f}));
    AddBox(m, {s * W * 0.5f, cageTop + 0.02f, cageFront + 0.35f * (cageBack - cageFront)}, {0.16f, 0.1f, 0.08f},
           f.headlamp);
  }
  for (float zc : {cageFront + 0.35f * (cageBack - cageFront), cageBack - 0.1f * (cageBack - cageFront)}) {
    AddBeam(m, {-tw, cageTop, zc}, {tw, cageTop, zc}, t, f.accent);
  }
  AddBeam(m, {-cw, cageBase, cageBack}, {cw, cageBase, cageBack}, t, f.accent);
  AddBox(m, {0, belt + 0.12f, zTail - 0.42f}, {W * 0.9f, 0.28f, 0.55f}, Matte({0.32f, 0.33f, 0.36f}));
  for (float s : {-1.0f, 1.0f}) {
    AddBeam(m, {s * 0.2f, belt + 0.1f, zTail - 0.3f}, {s * 0.25f, belt + 0.35f, zTail + 0.1f}, 0.08f,
            Gloss({0.75f, 0.75f, 0.78f}));
  }
  AddBox(m, {0, f.bottom + 0.25f, f.zNose - 0.14f}, {2.0f * W * 0.5f, 0.06f, 0.06f}, f.accent);
}

}  // namespace

MeshData BuildCarBody(const CarBodyParams& in) {
  const BodyFrame f = FrameFor(in);
  MeshData m;
  AddShell(m, f);
  AddCommonParts(m, f);
  switch (f.p.style) {
    case BodyStyle::RallyHatch: AddRallyParts(m, f); break;
    case BodyStyle::Sports: AddSportsParts(m, f); break;
    case BodyStyle::Pickup:
    case BodyStyle::MonsterTruck: AddTruckParts(m, f); break;
    case BodyStyle::Jeep: AddJeepParts(m, f); break;
    case BodyStyle::Buggy: AddBuggyParts(m, f); break;
  }
  return m;
}

}  // namespace game::art
