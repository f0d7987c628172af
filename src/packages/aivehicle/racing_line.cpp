// Racing line: spline smoothing and resampling, projections, curvature and bend speeds, the speed profile
// and progress tracking.
#include "packages/aivehicle/racing_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/log.h"
#include "engine/core/rounding.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mud::ai {

namespace {

float HorizontalLength2(const glm::vec3& v) { return v.x * v.x + v.z * v.z; }

glm::vec3 Horizontal(const glm::vec3& v) { return glm::vec3(v.x, 0.0f, v.z); }

// Centripetal Catmull-Rom between p1 and p2 (Barry and Goldman's form); u runs 0..1 over the knot interval.
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float u) {
  auto knot = [](const glm::vec3& a, const glm::vec3& b) {
    return std::max(std::sqrt(glm::length(b - a)), 1e-3f);
  };
  const float t0 = 0.0f, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  const float t = t1 + (t2 - t1) * u;
  const glm::vec3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
  const glm::vec3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
  const glm::vec3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
  const glm::vec3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
  const glm::vec3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
  return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

}  // namespace

// ---------------------------------------------------------------------------------------------- building

RacingLine::RacingLine(std::vector<Waypoint> waypoints, bool closedLoop, float defaultWidthMeters)
    : closed_(closedLoop) {
  if (!KeepWaypoints(waypoints, defaultWidthMeters)) return;
  SampleCurve();
  const std::vector<std::pair<float, float>> caps = MeasureCurve();
  if (!(lengthMeters_ > 0.0f)) {
    samples_.clear();
    return;
  }
  Resample(caps);
  FinishSamples();
}

bool RacingLine::KeepWaypoints(std::vector<Waypoint>& waypoints, float defaultWidthMeters) {
  if (!(defaultWidthMeters > 0.0f)) defaultWidthMeters = kDefaultWidthMeters;
  // Drop points that repeat their predecessor (they would give zero-length knots), and bad numbers.
  for (Waypoint& w : waypoints) {
    const glm::vec3 p = w.positionWorld;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    if (!(w.widthMeters > 0.0f) || !std::isfinite(w.widthMeters)) w.widthMeters = defaultWidthMeters;
    if (!(w.targetSpeedMps > 0.0f) || !std::isfinite(w.targetSpeedMps)) w.targetSpeedMps = 0.0f;
    if (!waypoints_.empty() && glm::length(p - waypoints_.back().positionWorld) < 0.01f) continue;
    waypoints_.push_back(w);
  }
  if (closed_ && waypoints_.size() > 2 &&
      glm::length(waypoints_.front().positionWorld - waypoints_.back().positionWorld) < 0.01f)
    waypoints_.pop_back();
  const size_t n = waypoints_.size();
  if (n < 2 || (closed_ && n < 3)) {
    Log::Line("aivehicle: a racing line needs at least " + std::string(closed_ ? "3" : "2") +
              " distinct waypoints; the drivers will stand still");
    waypoints_.clear();
    return false;
  }
  return true;
}

