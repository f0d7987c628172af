#include "game/levels/level_layout.h"

#include "engine/core/rounding.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace game::levels {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFarM = 1.0e4f;  // track distance of samples the corridor never reached

// Clamps first, so inputs outside 0..1 give exactly 0 or 1. The curve is level at both ends, which
// lets carved shapes meet the ground without a crease. For example 0.25 gives 0.0625 * 2.5 =
// 0.156.
float Smoothstep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
// The same curve stretched over e0..e1; the two edges must differ, since their difference is the
// divisor.
float Smoothstep(float e0, float e1, float x) { return Smoothstep((x - e0) / (e1 - e0)); }
// 1 at the centre, 0 from u = 1 on, with a flat top and no kink.
float Bump(float u) { return u >= 1.0f ? 0.0f : 0.5f + 0.5f * std::cos(kPi * u); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Unsigned arithmetic wraps by definition, so the same inputs give the same value on every
// platform. The shifts fold high bits into low ones, which matters because callers pick with the
// low bits (& 63, % 4).
uint32_t Hash32(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ c * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}
// Keeps the top 24 bits, as many as a float holds exactly, so the result lies in 0..1 and never
// reaches 1: the largest is 16777215 / 16777216.
float Hash01(uint32_t a, uint32_t b, uint32_t c) { return static_cast<float>(Hash32(a, b, c) >> 8) / 16777216.0f; }

// 64 unit gradients spread evenly round the circle; a table keeps trigonometry out of the inner loop.
struct GradientTable {
  // The size is a power of two so that a hash masked with 63 is a valid index; change both
  // together.
  glm::vec2 g[64];
  GradientTable() {
    for (int i = 0; i < 64; ++i) g[i] = {std::cos(i * kPi / 32.0f), std::sin(i * kPi / 32.0f)};
  }
};
// Built on the first call and shared from then on; the language guarantees a function's static is
// initialised once, even with several threads.
const GradientTable& Gradients() {
  static const GradientTable table;
  return table;
}

// A quintic whose first and second derivatives are zero at 0 and 1, so neighbouring noise cells
// join without visible creases in the slope.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Projects p onto the line and clamps to the ends, so beyond an end the distance is to that end
// point. tOut receives the position as a fraction, 0 at a and 1 at b. A zero-length segment counts
// as the point a.
float DistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float* tOut = nullptr) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  if (tOut) *tOut = t;
  return glm::length(p - (a + ab * t));
}

// Fractal noise in about -1..1: rolling octaves blended toward sharp ridges, over a gently warped domain.
float FractalNoise(const NoiseParams& n, uint32_t seed, float x, float z) {
  if (n.warpM > 0.0f) {
    // The warp uses a wavelength 1.7 times the first octave's, so it bends whole hills rather than
    // adding fine detail. Different offsets and seeds keep the x and z shifts unrelated; equal
    // ones would push every point along the same diagonal.
    const float w = 1.0f / (n.wavelengthM * 1.7f);
    const float wx = GradientNoise(x * w + 17.3f, z * w - 4.1f, seed + 101u);
    const float wz = GradientNoise(x * w - 9.7f, z * w + 31.9f, seed + 202u);
    x += wx * n.warpM;
    z += wz * n.warpM;
  }
  float freq = 1.0f / n.wavelengthM, amp = 1.0f, sum = 0.0f, ridgedSum = 0.0f, norm = 0.0f;
  for (int o = 0; o < n.octaves; ++o) {
    // Each octave gets its own seed, so the octaves do not repeat one pattern at different scales.
    // norm gathers the amplitudes used and divides the sums later, so there must be at least one
    // octave.
    const float v = GradientNoise(x * freq, z * freq, seed + 7919u * static_cast<uint32_t>(o + 1));
    sum += v * amp;
    if (n.ridged > 0.0f) {
      // Folds the noise so that its zero crossings become crests: v = 0 gives r = 1 and a value of
      // 1, while |v| of 0.625 or more gives r = 0 and a value of -1.
      const float r = 1.0f - std::min(1.0f, std::abs(v) * 1.6f);
      ridgedSum += (2.0f * r * r - 1.0f) * amp;
    }
    norm += amp;
    amp *= n.persistence;
    freq *= n.lacunarity;
  }
  // The stretch by 1.5 uses more of the range, since summed octaves rarely peak together: 0.5
  // becomes 0.75, and anything past about 0.67 is clipped to 1.
  const float rolling = std::clamp(sum / norm * 1.5f, -1.0f, 1.0f);
  if (n.ridged <= 0.0f) return rolling;
  return Lerp(rolling, ridgedSum / norm, n.ridged);
}

// Lake values worked out once before the grid loop, so the shore sampling in LakeLevel is not
// repeated for each grid sample.
struct LakeShape {
  glm::vec2 center;
  float radius;
  float depth;
  float level;
};

