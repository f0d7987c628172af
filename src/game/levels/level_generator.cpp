#include "game/levels/level_generator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <optional>

#include "engine/data/json_reader.h"
#include "game/levels/level_loader.h"

namespace game::levels {

namespace {

using ordered = nlohmann::ordered_json;

// ---- integer arithmetic --------------------------------------------------------------------------------
// Nothing below depends on how a machine rounds sin, cos or sqrt: angles are whole degrees looked up in a
// table, lengths come from an integer square root, and every decimal written is an integer over a power of ten.

// sin(d degrees) in millionths, d = 0..90.
constexpr std::array<int64_t, 91> kSinMillionths{
    0,      17452,  34899,  52336,  69756,  87156,  104528, 121869, 139173, 156434, 173648, 190809, 207912, 224951,
    241922, 258819, 275637, 292372, 309017, 325568, 342020, 358368, 374607, 390731, 406737, 422618, 438371, 453990,
    469472, 484810, 500000, 515038, 529919, 544639, 559193, 573576, 587785, 601815, 615661, 629320, 642788, 656059,
    669131, 681998, 694658, 707107, 719340, 731354, 743145, 754710, 766044, 777146, 788011, 798636, 809017, 819152,
    829038, 838671, 848048, 857167, 866025, 874620, 882948, 891007, 898794, 906308, 913545, 920505, 927184, 933580,
    939693, 945519, 951057, 956305, 961262, 965926, 970296, 974370, 978148, 981627, 984808, 987688, 990268, 992546,
    994522, 996195, 997564, 998630, 999391, 999848, 1000000};

int WrapDegrees(int d) { return ((d % 360) + 360) % 360; }

int64_t SinMillionths(int degrees) {
  const int d = WrapDegrees(degrees);
  if (d <= 90) return kSinMillionths[d];
  if (d <= 180) return kSinMillionths[180 - d];
  if (d <= 270) return -kSinMillionths[d - 180];
  return -kSinMillionths[360 - d];
}
int64_t CosMillionths(int degrees) { return SinMillionths(degrees + 90); }

int64_t ISqrt(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));  // a first guess, corrected exactly below
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Rounds a/b to the nearest integer, halves away from zero.
int64_t DivRound(int64_t a, int64_t b) { return (a >= 0) == (b > 0) ? (a + b / 2) / b : (a - b / 2) / b; }

struct Point {
  int64_t x = 0, z = 0;
};
Point operator-(Point a, Point b) { return {a.x - b.x, a.z - b.z}; }
int64_t Dot(Point a, Point b) { return a.x * b.x + a.z * b.z; }
int64_t Cross(Point a, Point b) { return a.x * b.z - a.z * b.x; }
int64_t Length(Point a, Point b) { return ISqrt(Dot(b - a, b - a)); }

// True when p lies within `limit` metres of segment ab.
bool NearSegment(Point p, Point a, Point b, int64_t limit) {
  const Point ab = b - a, ap = p - a;
  const int64_t len2 = Dot(ab, ab), t = Dot(ap, ab);
  if (len2 == 0 || t <= 0) return Dot(ap, ap) <= limit * limit;
  if (t >= len2) return Dot(p - b, p - b) <= limit * limit;
  const int64_t c = Cross(ab, ap);
  return c * c <= limit * limit * len2;
}

int Side(Point a, Point b, Point c) {
  const int64_t v = Cross(b - a, c - a);
  return (v > 0) - (v < 0);
}

bool SegmentsCross(Point a, Point b, Point c, Point d) {
  return Side(a, b, c) * Side(a, b, d) < 0 && Side(c, d, a) * Side(c, d, b) < 0;
}

bool SegmentsNear(Point a, Point b, Point c, Point d, int64_t limit) {
  return SegmentsCross(a, b, c, d) || NearSegment(a, c, d, limit) || NearSegment(b, c, d, limit) ||
         NearSegment(c, a, b, limit) || NearSegment(d, a, b, limit);
}

// SplitMix64: a small, well-mixed generator whose sequence is the same everywhere.
class Rng {
public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // lo .. hi, both included.
  int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool Percent(int chance) { return Between(0, 99) < chance; }

private:
  uint64_t state_;
};

uint64_t Mix(uint64_t a, uint64_t b) { return Rng(a ^ (b * 0xD1B54A32D192ED03ull + 0x2545F4914F6CDD1Dull)).Next(); }

// A float of a built-in level as an integer number of 1/scale units (the template's own figures, which were
// written with few decimals, so rounding here is exact in practice and the same everywhere in any case).
int64_t Units(float value, int scale) { return std::llround(static_cast<double>(value) * scale); }
// An integer over a power of ten as the number written: 47, 100 -> 0.47.
double Dec(int64_t units, int scale) { return static_cast<double>(units) / scale; }

// ---- the outline: control points in whole metres -------------------------------------------------------

struct Outline {
  std::vector<Point> points;
  bool loop = false;
  std::vector<int64_t> cumulativeM;  // distance along the outline to each point
  int64_t LengthM() const { return cumulativeM.empty() ? 0 : cumulativeM.back(); }
};

void Measure(Outline& o) {
  o.cumulativeM.assign(o.points.size(), 0);
  for (size_t i = 1; i < o.points.size(); ++i) o.cumulativeM[i] = o.cumulativeM[i - 1] + Length(o.points[i - 1], o.points[i]);
}

// Segments of a route must keep this far from every segment but their neighbours (the loader asks the
// curve for about half of it; the rest is room for the curve's bulge between control points).
constexpr int64_t kOutlineClearanceM = 64;

bool ClearOfOutline(const std::vector<Point>& pts, Point next, int64_t clearanceM) {
  if (pts.size() < 3) return true;
  const Point from = pts.back();
  for (size_t j = 0; j + 2 < pts.size(); ++j)
    if (SegmentsNear(from, next, pts[j], pts[j + 1], clearanceM)) return false;
  return true;
}

bool Inside(Point p, int64_t halfM) { return std::abs(p.x) <= halfM && std::abs(p.z) <= halfM; }

// Squared distance from p to segment ab, rounded down to whole square metres.
int64_t DistanceSq(Point p, Point a, Point b) {
  const Point ab = b - a, ap = p - a;
  const int64_t len2 = Dot(ab, ab), t = Dot(ap, ab);
  if (len2 == 0 || t <= 0) return Dot(ap, ap);
  if (t >= len2) return Dot(p - b, p - b);
  const int64_t c = Cross(ab, ap);
  return c * c / len2;
}

// How much open ground is around p: its squared distance to the edge of the square or to the route so far
// (but its last stretch, which p continues).
int64_t RoomSq(const std::vector<Point>& pts, Point p, int64_t halfM) {
  const int64_t edge = std::min(halfM - std::abs(p.x), halfM - std::abs(p.z));
  int64_t room = edge * edge;
  for (size_t j = 0; j + 2 < pts.size(); ++j) room = std::min(room, DistanceSq(p, pts[j], pts[j + 1]));
  return room;
}

// A meandering way from near one edge of the open ground: steps of 80-130 m turning at most 55 degrees,
// never near its own earlier stretches. Of a few steps it could take it takes the one with the most open
// ground around it, so it winds through the space it has instead of boxing itself in; when it is boxed in
// all the same it backs up a few steps and tries again.
std::optional<Outline> WalkPointToPoint(Rng& rng, int64_t halfM, int64_t lengthM) {
  Outline o;
  const int side = rng.Between(0, 3);
  const int64_t along = rng.Between(static_cast<int>(-halfM / 2), static_cast<int>(halfM / 2));
  const int64_t edge = halfM - 10;
  const std::array<Point, 4> starts{Point{along, -edge}, Point{edge, along}, Point{along, edge}, Point{-edge, along}};
  o.points.push_back(starts[static_cast<size_t>(side)]);
  std::vector<int> headings{90 + 90 * side + rng.Between(-25, 25)};  // toward the middle
  std::vector<int64_t> totals{0};
  int backtracks = 0;
  while (totals.back() < lengthM) {
    std::optional<Point> best;
    int bestHeading = 0;
    int64_t bestRoom = -1;
    for (int option = 0; option < 8; ++option) {
      const int h = headings.back() + rng.Between(-55, 55);
      const int64_t step = rng.Between(80, 130);
      const Point p = o.points.back();
      const Point next{p.x + DivRound(step * CosMillionths(h), 1000000), p.z + DivRound(step * SinMillionths(h), 1000000)};
      if (!Inside(next, halfM) || !ClearOfOutline(o.points, next, kOutlineClearanceM)) continue;
      // A little chance in the choice, so two walks from one place part ways.
      const int64_t room = RoomSq(o.points, next, halfM) * rng.Between(70, 100) / 100;
      if (room > bestRoom) best = next, bestHeading = h, bestRoom = room;
    }
    if (best) {
      totals.push_back(totals.back() + Length(o.points.back(), *best));
      o.points.push_back(*best);
      headings.push_back(bestHeading);
      continue;
    }
    if (++backtracks > 40 || o.points.size() < 4) return std::nullopt;  // boxed in for good: another walk
    for (int k = 0; k < 2; ++k) {
      o.points.pop_back();
      headings.pop_back();
      totals.pop_back();
    }
  }
  Measure(o);
  return o;
}

// Round a centre, most of the way: 10-14 points over 300-320 degrees at radii that swing in and out, so
// the end comes back beside the start with a gap of open ground between them.
std::optional<Outline> WalkLoop(Rng& rng, int64_t halfM, int64_t lengthM) {
  Outline o;
  o.loop = true;
  const int span = rng.Between(300, 320);
  // Arc length of the span at radius r is r * span * pi / 180; the swings add about a tenth.
  const int64_t radius = DivRound(lengthM * 180 * 1000, static_cast<int64_t>(span) * 3142 * 11 / 10);
  if (radius < 160 || radius * 115 / 100 > halfM) return std::nullopt;
  const int64_t room = halfM - radius * 115 / 100;
  const Point centre{rng.Between(static_cast<int>(-room), static_cast<int>(room)),
                     rng.Between(static_cast<int>(-room), static_cast<int>(room))};
  const int count = rng.Between(10, 14);
  const int start = rng.Between(0, 359);
  const int direction = rng.Percent(50) ? 1 : -1;
  for (int i = 0; i <= count; ++i) {
    const int a = start + direction * span * i / count;
    const int64_t r = radius * rng.Between(85, 115) / 100;
    o.points.push_back({centre.x + DivRound(r * CosMillionths(a), 1000000), centre.z + DivRound(r * SinMillionths(a), 1000000)});
  }
  for (size_t i = 1; i < o.points.size(); ++i) {
    if (!Inside(o.points[i], halfM)) return std::nullopt;
    std::vector<Point> before(o.points.begin(), o.points.begin() + static_cast<std::ptrdiff_t>(i));
    if (!ClearOfOutline(before, o.points[i], kOutlineClearanceM)) return std::nullopt;
  }
  Measure(o);
  return o;
}

// ---- what sits along the route --------------------------------------------------------------------------

// The turn at control point i, in whole degrees: the angle between the segments either side, from its
// cosine in thousandths, looked up in the table.
int TurnAtDeg(const Outline& o, size_t i) {
  if (i == 0 || i + 1 >= o.points.size()) return 0;
  const Point a = o.points[i] - o.points[i - 1], b = o.points[i + 1] - o.points[i];
  const int64_t cosine = DivRound(Dot(a, b) * 1000, std::max<int64_t>(1, ISqrt(Dot(a, a)) * ISqrt(Dot(b, b))));
  int turn = 0;
  while (turn < 180 && DivRound(CosMillionths(turn), 1000) > cosine) ++turn;
  return turn;
}

// Whether the route runs nearly straight from beforeM before atM to afterM after it: no control point there
// turns by more than maxTurnDeg. Water crossings and jumps go only where a car meets them square.
bool StraightAround(const Outline& o, int64_t atM, int64_t beforeM, int64_t afterM, int maxTurnDeg) {
  for (size_t i = 1; i + 1 < o.points.size(); ++i)
    if (o.cumulativeM[i] >= atM - beforeM && o.cumulativeM[i] <= atM + afterM && TurnAtDeg(o, i) > maxTurnDeg) return false;
  return true;
}

// The most a control point near a ford, a bridge or a ramp may turn.
constexpr int kMaxTurnNearWaterDeg = 20;

struct Along {
  int64_t atM = 0;
  int64_t beforeM = 0;  // must keep this far past any gate or other feature before it
  int64_t afterM = 0;   // and this far before any after it
};

// Finds a place for a feature between firstM and lastM clear of everything already placed; nullopt if
// the stretch is too crowded.
std::optional<int64_t> PlaceAlong(Rng& rng, std::vector<Along>& taken, int64_t firstM, int64_t lastM, int64_t beforeM,
                                  int64_t afterM, const std::function<bool(int64_t)>& fits = {}) {
  if (lastM <= firstM) return std::nullopt;
  for (int attempt = 0; attempt < 60; ++attempt) {
    const int64_t at = firstM + static_cast<int64_t>(rng.Next() % static_cast<uint64_t>(lastM - firstM));
    bool clear = !fits || fits(at);
    for (const Along& t : taken) {
      // A feature ahead of t must clear t's own reach after it and its own reach before it, and so on.
      const bool ahead = at >= t.atM;
      const int64_t need = ahead ? std::max(t.afterM, beforeM) : std::max(t.beforeM, afterM);
      if (std::abs(at - t.atM) < need) clear = false;
    }
    if (!clear) continue;
    taken.push_back({at, beforeM, afterM});
    return at;
  }
  return std::nullopt;
}

int64_t DistanceToOutline(const Outline& o, Point p) {
  int64_t best = INT64_MAX;
  for (size_t i = 1; i < o.points.size(); ++i) {
    int64_t lo = 0, hi = 4000;
    while (lo < hi) {  // the smallest limit p is within
      const int64_t mid = (lo + hi) / 2;
      if (NearSegment(p, o.points[i - 1], o.points[i], mid)) hi = mid;
      else lo = mid + 1;
    }
    best = std::min(best, lo);
  }
  return best;
}

// ---- the level ------------------------------------------------------------------------------------------

struct Plan {
  const ThemeTemplate* theme = nullptr;
  const ThemeTemplate* tierLevel = nullptr;  // the built-in level of the same difficulty: its rivals' cars
  int tier = 1;
  Outline outline;
  int64_t startAtM = 20;
  int64_t finishBackM = 55;  // the finish stands this far before the route's end
  int64_t raceM = 0;         // start to finish along the outline
  std::vector<int64_t> checkpointAtM;
  int timeToAdd = 7;
  int levelTime = 60;
  int halfWorldM = 0;
  int64_t openHalfM = 0;  // the square the route keeps inside
};

constexpr std::array<const char*, 16> kAdjectives{"Rusty", "Muddy", "Windy", "Crooked", "Hidden", "Broken", "Golden", "Lonely",
                                                  "Rattling", "Wild", "Howling", "Sleepy", "Stony", "Roaring", "Silver", "Old"};
std::vector<const char*> PlacesOf(std::string_view theme) {
  if (theme == "meadow") return {"Meadows", "Pasture", "Downs", "Green", "Clover Run"};
  if (theme == "desert") return {"Flats", "Dunes", "Wash", "Mesa Road", "Sands"};
  if (theme == "forest") return {"Woods", "Hollow", "Timberline", "Glade", "Pines"};
  if (theme == "autumn") return {"Ridge", "Orchard", "Leafway", "Coppice", "Vale"};
  if (theme == "coast") return {"Shore", "Dunes", "Cove", "Marsh Run", "Point"};
  if (theme == "canyon") return {"Canyon", "Gulch", "Gorge", "Butte", "Bluffs"};
  if (theme == "dusk") return {"Savanna", "Plains", "Sundown", "Kopje", "Veld"};
  if (theme == "swamp") return {"Bog", "Fen", "Bayou", "Mire", "Slough"};
  if (theme == "snow") return {"Pass", "Glacier", "Drifts", "Col", "Tundra"};
  return {"Peak", "Caldera", "Crater", "Ashfield", "Vents"};
}

std::string NameOf(Rng& rng, std::string_view theme) {
  const std::vector<const char*> places = PlacesOf(theme);
  const char* adjective = kAdjectives[rng.Next() % kAdjectives.size()];
  return std::string(adjective) + " " + places[rng.Next() % places.size()];
}

// The outline's turning over the race, in whole degrees: the turn at each control point, pro rata.
int64_t RaceTurningDeg(const Plan& plan) {
  const Outline& o = plan.outline;
  int64_t turningDeg = 0;
  for (size_t i = 1; i + 1 < o.points.size(); ++i) turningDeg += TurnAtDeg(o, i);
  return DivRound(turningDeg * plan.raceM, std::max<int64_t>(1, o.LengthM()));
}

// The autopilot's race time as the outline predicts it, in seconds: six for the start, a 39th of a second a
// metre, a 25th a degree of turning, three for each ford's splash and each ramp's slowing down (fitted to the
// races of sixty generated levels; it is out by 3 % on average and a tenth at worst, which the margins below
// allow for).
int64_t EstimatedRaceSeconds(const Plan& plan, int fords, int ramps) {
  return 6 + DivRound(plan.raceM * 259 + RaceTurningDeg(plan) * 407, 10000) + 3 * fords + 3 * ramps;
}

// Easy levels leave about 30 % of the time spare, the hardest about 10 %, much as the built-in ones do;
// each checkpoint gives back a share of it.
void FitTiming(Plan& plan, int fords, int ramps) {
  const int64_t allowance = DivRound(EstimatedRaceSeconds(plan, fords, ramps) * (1300 - 22 * (plan.tier - 1)), 1000);
  plan.timeToAdd = std::clamp(9 - plan.tier / 3, GeneratorRanges::kMinTimeToAdd, GeneratorRanges::kMaxTimeToAdd);
  const int64_t added = plan.timeToAdd * static_cast<int64_t>(plan.checkpointAtM.size());
  plan.levelTime = static_cast<int>(std::clamp<int64_t>(allowance - added, 20, 3600));
}

bool LayOutline(Plan& plan, Rng& rng) {
  const int targetRace = std::clamp(1000 + 190 * (plan.tier - 1) + rng.Between(-80, 80), GeneratorRanges::kMinRaceM,
                                    GeneratorRanges::kMaxRaceM);
  const int64_t routeM = targetRace + plan.startAtM + plan.finishBackM;
  bool loop = rng.Percent(45);
  for (int walk = 0; walk < 80; ++walk) {
    std::optional<Outline> o = loop ? WalkLoop(rng, plan.openHalfM, routeM) : WalkPointToPoint(rng, plan.openHalfM, routeM);
    // A loop that does not fit the ground at this length will not fit at the next try either.
    if (!o && loop && walk >= 8) loop = false;
    if (!o) continue;
    const int64_t raceM = o->LengthM() - plan.startAtM - plan.finishBackM;
    if (raceM < GeneratorRanges::kMinRaceM || raceM > GeneratorRanges::kMaxRaceM) continue;
    plan.outline = std::move(*o);
    plan.raceM = raceM;
    return true;
  }
  return false;
}

void PlaceCheckpoints(Plan& plan) {
  const int count = static_cast<int>(std::clamp<int64_t>(DivRound(plan.raceM, 400), GeneratorRanges::kMinCheckpoints,
                                                         GeneratorRanges::kMaxCheckpoints));
  for (int i = 1; i <= count; ++i) plan.checkpointAtM.push_back(plan.startAtM + plan.raceM * i / (count + 1));
}

ordered Pair(int64_t a, int64_t b) { return ordered::array({a, b}); }

// The features of the theme's own level, placed anew: the same kinds in the same numbers, each a little
// bigger or smaller, point features anywhere in the open ground (lakes well off the route), route features
// (mud, fords, bridges) spread along the race clear of the gates and of each other.
ordered Features(Plan& plan, Rng& rng, std::vector<Along>& taken) {
  ordered features = ordered::array();
  const LevelData& t = plan.theme->level;
  const int64_t half = plan.openHalfM;
  const int64_t firstM = plan.startAtM + 70, lastM = plan.outline.LengthM() * 97 / 100 - plan.finishBackM - 60;
  const int64_t trackHalf = Units(t.terrain.track.widthM, 10) / 20 + 1, shoulder = Units(t.terrain.track.shoulderM, 1);
  for (const Feature& f : t.terrain.features) {
    const int64_t scale = rng.Between(80, 120);
    const int64_t radius = Units(f.radiusM, 1) * scale / 100;
    ordered o;
    o["type"] = FeatureKindName(f.kind);
    const Point anywhere{rng.Between(static_cast<int>(-half), static_cast<int>(half)), rng.Between(static_cast<int>(-half), static_cast<int>(half))};
    switch (f.kind) {
      case FeatureKind::Hill:
      case FeatureKind::Plateau:
        o["center"] = Pair(anywhere.x, anywhere.z);
        o["radiusM"] = radius;
        o["heightM"] = Units(f.heightM, 1) * scale / 100;
        break;
      case FeatureKind::Ridge: {
        const Point end{rng.Between(static_cast<int>(-half), static_cast<int>(half)), rng.Between(static_cast<int>(-half), static_cast<int>(half))};
        o["from"] = Pair(anywhere.x, anywhere.z);
        o["to"] = Pair(end.x, end.z);
        o["radiusM"] = radius;
        o["heightM"] = Units(f.heightM, 1) * scale / 100;
        break;
      }
      case FeatureKind::Lake: {
        // The loader keeps a lake's centre 1.5 radii plus the track's half width and shoulder away; the
        // curve may stray from the outline by a few metres more.
        const int64_t keep = radius * 3 / 2 + trackHalf + shoulder + 30;
        std::optional<Point> at;
        for (int attempt = 0; attempt < 40 && !at; ++attempt) {
          const Point p{rng.Between(static_cast<int>(-half), static_cast<int>(half)), rng.Between(static_cast<int>(-half), static_cast<int>(half))};
          if (DistanceToOutline(plan.outline, p) >= keep) at = p;
        }
        if (!at) continue;  // no room on this ground: one lake fewer
        o["center"] = Pair(at->x, at->z);
        o["radiusM"] = radius;
        o["depthM"] = Dec(Units(f.heightM, 10), 10);
        break;
      }
      case FeatureKind::Mud: {
        const std::optional<int64_t> at = PlaceAlong(rng, taken, firstM, lastM, 25, 25);
        if (!at) continue;
        o["atM"] = *at;
        o["offsetM"] = rng.Between(-2, 2);
        o["radiusM"] = std::clamp<int64_t>(radius, 6, 10);
        o["depthM"] = 0.25;
        break;
      }
      case FeatureKind::Ford:
      case FeatureKind::Bridge: {
        const int64_t length = Units(f.radiusM, 1) * 2;  // the file's lengthM
        const int64_t reach = length / 2 + 40;
        const std::optional<int64_t> at = PlaceAlong(rng, taken, firstM, lastM, reach, reach, [&](int64_t d) {
          return StraightAround(plan.outline, d, reach + 30, reach, kMaxTurnNearWaterDeg);
        });
        if (!at) continue;
        o["atM"] = *at;
        o["lengthM"] = length;
        o["depthM"] = Dec(Units(f.heightM, 10), 10);
        break;
      }
    }
    features.push_back(std::move(o));
  }
  return features;
}

// The theme's ramps, each somewhere new along the race, far enough from gates and water to land and drive on.
ordered Ramps(Plan& plan, Rng& rng, std::vector<Along>& taken) {
  ordered ramps = ordered::array();
  const int64_t firstM = plan.startAtM + 14 + 60, lastM = plan.outline.LengthM() * 97 / 100 - plan.finishBackM - 80;
  for (const StuntRamp& r : plan.theme->level.ramps) {
    const int64_t reach = Units(r.lengthM, 1) + Units(r.zoneLengthM, 1) + 30;
    const std::optional<int64_t> at = PlaceAlong(rng, taken, firstM, lastM, 60, reach, [&](int64_t d) {
      return StraightAround(plan.outline, d, 60, reach, kMaxTurnNearWaterDeg);
    });
    if (!at) continue;
    ordered o;
    o["atM"] = *at;
    o["offsetM"] = Dec(Units(r.offsetM, 10), 10);
    o["widthM"] = Dec(Units(r.widthM, 10), 10);
    o["lengthM"] = Dec(Units(r.lengthM, 10), 10);
    o["heightM"] = Dec(Units(r.heightM, 10), 10);
    o["zoneLengthM"] = Dec(Units(r.zoneLengthM, 10), 10);
    ramps.push_back(std::move(o));
  }
  return ramps;
}

// Three rivals for a short race, four for a middling one, five for a long one; their skill rises with the
// tier as the built-in levels' does, each a little better than the one before.
ordered Opponents(const Plan& plan) {
  const int count = plan.raceM < 1500 ? 3 : plan.raceM < 2200 ? 4 : 5;
  const std::vector<Opponent>& cars = plan.tierLevel->level.opponents;
  const int lines = static_cast<int>(plan.theme->level.racingLines.size());
  ordered list = ordered::array();
  const int base = 26 + 4 * (plan.tier - 1);
  for (int i = 0; i < count; ++i) {
    const Opponent& like = cars[static_cast<size_t>(i) % cars.size()];
    ordered o;
    o["name"] = "Rival " + std::to_string(i + 1);
    o["car"] = like.car;
    o["skill"] = Dec(std::clamp(base + 4 * i, GeneratorRanges::kMinSkillPercent, GeneratorRanges::kMaxSkillPercent), 100);
    o["line"] = i % lines;
    list.push_back(std::move(o));
  }
  return list;
}

ordered Terrain(const Plan& plan, Rng& rng, ordered features) {
  const TerrainParams& t = plan.theme->level.terrain;
  ordered terrain;
  terrain["seed"] = rng.Between(1, 2000000000);
  terrain["cells"] = t.cells;
  terrain["cellSizeM"] = Dec(Units(t.cellSizeM, 10), 10);
  terrain["baseHeightM"] = Units(t.baseHeightM, 1);
  terrain["rimHeightM"] = Units(t.rimHeightM, 1);
  terrain["rimWidthM"] = Units(t.rimWidthM, 1);
  const NoiseParams& n = t.noise;
  terrain["noise"] = {{"amplitudeM", Dec(Units(n.amplitudeM, 10) * rng.Between(85, 115) / 100, 10)},
                      {"wavelengthM", Units(n.wavelengthM, 1) * rng.Between(85, 115) / 100},
                      {"octaves", n.octaves},
                      {"persistence", Dec(Units(n.persistence, 100), 100)},
                      {"lacunarity", Dec(Units(n.lacunarity, 100), 100)},
                      {"ridged", Dec(Units(n.ridged, 100), 100)},
                      {"warpM", Units(n.warpM, 1)}};
  const TrackShape& k = t.track;
  terrain["track"] = {{"widthM", Dec(Units(k.widthM, 10), 10)},
                      {"shoulderM", Dec(Units(k.shoulderM, 10), 10)},
                      {"bankRatio", Dec(Units(k.bankRatio, 10), 10)},
                      {"maxGradePercent", Dec(Units(k.maxGradePercent, 10), 10)},
                      {"smoothingM", Units(k.smoothingM, 1)}};
  terrain["features"] = std::move(features);
  return terrain;
}

void Gates(const Plan& plan, ordered& level) {
  const LevelData& t = plan.theme->level;
  const int64_t gateWidth = std::max(Units(t.checkpoints.front().widthM, 10), Units(t.terrain.track.widthM, 10) + 30);
  level["start"] = {{"atM", plan.startAtM}};
  ordered checkpoints = ordered::array();
  for (int64_t at : plan.checkpointAtM)
    checkpoints.push_back({{"atM", at}, {"widthM", Dec(gateWidth, 10)}, {"timeToAdd", plan.timeToAdd}});
  level["checkpoints"] = std::move(checkpoints);
  level["wrongWay"] = {{"everyM", 140}};
  level["finish"] = {{"atM", -plan.finishBackM}, {"widthM", Dec(std::max(Units(t.finishWidthM, 10), gateWidth), 10)}};
}

ordered RacingLines(const Plan& plan) {
  ordered lines = ordered::array();
  for (const RacingLine& l : plan.theme->level.racingLines)
    lines.push_back({{"name", l.name}, {"offsetM", Dec(Units(l.offsetM, 10), 10)}});
  return lines;
}

// A value on one line with a blank after each comma and colon, as the built-in files are written.
std::string OneLine(const ordered& value) {
  if (!value.is_structured()) return value.dump();
  std::string out = value.is_object() ? "{" : "[";
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it != value.begin()) out += ", ";
    if (value.is_object()) out += ordered(it.key()).dump() + ": ";
    out += OneLine(*it);
  }
  return out + (value.is_object() ? "}" : "]");
}