void RacingLine::SampleCurve() {
  const size_t n = waypoints_.size();
  auto wp = [&](long i) -> const glm::vec3& { return waypoints_[static_cast<size_t>((i % long(n) + long(n)) % long(n))].positionWorld; };
  const size_t segments = closed_ ? n : n - 1;
  for (size_t s = 0; s < segments; ++s) {
    const long i = static_cast<long>(s);
    const glm::vec3 p1 = wp(i), p2 = wp(i + 1);
    // An open line's ends continue straight on, mirrored, so the curve leaves its end points cleanly.
    const glm::vec3 p0 = (!closed_ && s == 0) ? p1 * 2.0f - p2 : wp(i - 1);
    const glm::vec3 p3 = (!closed_ && s + 2 >= n) ? p2 * 2.0f - p1 : wp(i + 2);
    const Waypoint& a = waypoints_[s];
    const Waypoint& b = waypoints_[(s + 1) % n];
    // Four times finer than the final spacing, so resampling along chords stays within a millimetre of the curve.
    const int steps = std::max(1, static_cast<int>(std::ceil(4.0f * glm::length(p2 - p1) / kSampleSpacingMeters)));
    for (int k = 0; k < steps; ++k) {
      const float u = float(k) / float(steps);
      Sample sample;
      sample.positionWorld = CatmullRom(p0, p1, p2, p3, u);
      sample.widthMeters = a.widthMeters + (b.widthMeters - a.widthMeters) * u;
      // A designer's speed holds at its own point; the drivers brake for it like for a bend.
      sample.targetSpeedMps = k == 0 ? a.targetSpeedMps : 0.0f;
      sample.distanceMeters = 0.0f;
      samples_.push_back(sample);
    }
  }
  if (!closed_) {
    const Waypoint& last = waypoints_.back();
    samples_.push_back(Sample{last.positionWorld, 0.0f, last.widthMeters, last.targetSpeedMps, glm::vec3(0.0f)});
  }
}

std::vector<std::pair<float, float>> RacingLine::MeasureCurve() {
  std::vector<Sample>& dense = samples_;
  float d = 0.0f;
  std::vector<std::pair<float, float>> caps;  // (distance, speed)
  for (size_t i = 0; i < dense.size(); ++i) {
    dense[i].distanceMeters = d;
    if (dense[i].targetSpeedMps > 0.0f) caps.emplace_back(d, dense[i].targetSpeedMps);
    const size_t next = i + 1 < dense.size() ? i + 1 : 0;
    if (i + 1 < dense.size() || closed_) d += glm::length(dense[next].positionWorld - dense[i].positionWorld);
  }
  lengthMeters_ = d;
  return caps;
}

void RacingLine::Resample(const std::vector<std::pair<float, float>>& caps) {
  // At one exact spacing, so finding the sample for a distance is a division, not a search.
  const std::vector<Sample>& dense = samples_;
  const size_t intervals = std::max<size_t>(closed_ ? 3 : 1, static_cast<size_t>(std::lround(lengthMeters_ / kSampleSpacingMeters)));
  spacingMeters_ = lengthMeters_ / float(intervals);
  std::vector<Sample> even;
  even.reserve(intervals + 1);
  size_t seg = 0;
  const size_t denseCount = dense.size();
  for (size_t k = 0; k < intervals + (closed_ ? 0 : 1); ++k) {
    const float at = std::min(float(k) * spacingMeters_, lengthMeters_);
    auto segEnd = [&](size_t i) { return i + 1 < denseCount ? dense[i + 1].distanceMeters : lengthMeters_; };
    while (seg + 1 < denseCount && segEnd(seg) < at) ++seg;
    const Sample& a = dense[seg];
    const Sample& b = dense[seg + 1 < denseCount ? seg + 1 : 0];
    const float len = segEnd(seg) - a.distanceMeters;
    const float t = len > 1e-6f ? std::clamp((at - a.distanceMeters) / len, 0.0f, 1.0f) : 0.0f;
    Sample e;
    e.positionWorld = a.positionWorld + (b.positionWorld - a.positionWorld) * t;
    e.widthMeters = a.widthMeters + (b.widthMeters - a.widthMeters) * t;
    e.distanceMeters = float(k) * spacingMeters_;
    e.targetSpeedMps = 0.0f;
    e.tangentWorld = glm::vec3(0.0f, 0.0f, -1.0f);
    even.push_back(e);
  }
  for (const auto& [at, speed] : caps) {
    size_t k = static_cast<size_t>(std::lround(at / spacingMeters_));
    k = closed_ ? k % even.size() : std::min(k, even.size() - 1);
    even[k].targetSpeedMps = even[k].targetSpeedMps > 0.0f ? std::min(even[k].targetSpeedMps, speed) : speed;
  }
  samples_ = std::move(even);
}