// The ground before the track and lakes are cut into it: base, noise, the rim and the raised features.
float OpenGround(const TerrainParams& t, const std::vector<const Feature*>& raised, float x, float z) {
  float h = t.baseHeightM + t.noise.amplitudeM * FractalNoise(t.noise, t.seed, x, z);
  const glm::vec2 o = t.OriginM();
  const float size = t.SizeM();
  // Distance to the nearest side of the world, negative outside it. Lake shores may be sampled out
  // there, which is why the rim below limits it to 0.
  const float edge = std::min(std::min(x - o.x, o.x + size - x), std::min(z - o.y, o.y + size - z));
  if (t.rimWidthM > 0.0f && edge < t.rimWidthM) {
    // u runs from 0 at the rim's inner edge to 1 at the world's edge, and squaring it makes the
    // rise start level. With a 90 m wide, 30 m high rim, a point 45 m from the edge gains 30 *
    // 0.25 = 7.5 m.
    const float u = 1.0f - std::max(edge, 0.0f) / t.rimWidthM;
    h += t.rimHeightM * u * u;
  }
  const glm::vec2 p(x, z);
  for (const Feature* f : raised) {
    switch (f->kind) {
      case FeatureKind::Hill: h += f->heightM * Bump(glm::length(p - f->center) / f->radiusM); break;
      case FeatureKind::Plateau:
        // Level out to 0.72 of the radius, with the whole height lost over the remaining 0.28,
        // which makes the sides steep.
        h += f->heightM * (1.0f - Smoothstep(0.72f, 1.0f, glm::length(p - f->center) / f->radiusM));
        break;
      // Distance to the segment rather than to the line gives the ridge rounded ends of the same
      // half width.
      case FeatureKind::Ridge: h += f->heightM * Bump(DistanceToSegment(p, f->center, f->end) / f->radiusM); break;
      default: break;
    }
  }
  return h;
}

// The pointers refer into t.features, so that vector must not change while the result is in use.
// Lakes, mud, fords and bridges are left out because they are cut in later steps.
std::vector<const Feature*> RaisedFeatures(const TerrainParams& t) {
  std::vector<const Feature*> raised;
  for (const Feature& f : t.features)
    if (f.kind == FeatureKind::Hill || f.kind == FeatureKind::Plateau || f.kind == FeatureKind::Ridge)
      raised.push_back(&f);
  return raised;
}

// A lake's surface sits just below the lowest point of its shore, so the water never spills over the bowl.
float LakeLevel(const TerrainParams& t, const std::vector<const Feature*>& raised, const Feature& lake) {
  // Samples 16 shore points, 22.5 degrees apart, on the open ground and not on the carved grid.
  // Carving and water placement call this at different times and so still get the same level.
  float shore = 1e9f;
  for (int k = 0; k < 16; ++k) {
    const float a = k * kPi / 8.0f;
    const glm::vec2 q = lake.center + glm::vec2(std::cos(a), std::sin(a)) * lake.radiusM;
    shore = std::min(shore, OpenGround(t, raised, q.x, q.y));
  }
  return shore - 0.6f;
}

void CarveLake(float& h, const LakeShape& lake, glm::vec2 p) {
  const float u = glm::length(p - lake.center) / lake.radius;
  if (u < 1.0f) {
    // The floor lies at full depth out to 0.45 of the radius, then climbs to meet the existing
    // ground at the shore. Taking the minimum means the bowl only ever lowers ground.
    const float target = Lerp(lake.level - lake.depth, h, Smoothstep(0.45f, 1.0f, u));
    h = std::min(h, target);
  } else if (u < 1.6f) {
    // A low lip keeps the shore above the water out to the sheet's corners, so it never shows a floating edge.
    const float target = Lerp(lake.level + 0.6f, h, Smoothstep(1.3f, 1.6f, u));
    h = std::max(h, target);
  }
}

// Moving average over a window of `half` samples each side, ends clamped.
std::vector<float> Smooth(const std::vector<float>& v, int half) {
  const int n = static_cast<int>(v.size());
  if (half <= 0 || n == 0) return v;
  // Prefix sums make the cost independent of the window size. They are doubles because a long
  // running total in floats would lose the small differences being averaged.
  std::vector<double> prefix(n + 1, 0.0);
  for (int i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + v[i];
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) {
    // Near an end the window shrinks and the divisor shrinks with it: with half = 2, the first
    // output is the mean of samples 0 to 2.
    const int a = std::max(0, i - half), b = std::min(n - 1, i + half);
    out[i] = static_cast<float>((prefix[b + 1] - prefix[a]) / (b - a + 1));
  }
  return out;
}

// Local axes at a point of the route; dot products with forward and right give how far a place
// lies along and across the track.
struct RouteFrame {
  glm::vec2 center, forward, right;
};
RouteFrame FrameAt(const Route& r, float d) {
  const glm::vec2 f = r.ForwardAt(d);
  return {r.PointAt(d), f, RightOf(f)};
}


}  // namespace

// ---- Noise ---------------------------------------------------------------------------------------------

float GradientNoise(float x, float z, uint32_t seed) {
  // Floor comes before the integer cast because a cast rounds toward zero: x = -0.3 must fall in
  // cell -1 with a fraction of 0.7, not in cell 0.
  const float fx = std::floor(x), fz = std::floor(z);
  const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
  const float tx = x - fx, tz = z - fz;
  const auto& g = Gradients().g;
  auto dot = [&](int cx, int cz, float dx, float dz) {
    // Negative cell numbers wrap to large unsigned ones, which the hash takes like any other, so
    // noise carries on across the origin.
    const glm::vec2 gr = g[Hash32(static_cast<uint32_t>(cx), static_cast<uint32_t>(cz), seed) & 63u];
    return gr.x * dx + gr.y * dz;
  };
  const float n00 = dot(ix, iz, tx, tz), n10 = dot(ix + 1, iz, tx - 1, tz);
  const float n01 = dot(ix, iz + 1, tx, tz - 1), n11 = dot(ix + 1, iz + 1, tx - 1, tz - 1);
  const float u = Fade(tx), v = Fade(tz);
  // With unit gradients the blend peaks at about 0.707, so the factor 1.41 brings the range to
  // about -1..1.
  return 1.41f * Lerp(Lerp(n00, n10, u), Lerp(n01, n11, u), v);
}