// Short objects and lists of numbers on one line, the rest one entry a line: a file a player can read and
// edit by hand (the route's points a line, each feature a line).
void Pretty(const ordered& value, int indent, std::string& out) {
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  if (value.is_structured() && !value.empty()) {
    const std::string oneLine = OneLine(value);
    const bool flat = std::none_of(value.begin(), value.end(), [](const ordered& v) {
      return v.is_object() || (v.is_array() && std::any_of(v.begin(), v.end(), [](const ordered& e) { return e.is_structured(); }));
    });
    if (flat && oneLine.size() + static_cast<size_t>(indent) <= 110) {
      out += oneLine;
      return;
    }
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
      out += inner;
      if (object) out += ordered(it.key()).dump() + ": ";
      Pretty(*it, indent + 2, out);
      out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<size_t>(indent), ' ') + (object ? "}" : "]");
    return;
  }
  out += value.dump();
}

std::string Write(Plan& plan, Rng& rng, const std::string& name) {
  std::vector<Along> taken;  // the gates first: everything else keeps clear of them
  taken.push_back({plan.startAtM + 14, 0, 40});
  for (int64_t at : plan.checkpointAtM) taken.push_back({at, 40, 40});
  taken.push_back({plan.outline.LengthM() - plan.finishBackM, 40, 0});
  ordered features = Features(plan, rng, taken);
  ordered ramps = Ramps(plan, rng, taken);
  int fords = 0;
  for (const auto& f : features) fords += f["type"] == "ford" ? 1 : 0;
  FitTiming(plan, fords, static_cast<int>(ramps.size()));

  ordered level;
  level["format"] = kLevelFormat;
  level["number"] = plan.tier;
  level["name"] = name;
  level["theme"] = ordered::parse(plan.theme->themeJson);
  level["terrain"] = Terrain(plan, rng, std::move(features));
  ordered points = ordered::array();
  for (const Point& p : plan.outline.points) points.push_back(Pair(p.x, p.z));
  level["route"] = {{"points", std::move(points)}};
  Gates(plan, level);
  if (!ramps.empty()) level["ramps"] = std::move(ramps);
  level["racingLines"] = RacingLines(plan);
  level["opponents"] = Opponents(plan);
  level["driverNames"] = plan.theme->level.driverNames;
  level["timing"] = {{"gameStartTime", 4}, {"levelTime", plan.levelTime}, {"levelFailedTime", 2.5}, {"levelCompleteTime", 3}};
  std::string text;
  Pretty(level, 0, text);
  return text + "\n";
}

}  // namespace