void RacingLine::FinishSamples() {
  // Directions of travel at the samples, from their neighbours: smooth from one segment to the next.
  const size_t count = samples_.size();
  for (size_t i = 0; i < count; ++i) {
    const size_t prev = i > 0 ? i - 1 : (closed_ ? count - 1 : 0);
    const size_t next = i + 1 < count ? i + 1 : (closed_ ? 0 : count - 1);
    const glm::vec3 v = Horizontal(samples_[next].positionWorld - samples_[prev].positionWorld);
    const float len2 = HorizontalLength2(v);
    samples_[i].tangentWorld = len2 > 1e-10f ? v / std::sqrt(len2) : glm::vec3(0.0f, 0.0f, -1.0f);
  }
  segments_.resize(IsValid() ? SegmentCount() : 0);
  for (size_t i = 0; i < segments_.size(); ++i) {
    Segment& g = segments_[i];
    g.startWorld = samples_[i].positionWorld;
    g.deltaWorld = samples_[i + 1 < count ? i + 1 : 0].positionWorld - g.startWorld;
    g.horizontal = Horizontal(g.deltaWorld);
    g.horizontalLength2 = HorizontalLength2(g.horizontal);
  }
}

RacingLine RacingLine::Through(const std::vector<glm::vec3>& positionsWorld, bool closedLoop) {
  std::vector<Waypoint> points;
  points.reserve(positionsWorld.size());
  for (const glm::vec3& p : positionsWorld) points.push_back(Waypoint{p, 0.0f, 0.0f});
  return RacingLine(std::move(points), closedLoop);
}

// ---------------------------------------------------------------------------------------------- queries

float RacingLine::Wrap(float d) const {
  if (!IsValid() || !std::isfinite(d)) return 0.0f;
  if (!closed_) return std::clamp(d, 0.0f, lengthMeters_);
  if (d >= 0.0f && d < lengthMeters_) return d;  // what fmod gives within the lap, without its cost
  d = std::fmod(d, lengthMeters_);
  if (d < 0.0f) d += lengthMeters_;
  return d >= lengthMeters_ ? 0.0f : d;
}

float RacingLine::Delta(float from, float to) const {
  float delta = to - from;
  // Within half a lap the remainder is the difference itself (exactly): the library is asked only beyond.
  if (closed_ && IsValid() && !(std::fabs(delta) <= 0.5f * lengthMeters_)) {
    delta = std::remainder(delta, lengthMeters_);
  }
  return delta;
}

size_t RacingLine::SegmentAt(float d) const {
  // Samples sit at exact multiples of the spacing.
  const size_t last = closed_ ? samples_.size() - 1 : samples_.size() - 2;
  if (!(d > 0.0f)) return 0;
  return std::min(static_cast<size_t>(d / spacingMeters_), last);
}

RacingLine::Bracket RacingLine::BracketAt(float d) const {
  d = Wrap(d);
  const size_t i = SegmentAt(d);
  const size_t j = i + 1 < samples_.size() ? i + 1 : 0;
  const float end = j == 0 ? lengthMeters_ : samples_[j].distanceMeters;
  const float len = end - samples_[i].distanceMeters;
  const float t = len > 1e-6f ? std::clamp((d - samples_[i].distanceMeters) / len, 0.0f, 1.0f) : 0.0f;
  return {i, j, t};
}

void RacingLine::ProjectOnSegment(size_t i, const glm::vec3& p, Closest& best) const {
  const Segment& g = segments_[i];
  // dot(Horizontal(p - start), horizontal) and HorizontalLength2(p - q) term by term (the height's term of the
  // dot is +0, kept so a -0 rounds alike), with the point's height left until it is kept: the same bits, for
  // less work on the many segments passed by.
  float t = 0.0f;
  if (g.horizontalLength2 > 1e-10f) {
    const float along = ((p.x - g.startWorld.x) * g.horizontal.x + 0.0f) + (p.z - g.startWorld.z) * g.horizontal.z;
    t = std::clamp(along / g.horizontalLength2, 0.0f, 1.0f);
  }
  const float qx = g.startWorld.x + g.deltaWorld.x * t, qz = g.startWorld.z + g.deltaWorld.z * t;
  const float gapX = p.x - qx, gapZ = p.z - qz;
  const float gap2 = gapX * gapX + gapZ * gapZ;
  if (gap2 >= best.gap2) return;
  best = Closest{i, t, glm::vec3(qx, g.startWorld.y + g.deltaWorld.y * t, qz), gap2};
}