// ---- Grid ----------------------------------------------------------------------------------------------

float GroundGrid::SlopeDegreesAt(float x, float z) const {
  // Heights a cell either side: the ground a prop stands on, smoothed over its footprint.
  const float e = cellSizeM;
  const float dx = HeightAt(x + e, z) - HeightAt(x - e, z);
  const float dz = HeightAt(x, z + e) - HeightAt(x, z - e);
  // The normal of a slope measured over 2 * e metres. With 2 m cells, a difference of 4 m along x
  // gives (-4, 4, 0), which is 45 degrees.
  const glm::vec3 normal = glm::normalize(glm::vec3(-dx, 2.0f * e, -dz));
  // Rounding can push the unit normal's y just past 1, where acos returns NaN; the clamp prevents
  // that.
  return std::acos(std::clamp(normal.y, -1.0f, 1.0f)) * 180.0f / kPi;
}

float GroundGrid::TrackDistanceAt(float x, float z) const {
  if (trackDistanceM.empty()) return kFarM;
  const int ix = std::clamp(static_cast<int>(mud::RoundToLong((x - originM.x) / cellSizeM)), 0, columns - 1);
  const int iz = std::clamp(static_cast<int>(mud::RoundToLong((z - originM.y) / cellSizeM)), 0, rows - 1);
  return trackDistanceM[static_cast<size_t>(iz) * columns + ix];
}

// XORs in each byte and multiplies, so order matters as well as content. It covers the grid's
// dimensions, cell size and raw height bits; the origin and the track distances are not part of
// it, so a change in those alone goes unnoticed.
uint64_t GroundGrid::Hash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(&columns, sizeof columns);
  mix(&rows, sizeof rows);
  mix(&cellSizeM, sizeof cellSizeM);
  mix(heightsM.data(), heightsM.size() * sizeof(float));
  return h;
}

// ---- Layout queries -------------------------------------------------------------------------------------

float LevelLayout::RoadHeightAt(float d) const {
  if (roadHeightM.empty()) return 0.0f;
  // Relies on the profile having one height every kStepM along the route. With 2 m steps, d = 5
  // gives f = 2.5, halfway between samples 2 and 3. Distances before the start or past the end
  // take the end heights.
  const float f = std::clamp(d / Route::kStepM, 0.0f, static_cast<float>(roadHeightM.size() - 1));
  const size_t i = std::min(static_cast<size_t>(f), roadHeightM.size() - 1);
  const size_t j = std::min(i + 1, roadHeightM.size() - 1);
  return Lerp(roadHeightM[i], roadHeightM[j], f - static_cast<float>(i));
}

glm::vec3 LevelLayout::OnTrack(const TrackPlace& place) const {
  const glm::vec2 p = place.positionM;
  // Off the centre line the ground itself is the track's surface (flat across the strip).
  return {p.x, terrain.HeightAt(p.x, p.y), p.y};
}

glm::vec3 LevelLayout::OnTrack(float d, float lateral) const {
  // Positive lateral is to the right of the driving direction. The height comes from the finished
  // grid, not from roadHeightM, so it includes cuts such as mud and river channels.
  const glm::vec2 p = route.PointAt(d) + RightOf(route.ForwardAt(d)) * lateral;
  return {p.x, terrain.HeightAt(p.x, p.y), p.y};
}

// ---- Ground ---------------------------------------------------------------------------------------------

namespace {

// The grid samples inside a world-space box (x and z), clamped to the grid: the one place the ground's
// stamps (track, bridges and fords, mud) turn a box into sample ranges.
struct CellBox {
  // The default is an empty range, and a box wholly outside the grid also ends up with its first
  // index above its last, so loops over it do nothing.
  int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
};
// Rounds the low side down and the high side up, so the range may hold samples slightly outside
// the box; callers must still test each sample's own distance.
CellBox CellsIn(const GroundGrid& g, glm::vec2 lo, glm::vec2 hi) {
  CellBox b;
  b.x0 = std::max(0, static_cast<int>(std::floor((lo.x - g.originM.x) / g.cellSizeM)));
  b.x1 = std::min(g.columns - 1, static_cast<int>(std::ceil((hi.x - g.originM.x) / g.cellSizeM)));
  b.z0 = std::max(0, static_cast<int>(std::floor((lo.y - g.originM.y) / g.cellSizeM)));
  b.z1 = std::min(g.rows - 1, static_cast<int>(std::ceil((hi.y - g.originM.y) / g.cellSizeM)));
  return b;
}

}  // namespace