std::vector<ThemeTemplate> LoadThemeTemplates(const std::string& assetsDir, std::string& error) {
  std::vector<ThemeTemplate> themes;
  for (int n = 1; n <= kLevelCount; ++n) {
    const std::string path = LevelFilePath(assetsDir, n);
    LevelLoadResult loaded = LoadLevelFile(path);
    nlohmann::json raw;
    mud::data::ParseFailure failure;
    if (!loaded.ok() || !mud::data::LoadJsonFile(path, 1u << 20, raw, failure)) {
      error = loaded.ok() ? path + ": " + failure.problem : loaded.ErrorText();
      return {};
    }
    ThemeTemplate t;
    t.name = loaded.level->theme.name;
    t.themeJson = raw.at("theme").dump();
    t.level = std::move(*loaded.level);
    themes.push_back(std::move(t));
  }
  return themes;
}

int FindTheme(const std::vector<ThemeTemplate>& themes, std::string_view name) {
  for (size_t i = 0; i < themes.size(); ++i)
    if (themes[i].name == name) return static_cast<int>(i);
  return -1;
}

int ThemeOfSeed(uint64_t seed, int themeCount) { return static_cast<int>(Mix(seed, 1) % static_cast<uint64_t>(std::max(themeCount, 1))); }
int TierOfSeed(uint64_t seed) { return 1 + static_cast<int>(Mix(seed, 2) % GeneratorRanges::kMaxTier); }