LineProjection RacingLine::Describe(const glm::vec3& p, const Closest& c) const {
  LineProjection best;
  if (c.segment == Closest::kNone) return best;
  const Segment& g = segments_[c.segment];
  const Sample& a = samples_[c.segment];
  const size_t j = c.segment + 1 < samples_.size() ? c.segment + 1 : 0;
  const float segLen = (j == 0 ? lengthMeters_ : samples_[j].distanceMeters) - a.distanceMeters;
  best.distanceMeters = Wrap(a.distanceMeters + segLen * c.t);
  best.pointWorld = c.pointWorld;
  best.tangentWorld =
      g.horizontalLength2 > 1e-10f ? g.horizontal / std::sqrt(g.horizontalLength2) : glm::vec3(0.0f, 0.0f, -1.0f);
  const glm::vec3 right(-best.tangentWorld.z, 0.0f, best.tangentWorld.x);
  best.lateralMeters = glm::dot(Horizontal(p - c.pointWorld), right);
  best.gapMeters = std::sqrt(c.gap2);
  return best;
}

LineProjection RacingLine::Project(const glm::vec3& p) const {
  if (!IsValid()) return LineProjection{};
  Closest best;
  for (size_t i = 0; i < SegmentCount(); ++i) ProjectOnSegment(i, p, best);
  return Describe(p, best);
}

LineProjection RacingLine::ProjectNear(const glm::vec3& p, float hint, float back, float ahead) const {
  if (!IsValid()) return LineProjection{};
  const float span = std::max(0.0f, back) + std::max(0.0f, ahead);
  if (closed_ && span >= lengthMeters_) return Project(p);
  Closest closest;
  const float start = Wrap(hint - back);
  const size_t count = SegmentCount();
  size_t i = SegmentAt(start);
  for (size_t visited = 0; visited < count; ++visited) {
    if (visited > 0) {
      float along = samples_[i].distanceMeters - start;
      if (closed_ && along < 0.0f) along += lengthMeters_;
      if (along > span) break;
    }
    ProjectOnSegment(i, p, closest);
    if (++i >= count) {
      if (!closed_) break;
      i = 0;
    }
  }
  return Describe(p, closest);
}

std::pair<float, float> RacingLine::NearReach(float hint, float back, float ahead) const {
  if (!IsValid() || closed_) return {0.0f, lengthMeters_};
  // The search starts on the segment holding its first distance and looks at none starting more than the span
  // beyond it; an answer lies on one of those, so between the first one's start and the last one's end, which
  // a second spacing more leaves room for the rounding of every step.
  const float start = Wrap(hint - back);
  const float span = std::max(0.0f, back) + std::max(0.0f, ahead);
  return {samples_[SegmentAt(start)].distanceMeters, std::min(lengthMeters_, start + span + 2.0f * spacingMeters_)};
}

glm::vec3 RacingLine::PointAt(float d) const {
  if (!IsValid()) return glm::vec3(0.0f);
  const auto [i, j, t] = BracketAt(d);
  return samples_[i].positionWorld + (samples_[j].positionWorld - samples_[i].positionWorld) * t;
}

glm::vec3 RacingLine::TangentAt(float d) const {
  if (!IsValid()) return glm::vec3(0.0f, 0.0f, -1.0f);
  const auto [i, j, t] = BracketAt(d);
  const glm::vec3 v = samples_[i].tangentWorld + (samples_[j].tangentWorld - samples_[i].tangentWorld) * t;
  const float len2 = HorizontalLength2(v);
  return len2 > 1e-10f ? v / std::sqrt(len2) : samples_[i].tangentWorld;
}