namespace {

// The sizes the corridor is carved to, shared by the ground's stages and the features placed on it.
struct CorridorSizes {
  float flatHalfM = 0.0f;     // half the flat strip: a little wider than the track so wheels stay on the flat
  float shoulderMaxM = 0.0f;  // the widest bank the corridor may take
  float reachM = 0.0f;        // how far from the centre line the corridor touches the ground
};
CorridorSizes CorridorSizesOf(const TrackShape& track) {
  CorridorSizes c;
  c.flatHalfM = track.widthM * 0.5f + 0.5f;
  c.shoulderMaxM = std::max(track.shoulderM, std::min(60.0f, track.bankRatio * 25.0f));
  c.reachM = c.flatHalfM + c.shoulderMaxM;
  return c;
}

glm::vec2 SamplePosition(const GroundGrid& g, int ix, int iz) { return g.originM + glm::vec2(ix, iz) * g.cellSizeM; }

// The open ground: noise, rim and raised features, with the lakes' bowls carved into it.
void RaiseOpenGround(const TerrainParams& tp, GroundGrid& g) {
  const std::vector<const Feature*> raised = RaisedFeatures(tp);
  std::vector<LakeShape> lakes;
  for (const Feature& f : tp.features)
    if (f.kind == FeatureKind::Lake) lakes.push_back({f.center, f.radiusM, f.heightM, LakeLevel(tp, raised, f)});

  for (int iz = 0; iz < g.rows; ++iz) {
    for (int ix = 0; ix < g.columns; ++ix) {
      const glm::vec2 p = SamplePosition(g, ix, iz);
      float h = OpenGround(tp, raised, p.x, p.y);
      for (const LakeShape& lake : lakes) CarveLake(h, lake, p);
      g.heightsM[static_cast<size_t>(iz) * g.columns + ix] = h;
    }
  }
}

// The track's height per route sample: the ground's, smoothed, flattened over bridges and fords, graded,
// rounded over crests, and dipped through the fords.
std::vector<float> GradeRoadProfile(const TerrainParams& tp, const Route& route, const GroundGrid& g) {
  const TrackShape& track = tp.track;
  const auto& samples = route.Samples();
  const size_t n = samples.size();
  std::vector<float> profile(n);
  for (size_t i = 0; i < n; ++i) profile[i] = g.HeightAt(samples[i].x, samples[i].y);
  profile = Smooth(profile, static_cast<int>(track.smoothingM * 0.5f / Route::kStepM));
  const std::vector<float> base = profile;
  for (const Feature& f : tp.features) {
    if (f.kind != FeatureKind::Ford && f.kind != FeatureKind::Bridge) continue;
    const float hc = base[std::min(n - 1, static_cast<size_t>(f.atM / Route::kStepM))];
    for (size_t i = 0; i < n; ++i) {
      const float dd = std::abs(route.DistanceOfSample(i) - f.atM);
      const float w = 1.0f - Smoothstep(f.radiusM + 14.0f, f.radiusM + 40.0f, dd);
      profile[i] = Lerp(profile[i], hc, w);
    }
  }
  const float maxStep = track.maxGradePercent / 100.0f * Route::kStepM;
  for (size_t i = 1; i < n; ++i) profile[i] = std::clamp(profile[i], profile[i - 1] - maxStep, profile[i - 1] + maxStep);
  for (size_t i = n - 1; i-- > 0;) profile[i] = std::clamp(profile[i], profile[i + 1] - maxStep, profile[i + 1] + maxStep);
  // Rounds off the grade limiter's corners into long vertical curves, so a car at speed stays on the ground
  // over a crest; an average of grade-limited values keeps within the limit.
  profile = Smooth(Smooth(Smooth(profile, 6), 6), 6);
  for (const Feature& f : tp.features) {
    if (f.kind != FeatureKind::Ford) continue;
    for (size_t i = 0; i < n; ++i)
      profile[i] -= f.heightM * Bump(std::abs(route.DistanceOfSample(i) - f.atM) / f.radiusM);
  }
  return profile;
}

// Each sample near the route gets its distance to the centre line (into the grid's trackDistanceM) and the
// route distance of its nearest point (returned). A coarse pass over 8 m chords finds which stretch is
// nearest; a fine pass over the 2 m samples near it gives the exact distance. Much cheaper than testing
// every fine segment against every sample.
std::vector<float> MeasureCorridor(const Route& route, float reachM, GroundGrid& g) {
  const auto& samples = route.Samples();
  const size_t n = samples.size();
  const size_t count = g.heightsM.size();
  std::vector<float> nearestS(count, 0.0f);
  constexpr size_t kCoarse = 4;
  std::vector<size_t> coarse;
  for (size_t i = 0; i < n; i += kCoarse) coarse.push_back(i);
  if (coarse.back() != n - 1) coarse.push_back(n - 1);
  std::vector<float> coarseDist(count, kFarM);
  for (size_t c = 0; c + 1 < coarse.size(); ++c) {
    const glm::vec2 a = samples[coarse[c]], b = samples[coarse[c + 1]];
    const float sa = route.DistanceOfSample(coarse[c]), sb = route.DistanceOfSample(coarse[c + 1]);
    const glm::vec2 lo = glm::min(a, b) - glm::vec2(reachM + 2.0f), hi = glm::max(a, b) + glm::vec2(reachM + 2.0f);
    const CellBox box = CellsIn(g, lo, hi);
    for (int iz = box.z0; iz <= box.z1; ++iz) {
      for (int ix = box.x0; ix <= box.x1; ++ix) {
        const size_t k = static_cast<size_t>(iz) * g.columns + ix;
        float t;
        const float dist = DistanceToSegment(SamplePosition(g, ix, iz), a, b, &t);
        if (dist < coarseDist[k]) {
          coarseDist[k] = dist;
          nearestS[k] = sa + (sb - sa) * t;
        }
      }
    }
  }
  for (size_t k = 0; k < count; ++k) {
    if (coarseDist[k] > reachM + 2.0f) continue;
    const glm::vec2 p = g.originM + glm::vec2(static_cast<float>(k % g.columns), static_cast<float>(k / g.columns)) *
                                        g.cellSizeM;
    const size_t first = static_cast<size_t>(std::max(0.0f, nearestS[k] - 10.0f) / Route::kStepM);
    const size_t last = std::min(n - 1, static_cast<size_t>((nearestS[k] + 10.0f) / Route::kStepM) + 1);
    float best = kFarM, bestS = nearestS[k];
    for (size_t i = first; i < last; ++i) {
      float t;
      const float dist = DistanceToSegment(p, samples[i], samples[i + 1], &t);
      if (dist < best) {
        best = dist;
        bestS = route.DistanceOfSample(i) + (route.DistanceOfSample(i + 1) - route.DistanceOfSample(i)) * t;
      }
    }
    g.trackDistanceM[k] = best;
    nearestS[k] = bestS;
  }
  return nearestS;
}

// The ground near the route takes the road's height on the flat strip and blends back to its own over
// the bank.
void CarveCorridor(const TrackShape& track, const CorridorSizes& sizes, const std::vector<float>& nearestS,
                   LevelLayout& L) {
  GroundGrid& g = L.terrain;
  for (size_t k = 0; k < g.heightsM.size(); ++k) {
    const float dist = g.trackDistanceM[k];
    if (dist >= sizes.reachM) continue;
    float& h = g.heightsM[k];
    const float road = L.RoadHeightAt(nearestS[k]);
    const float delta = h - road;
    // The bank widens with the height it has to make up, so cuttings and embankments stay climbable.
    const float shoulder = std::clamp(track.bankRatio * std::abs(delta), track.shoulderM, sizes.shoulderMaxM);
    if (dist <= sizes.flatHalfM) {
      h = road;
    } else if (dist < sizes.flatHalfM + shoulder) {
      h = road + delta * Smoothstep((dist - sizes.flatHalfM) / shoulder);
    }
  }
}

// River channels under bridges and basins round fords, cut after the corridor.
void CutWaterCrossings(const TerrainParams& tp, const CorridorSizes& sizes, LevelLayout& L) {
  GroundGrid& g = L.terrain;
  for (const Feature& f : tp.features) {
    if (f.kind != FeatureKind::Bridge && f.kind != FeatureKind::Ford) continue;
    const RouteFrame fr = FrameAt(L.route, f.atM);
    const float road = L.RoadHeightAt(f.atM) + (f.kind == FeatureKind::Ford ? f.heightM : 0.0f);
    const bool bridge = f.kind == FeatureKind::Bridge;
    const float bottom = bridge ? road - f.heightM : road - 0.1f - 0.6f;
    const float waterLevel = bridge ? bottom + std::min(1.5f, 0.4f * f.heightM) : road - 0.1f;
    const float acrossFull = bridge ? 100.0f : sizes.flatHalfM + tp.track.shoulderM + 6.0f;
    const float acrossFade = bridge ? 30.0f : 4.0f;
    const float alongReach = f.radiusM * (bridge ? 1.0f : 1.3f);
    const float boxR = std::max(alongReach, acrossFull + acrossFade) * 1.5f + 4.0f;
    const CellBox box = CellsIn(g, fr.center - glm::vec2(boxR), fr.center + glm::vec2(boxR));
    for (int iz = box.z0; iz <= box.z1; ++iz) {
      for (int ix = box.x0; ix <= box.x1; ++ix) {
        const size_t k = static_cast<size_t>(iz) * g.columns + ix;
        const glm::vec2 p = SamplePosition(g, ix, iz);
        const float along = std::abs(glm::dot(p - fr.center, fr.forward));
        const float across = std::abs(glm::dot(p - fr.center, fr.right));
        float& h = g.heightsM[k];
        if (bridge) {
          const float depth = (1.0f - Smoothstep(0.6f, 1.0f, along / f.radiusM)) *
                              (1.0f - Smoothstep(acrossFull, acrossFull + acrossFade, across));
          h = std::min(h, Lerp(h, bottom, depth));
        } else {
          if (g.trackDistanceM[k] <= sizes.flatHalfM) continue;  // the dipped track itself stays as graded
          const float u = std::max(along / f.radiusM, across / acrossFull);
          if (u < 1.0f) {
            h = std::min(h, Lerp(bottom, h, Smoothstep(0.7f, 1.0f, u)));
          } else if (u < 1.3f) {
            h = std::max(h, Lerp(waterLevel + 0.3f, h, Smoothstep(1.0f, 1.3f, u)));
          }
        }
      }
    }
  }
}

// Mud: soft dips, on the track or off it.
void SinkMud(const TerrainParams& tp, GroundGrid& g) {
  for (const Feature& f : tp.features) {
    if (f.kind != FeatureKind::Mud) continue;
    const CellBox box = CellsIn(g, f.center - glm::vec2(f.radiusM), f.center + glm::vec2(f.radiusM));
    for (int iz = box.z0; iz <= box.z1; ++iz)
      for (int ix = box.x0; ix <= box.x1; ++ix) {
        const glm::vec2 p = SamplePosition(g, ix, iz);
        g.heightsM[static_cast<size_t>(iz) * g.columns + ix] -= f.heightM * Bump(glm::length(p - f.center) / f.radiusM);
      }
  }
}

}  // namespace