GeneratedLevel GenerateLevel(const std::vector<ThemeTemplate>& themes, uint64_t seed, int themeIndex, int candidate) {
  GeneratedLevel out;
  if (themes.empty()) return out;
  const int theme = themeIndex >= 0 && themeIndex < static_cast<int>(themes.size()) ? themeIndex
                                                                                   : ThemeOfSeed(seed, static_cast<int>(themes.size()));
  Rng rng(Mix(seed, 1000 + static_cast<uint64_t>(candidate)));
  Plan plan;
  plan.theme = &themes[static_cast<size_t>(theme)];
  plan.tier = TierOfSeed(seed);
  plan.tierLevel = &themes[static_cast<size_t>(std::min<int>(plan.tier, static_cast<int>(themes.size())) - 1)];
  const TerrainParams& t = plan.theme->level.terrain;
  plan.halfWorldM = static_cast<int>(Units(t.cellSizeM, 10) * t.cells / 20);
  // The loader keeps the route this far inside the rim; 25 m more leaves room for the curve's swing.
  const int64_t rim = std::max<int64_t>(40, Units(t.rimWidthM, 10) * 7 / 100);
  plan.openHalfM = plan.halfWorldM - rim - Units(t.track.widthM, 10) / 20 - 25;
  if (!LayOutline(plan, rng)) return out;
  PlaceCheckpoints(plan);
  out.name = NameOf(rng, plan.theme->name);
  out.json = Write(plan, rng, out.name);
  out.theme = plan.theme->name;
  out.tier = plan.tier;
  out.loop = plan.outline.loop;
  out.outlineRaceM = static_cast<int>(plan.raceM);
  out.checkpoints = static_cast<int>(plan.checkpointAtM.size());
  out.opponents = plan.raceM < 1500 ? 3 : plan.raceM < 2200 ? 4 : 5;
  out.levelTimeSeconds = plan.levelTime;
  return out;
}

std::string SlugOf(std::string_view name) {
  std::string slug;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (letter || (c >= 'a' && c <= 'z')) {
      slug += c;
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "track" : slug.substr(0, 40);
}

}  // namespace game::levels