glm::vec3 RacingLine::RightAt(float d) const {
  const glm::vec3 t = TangentAt(d);
  return glm::vec3(-t.z, 0.0f, t.x);
}

float RacingLine::WidthAt(float d) const {
  if (!IsValid()) return kDefaultWidthMeters;
  const auto [i, j, t] = BracketAt(d);
  return samples_[i].widthMeters + (samples_[j].widthMeters - samples_[i].widthMeters) * t;
}

float RacingLine::TargetSpeedAt(float d) const {
  if (!IsValid()) return 0.0f;
  // The sample nearest to the distance: a designer's speed sits on exactly one.
  const size_t k = static_cast<size_t>(mud::RoundToLong(Wrap(d) / spacingMeters_));
  return samples_[closed_ ? k % samples_.size() : std::min(k, samples_.size() - 1)].targetSpeedMps;
}

float RacingLine::CurvatureAt(float d, float span) const {
  if (!IsValid()) return 0.0f;
  span = std::max(span, 0.1f);
  float da = d - span, db = d + span;
  if (!closed_) {
    // Near an open line's ends the circle is taken over whatever line there is.
    da = std::max(0.0f, da);
    db = std::min(lengthMeters_, db);
    if (db - da < span) return 0.0f;
    d = 0.5f * (da + db);
  }
  const glm::vec3 a = Horizontal(PointAt(da)), b = Horizontal(PointAt(d)), c = Horizontal(PointAt(db));
  const glm::vec3 ab = b - a, ac = c - a, bc = c - b;
  const float cross = std::fabs(ab.x * ac.z - ab.z * ac.x);
  const float denom = glm::length(ab) * glm::length(bc) * glm::length(ac);
  return denom > 1e-6f ? 2.0f * cross / denom : 0.0f;
}

float RacingLine::BendSpeedMps(float d, float grip, float topSpeedMps, float gravityMps2) const {
  const float kappa = CurvatureAt(d);
  float v = topSpeedMps;
  if (kappa > 1e-5f && grip > 0.0f) v = std::min(v, std::sqrt(grip * gravityMps2 / kappa));
  const float cap = TargetSpeedAt(d);
  if (cap > 0.0f) v = std::min(v, cap);
  return v;
}

float RacingLine::YawAt(float d) const {
  const glm::vec3 t = TangentAt(d);
  return std::atan2(-t.x, -t.z);
}

// ---------------------------------------------------------------------------------------------- speed profile

SpeedProfile::SpeedProfile(const RacingLine& line, float gravityMps2)
    : lengthMeters_(line.LengthMeters()), gravity_(gravityMps2), closed_(line.closedLoop()) {
  if (!line.IsValid()) return;
  const size_t n = std::max<size_t>(2, static_cast<size_t>(std::ceil(lengthMeters_ / kStepMeters)) + (closed_ ? 0 : 1));
  stepMeters_ = closed_ ? lengthMeters_ / float(n) : lengthMeters_ / float(n - 1);
  samples_.resize(n);
  radii_.resize(n);
  capsSquared_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const float d = float(i) * stepMeters_;
    // The tightest of three neighbouring measurements, so a bend is never undersold between samples.
    float kappa = line.CurvatureAt(d);
    kappa = std::max(kappa, line.CurvatureAt(d - 0.5f * stepMeters_));
    kappa = std::max(kappa, line.CurvatureAt(d + 0.5f * stepMeters_));
    float cap = line.TargetSpeedAt(d);
    for (float off : {-0.5f * stepMeters_, 0.5f * stepMeters_}) {
      const float other = line.TargetSpeedAt(d + off);
      if (other > 0.0f) cap = cap > 0.0f ? std::min(cap, other) : other;
    }
    samples_[i] = Sample{kappa > 1e-5f ? 1.0f / kappa : 1e6f, cap};
    radii_[i] = samples_[i].radiusMeters;
    capsSquared_[i] = cap > 0.0f ? cap * cap : std::numeric_limits<float>::max();
  }
}