void GenerateGround(const LevelData& level, LevelLayout& L) {
  const TerrainParams& tp = level.terrain;
  L.route = Route(level.routeControlM);

  GroundGrid& g = L.terrain;
  g.columns = g.rows = tp.cells + 1;
  g.cellSizeM = tp.cellSizeM;
  g.originM = tp.OriginM();
  const size_t count = static_cast<size_t>(g.columns) * g.rows;
  g.heightsM.assign(count, 0.0f);
  g.trackDistanceM.assign(count, kFarM);

  RaiseOpenGround(tp, g);
  L.roadHeightM = GradeRoadProfile(tp, L.route, g);
  const CorridorSizes sizes = CorridorSizesOf(tp.track);
  const std::vector<float> nearestS = MeasureCorridor(L.route, sizes.reachM, g);
  CarveCorridor(tp.track, sizes, nearestS, L);
  CutWaterCrossings(tp, sizes, L);
  SinkMud(tp, g);
}

// ---- Water, decks, ramps, zones --------------------------------------------------------------------------

namespace {

ZoneKind WaterZoneKind(const LevelData& level) { return level.theme.waterGlows ? ZoneKind::Lava : ZoneKind::Water; }

// A lake's sheet at its shore's level, and the zone under it that fails a car sinking in.
void PlaceLake(const LevelData& level, const std::vector<const Feature*>& raised, const Feature& f, LevelLayout& L) {
  const float surface = LakeLevel(level.terrain, raised, f);
  L.water.push_back({WaterKind::Lake, f.center, glm::vec2(f.radiusM), 0.0f, surface, f.radiusM});
  const float bottom = surface - f.heightM;
  FailureZone z;
  z.kind = WaterZoneKind(level);
  z.centerM = {f.center.x, (bottom - 1.0f + surface - 0.3f) * 0.5f, f.center.y};
  z.sizeM = {f.radiusM * 1.2f, (surface - 0.3f) - (bottom - 1.0f), f.radiusM * 1.2f};
  z.fromFeature = true;
  L.failureZones.push_back(z);
}

// A ford's shallow sheet across the dipped track.
void PlaceFord(const TerrainParams& tp, float flatHalfM, const Feature& f, LevelLayout& L) {
  const RouteFrame fr = FrameAt(L.route, f.atM);
  const float road = L.RoadHeightAt(f.atM) + f.heightM;
  const float across = flatHalfM + tp.track.shoulderM + 6.0f;
  L.water.push_back({WaterKind::Ford, fr.center, glm::vec2(across, f.radiusM), L.route.HeadingAt(f.atM), road - 0.1f,
                     0.0f});
}

// A bridge: the river's sheet along its channel, the deck over it, and the gorge's failure zone.
void PlaceBridge(const LevelData& level, const Feature& f, LevelLayout& L) {
  const TerrainParams& tp = level.terrain;
  const GroundGrid& g = L.terrain;
  const RouteFrame fr = FrameAt(L.route, f.atM);
  const float heading = L.route.HeadingAt(f.atM);
  const float road = L.RoadHeightAt(f.atM);
  const float bottom = road - f.heightM;
  const float surface = bottom + std::min(1.5f, 0.4f * f.heightM);
  // The sheet runs along the channel only as far as the channel holds it: it stops where the ground
  // rises out of the water or falls away below the channel's floor (a valley the river would drain into).
  float reach[2] = {0.0f, 0.0f};
  for (int side = 0; side < 2; ++side) {
    const float sign = side == 0 ? -1.0f : 1.0f;
    for (float a = 0.0f; a <= 128.0f; a += 2.0f) {
      const glm::vec2 q = fr.center + fr.right * (sign * a);
      const float h = g.HeightAt(q.x, q.y);
      if (a > 2.0f * f.radiusM && (h > surface + 0.2f || h < bottom - 0.5f)) break;
      reach[side] = a;
    }
  }
  const glm::vec2 mid = fr.center + fr.right * (0.5f * (reach[1] - reach[0]));
  const float halfAcross = 0.5f * (reach[0] + reach[1]) + 1.0f;
  L.water.push_back({WaterKind::River, mid, glm::vec2(halfAcross, f.radiusM * 0.8f), heading, surface, 0.0f});
  BridgeDeck deck;
  deck.topCenterM = {fr.center.x, road, fr.center.y};
  deck.headingDeg = heading;
  deck.lengthM = 2.0f * f.radiusM + 8.0f;
  deck.widthM = tp.track.widthM + 2.0f;
  L.bridges.push_back(deck);
  // The gorge fails the level whether or not water reaches a given stretch of it; the zone stays well
  // under the deck so a car on the bridge never touches it.
  FailureZone z;
  z.kind = WaterZoneKind(level);
  const float zoneTop = std::min(std::max(surface - 0.3f, bottom + 1.2f), road - 1.2f);
  const float zoneBottom = g.MinHeight() - 2.0f;
  z.centerM = {fr.center.x, 0.5f * (zoneTop + zoneBottom), fr.center.y};
  z.sizeM = {240.0f, zoneTop - zoneBottom, f.radiusM * 1.2f};
  z.yawDeg = heading;
  z.fromFeature = true;
  L.failureZones.push_back(z);
}

// Each stunt ramp set on the track's grade, its lip where a car leaves it.
void PlaceRamps(const LevelData& level, LevelLayout& L) {
  for (const StuntRamp& r : level.ramps) {
    PlacedRamp p;
    p.ramp = r;
    const float d = r.place.atM;
    p.headingDeg = L.route.HeadingAt(d);
    p.baseCenterM = L.OnTrack(d, r.offsetM);
    const float grade = (L.RoadHeightAt(d + 3.0f) - L.RoadHeightAt(d - 3.0f)) / 6.0f;
    p.roadPitchDeg = std::atan(grade) * 180.0f / kPi;
    const glm::vec2 f2 = ForwardFromHeading(p.headingDeg);
    const glm::vec3 along = glm::normalize(glm::vec3(f2.x, grade, f2.y));
    p.lipCenterM = p.baseCenterM + along * r.lengthM + glm::vec3(0.0f, r.heightM, 0.0f);
    L.ramps.push_back(p);
  }
}

// The world's edges: slabs just inside the rim and a floor under everything, so a car that leaves the
// world (over the rim or through a gap) fails instead of falling for ever.
void CloseWorldEdges(LevelLayout& L) {
  const GroundGrid& g = L.terrain;
  const float lo = g.MinHeight() - 20.0f, hi = g.MaxHeight() + 60.0f;
  const float size = g.SizeXM();
  const glm::vec2 c = g.originM + glm::vec2(size * 0.5f);
  const float t = 30.0f;
  auto slab = [&](glm::vec3 center, glm::vec3 sz) {
    FailureZone z;
    z.kind = ZoneKind::Bounds;
    z.centerM = center;
    z.sizeM = sz;
    z.fromFeature = true;
    L.failureZones.push_back(z);
  };
  const float midY = (lo + hi) * 0.5f, spanY = hi - lo;
  slab({c.x, midY, g.originM.y + t * 0.5f}, {size, spanY, t});
  slab({c.x, midY, g.originM.y + size - t * 0.5f}, {size, spanY, t});
  slab({g.originM.x + t * 0.5f, midY, c.y}, {t, spanY, size});
  slab({g.originM.x + size - t * 0.5f, midY, c.y}, {t, spanY, size});
  slab({c.x, g.MinHeight() - 12.0f, c.y}, {size, 10.0f, size});
}

}  // namespace

void PlaceTrackFeatures(const LevelData& level, LevelLayout& L) {
  const TerrainParams& tp = level.terrain;
  const float flatHalf = CorridorSizesOf(tp.track).flatHalfM;
  L.water.clear();
  L.bridges.clear();
  L.mud.clear();
  L.ramps.clear();
  L.failureZones = level.failureZones;
  // The file gives a zone's height above the ground under its centre (authors cannot know the ground's).
  for (FailureZone& z : L.failureZones) z.centerM.y += L.terrain.HeightAt(z.centerM.x, z.centerM.z);
  const std::vector<const Feature*> raised = RaisedFeatures(tp);

  for (const Feature& f : tp.features) {
    switch (f.kind) {
      case FeatureKind::Lake: PlaceLake(level, raised, f, L); break;
      case FeatureKind::Ford: PlaceFord(tp, flatHalf, f, L); break;
      case FeatureKind::Bridge: PlaceBridge(level, f, L); break;
      case FeatureKind::Mud: L.mud.push_back({f.center, f.radiusM}); break;
      default: break;
    }
  }
  PlaceRamps(level, L);
  CloseWorldEdges(L);
}

// ---- Props ------------------------------------------------------------------------------------------------

namespace {

using ClearPlaces = std::vector<std::pair<glm::vec2, float>>;  // centre and radius a prop keeps out of

// Places that must stay clear of props: the grid, gates, ramps and decks.
ClearPlaces PlacesKeptClear(const LevelData& level, const LevelLayout& L) {
  ClearPlaces keepClear;
  keepClear.push_back({level.start.positionM, 45.0f});
  keepClear.push_back({L.route.PointAt(level.start.atM + level.startGateAheadM), 18.0f});
  keepClear.push_back({level.finish.positionM, 20.0f});
  for (const Checkpoint& cp : level.checkpoints) keepClear.push_back({cp.place.positionM, cp.widthM * 0.5f + 8.0f});
  for (const PlacedRamp& r : L.ramps)
    keepClear.push_back({glm::vec2(r.lipCenterM.x, r.lipCenterM.z), r.ramp.lengthM + r.ramp.zoneLengthM * 0.5f});
  for (const BridgeDeck& b : L.bridges) keepClear.push_back({glm::vec2(b.topCenterM.x, b.topCenterM.z), b.lengthM});
  return keepClear;
}

// Whether a point at ground height h is in or beside any of the level's water.
bool InWater(const std::vector<WaterBody>& water, glm::vec2 p, float h) {
  for (const WaterBody& w : water) {
    const glm::vec2 f = ForwardFromHeading(w.headingDeg), r = RightOf(f);
    const glm::vec2 d = p - w.centerM;
    if (w.kind == WaterKind::Lake) {
      if (glm::length(d) < w.radiusM * 1.6f && h < w.levelM + 0.6f) return true;
    } else if (std::abs(glm::dot(d, r)) < w.halfSizeM.x + 8.0f && std::abs(glm::dot(d, f)) < w.halfSizeM.y + 8.0f) {
      return true;
    }
  }
  return false;
}

// The share of each layer's density kept, so the whole scatter stays within a budget and the biggest
// levels still draw quickly.
float PropThinning(const Theme& theme, const GroundGrid& g) {
  constexpr float kMaxProps = 2800.0f;
  float wanted = 0.0f;
  const float areaHa = g.SizeXM() * g.SizeZM() / 10000.0f;
  for (const PropLayer& p : theme.props) wanted += p.perHectare * areaHa * 0.6f;
  return wanted > kMaxProps ? kMaxProps / wanted : 1.0f;
}

// One theme layer's props on a jittered grid of its spacing, where the ground is dry, gentle enough and
// clear of the track and the kept places.
void ScatterLayer(const LevelData& level, size_t li, float density, const ClearPlaces& keepClear, LevelLayout& L) {
  const PropLayer& layer = level.theme.props[li];
  const GroundGrid& g = L.terrain;
  const TrackShape& track = level.terrain.track;
  const uint32_t seed = level.terrain.seed;
  const float spacing = 100.0f / std::sqrt(density);
  const float maxSlope = layer.kind == PropKind::Rock ? 50.0f : 32.0f;
  const int steps = static_cast<int>(g.SizeXM() / spacing);
  for (int jz = 0; jz < steps; ++jz) {
    for (int jx = 0; jx < steps; ++jx) {
      const uint32_t a = static_cast<uint32_t>(jx), b = static_cast<uint32_t>(jz), s = seed * 31u + static_cast<uint32_t>(li);
      if (Hash01(a, b, s ^ 0x51u) > 0.85f) continue;  // a few gaps break the grid's regularity
      const glm::vec2 p = g.originM + glm::vec2(jx + Hash01(a, b, s ^ 0x13u), jz + Hash01(a, b, s ^ 0x27u)) * spacing;
      if (p.x < g.originM.x + 4 || p.y < g.originM.y + 4 || p.x > g.originM.x + g.SizeXM() - 4 ||
          p.y > g.originM.y + g.SizeZM() - 4)
        continue;
      const float trackDist = g.TrackDistanceAt(p.x, p.y);
      if (trackDist < track.widthM * 0.5f + track.shoulderM + layer.clearanceM) continue;
      if (g.SlopeDegreesAt(p.x, p.y) > maxSlope) continue;
      const float h = g.HeightAt(p.x, p.y);
      if (InWater(L.water, p, h)) continue;
      bool clear = true;
      for (const auto& [c, r] : keepClear) clear = clear && glm::length(p - c) > r;
      if (!clear) continue;
      PropInstance prop;
      prop.kind = layer.kind;
      prop.layer = static_cast<int>(li);
      prop.positionM = {p.x, h, p.y};
      prop.yawDeg = Hash01(a, b, s ^ 0x77u) * 360.0f;
      prop.scale = Lerp(layer.minScale, layer.maxScale, Hash01(a, b, s ^ 0x3bu));
      prop.variant = Hash32(a, b, s ^ 0x99u) % 4u;
      prop.trackDistanceM = trackDist;
      L.props.push_back(prop);
    }
  }
}

// Posts along both edges of the track at the theme's spacing, with gaps at the start, the gates, the
// crossings and the ramps.
void PlaceFencePosts(const LevelData& level, LevelLayout& L) {
  const Theme& theme = level.theme;
  const GroundGrid& g = L.terrain;
  const TrackShape& track = level.terrain.track;
  std::vector<std::pair<float, float>> gaps;  // along-route spans without posts
  auto gap = [&](float at, float half) { gaps.push_back({at - half, at + half}); };
  gap(level.start.atM, 40.0f);
  gap(level.start.atM + level.startGateAheadM, 10.0f);
  gap(level.finish.atM, 12.0f);
  for (const Checkpoint& cp : level.checkpoints) gap(cp.place.atM, 10.0f);
  for (const Feature& f : level.terrain.features)
    if (f.kind == FeatureKind::Bridge || f.kind == FeatureKind::Ford) gap(f.atM, f.radiusM + 8.0f);
  for (const StuntRamp& r : level.ramps) gap(r.place.atM + r.lengthM * 0.5f, r.lengthM + 6.0f);
  const float lateral = track.widthM * 0.5f + 1.6f;
  for (float d = 0.0f; d <= L.route.LengthM(); d += theme.fenceSpacingM) {
    bool open = false;
    for (const auto& [a, b] : gaps) open = open || (d >= a && d <= b);
    if (open) continue;
    for (float side : {-1.0f, 1.0f}) {
      const glm::vec3 p = L.OnTrack(d, side * lateral);
      if (g.TrackDistanceAt(p.x, p.z) < lateral - 1.0f) continue;  // another pass of the track runs here
      L.fencePosts.push_back({p, L.route.HeadingAt(d)});
    }
  }
}

}  // namespace