float SpeedProfile::BendSpeedSquared(const Sample& s, float grip, float top) const {
  float v2 = top * top;
  if (grip > 0.0f) v2 = std::min(v2, grip * gravity_ * s.radiusMeters);
  if (s.targetSpeedMps > 0.0f) v2 = std::min(v2, s.targetSpeedMps * s.targetSpeedMps);
  return std::max(v2, 1.0f);
}

// Each sample speaks for the stretch within half a step of it, so "here" is the sample nearest to the
// distance and a sample ahead starts to count half a step before it.
float SpeedProfile::BendSpeedAt(float d, float grip, float top) const {
  if (samples_.empty()) return 0.0f;
  return std::sqrt(BendSpeedSquared(samples_[NearestSample(d)], grip, top));
}

size_t SpeedProfile::NearestSample(float d) const {
  const size_t n = samples_.size();
  if (closed_) {
    if (!(d >= 0.0f && d < lengthMeters_)) d = std::fmod(d, lengthMeters_);  // fmod changes nothing within the lap
    if (d < 0.0f) d += lengthMeters_;
    return static_cast<size_t>(mud::RoundToLong(d / stepMeters_)) % n;
  }
  return std::min(static_cast<size_t>(mud::RoundToLong(std::clamp(d, 0.0f, lengthMeters_) / stepMeters_)), n - 1);
}

namespace detail {
// Four samples at a time where the processor can: each term is worked out as the one-at-a-time loop does, and a
// least that skips what is not less (a NaN) is the same whatever order the samples are taken in, up to the sign
// of a zero, which SafeSpeedAt's floor of 1 drops.
float LeastAhead(const float* radius, const float* cap, size_t run, float start, float gripG, float twoA, float s0,
                 float step, bool fourAtATime) {
  size_t k = 0;
  float m = start;
#if defined(__SSE2__)
  if (fourAtATime && run >= 8) {
    // min_ps(v, m) keeps m unless v < m, as std::min(m, v) does.
    __m128 least = _mm_set1_ps(start);
    const __m128 g = _mm_set1_ps(gripG), a = _mm_set1_ps(twoA), s = _mm_set1_ps(s0), st = _mm_set1_ps(step);
    __m128 index = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 four = _mm_set1_ps(4.0f);
    for (; k + 4 <= run; k += 4) {
      const __m128 bend = _mm_min_ps(_mm_loadu_ps(cap + k), _mm_mul_ps(g, _mm_loadu_ps(radius + k)));
      const __m128 v = _mm_add_ps(bend, _mm_mul_ps(a, _mm_add_ps(s, _mm_mul_ps(index, st))));
      least = _mm_min_ps(v, least);
      index = _mm_add_ps(index, four);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, least);
    for (float lane : lanes) m = std::min(m, lane);
  }
#endif
  for (; k < run; ++k) {
    const float bend = std::min(gripG * radius[k], cap[k]);
    m = std::min(m, bend + twoA * (s0 + float(k) * step));
  }
  return m;
}
}  // namespace detail