void ScatterProps(const LevelData& level, LevelLayout& L) {
  const Theme& theme = level.theme;
  L.props.clear();
  L.fencePosts.clear();
  const ClearPlaces keepClear = PlacesKeptClear(level, L);
  const float thin = PropThinning(theme, L.terrain);
  for (size_t li = 0; li < theme.props.size(); ++li) {
    const float density = theme.props[li].perHectare * thin;
    if (density <= 0.0f) continue;
    ScatterLayer(level, li, density, keepClear, L);
  }
  if (theme.fenceSpacingM > 0.0f) PlaceFencePosts(level, L);
}

void LayRacingLines(const LevelData& level, LevelLayout& L) {
  L.racingLines = level.racingLines;
  for (RacingLine& line : L.racingLines) {
    line.waypointsM.clear();
    // spacingM must be above zero, or d would not advance and the loop would not end.
    for (float d = 0.0f; d < L.route.LengthM(); d += line.spacingM) line.waypointsM.push_back(L.OnTrack(d, line.offsetM));
    // The route's end is added on its own, so the last gap may be shorter: 100 m at 8 m spacing
    // gives points up to 96, then 100. The strict comparison in the loop keeps the end from
    // appearing twice.
    line.waypointsM.push_back(L.OnTrack(L.route.LengthM(), line.offsetM));
  }
}

// The first three passes must keep this order: placing features reads the route, road and grid,
// and the scatter reads the water, ramps and decks. The racing lines need only the route and the
// finished grid.
LevelLayout BuildLayout(const LevelData& level) {
  LevelLayout layout;
  GenerateGround(level, layout);
  PlaceTrackFeatures(level, layout);
  ScatterProps(level, layout);
  LayRacingLines(level, layout);
  return layout;
}

}  // namespace game::levels