float SpeedProfile::SafeSpeedAt(float d, float grip, float brakeDecel, float top) const {
  if (samples_.empty()) return 0.0f;
  const size_t n = samples_.size();
  const float a = std::max(brakeDecel, 0.5f);
  if (closed_) {
    if (!(d >= 0.0f && d < lengthMeters_)) d = std::fmod(d, lengthMeters_);  // fmod changes nothing within the lap
    if (d < 0.0f) d += lengthMeters_;
  } else {
    d = std::clamp(d, 0.0f, lengthMeters_);
  }
  // Nothing beyond the distance that stops the car from its top speed can matter.
  const float reach = top * top / (2.0f * a) + stepMeters_;
  const size_t here = static_cast<size_t>(mud::RoundToLong(d / stepMeters_));
  float best = BendSpeedSquared(samples_[here % n], grip, top);
  // Ahead, the top-speed cap can never be the least (adding braking distance only raises it), so the scan
  // needs only the bends and the designer's caps: a tight, branch-free loop over one or two runs.
  const float gripG = std::max(grip, 0.0f) * gravity_;
  const float twoA = 2.0f * a;
  const size_t span = static_cast<size_t>(reach / stepMeters_) + 1;
  size_t first = here + 1;
  float s0 = (float(here) + 0.5f) * stepMeters_ - d;  // to where sample `first` starts to count (>= 0)
  size_t remaining = closed_ ? span : std::min(span, first < n ? n - first : 0);
  while (remaining > 0) {
    first %= n;
    const size_t run = std::min(remaining, n - first);
    const float* radius = radii_.data() + first;
    const float* cap = capsSquared_.data() + first;
    best = detail::LeastAhead(radius, cap, run, best, gripG, twoA, s0, stepMeters_);
    s0 += float(run) * stepMeters_;
    first += run;
    remaining -= run;
  }
  return std::sqrt(std::max(best, 1.0f));
}

// ---------------------------------------------------------------------------------------------- progress

namespace {
// A car moves well under a metre per 120 Hz step, so a few metres round the last point find it again;
// anything beyond the wide window is a teleport.
constexpr float kTrackBackMeters = 3.0f;
constexpr float kTrackAheadMeters = 6.0f;
// Off the line by more than this, the car may be nearer to a stretch outside the small window: look wider.
constexpr float kWidenGapMeters = 4.0f;
constexpr float kWideBackMeters = 15.0f;
constexpr float kWideAheadMeters = 30.0f;
// Farther than this from the locally found point, the car has left the stretch it was on.
constexpr float kRelocateGapMeters = 20.0f;

int LapOf(const RacingLine& line, float totalMeters) {
  if (!line.closedLoop()) return 0;
  return static_cast<int>(std::floor(totalMeters / line.LengthMeters()));
}
}  // namespace

void ProgressTracker::Reset(const RacingLine& line, const glm::vec3& positionWorld) {
  progress_ = Progress{};
  initialised_ = line.IsValid();
  if (!initialised_) return;
  const LineProjection p = line.Project(positionWorld);
  float d = p.distanceMeters;
  if (line.closedLoop() && d > 0.5f * line.LengthMeters()) d -= line.LengthMeters();
  progress_.totalMeters = d;
  progress_.lap = LapOf(line, d);
  progress_.lapMeters = p.distanceMeters;
  progress_.lateralMeters = p.lateralMeters;
  progress_.gapMeters = p.gapMeters;
}

const Progress& ProgressTracker::Update(const RacingLine& line, const glm::vec3& positionWorld) {
  if (!initialised_) {
    Reset(line, positionWorld);
    return progress_;
  }
  if (!line.IsValid()) return progress_;
  LineProjection p = line.ProjectNear(positionWorld, progress_.lapMeters, kTrackBackMeters, kTrackAheadMeters);
  if (p.gapMeters > kWidenGapMeters) {
    const LineProjection wide = line.ProjectNear(positionWorld, progress_.lapMeters, kWideBackMeters, kWideAheadMeters);
    if (wide.gapMeters < p.gapMeters) p = wide;
  }
  if (p.gapMeters > kRelocateGapMeters) {
    const LineProjection global = line.Project(positionWorld);
    if (global.gapMeters + 1.0f < p.gapMeters) p = global;
  }
  progress_.totalMeters += line.Delta(progress_.lapMeters, p.distanceMeters);
  progress_.lap = LapOf(line, progress_.totalMeters);
  progress_.lapMeters = p.distanceMeters;
  progress_.lateralMeters = p.lateralMeters;
  progress_.gapMeters = p.gapMeters;
  return progress_;
}

}  // namespace mud::ai
