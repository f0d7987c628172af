#include "game/levels/route.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::levels {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDenseStepM = 0.25f;  // the curve is walked this finely before it is resampled evenly
// Far beyond any level's segment (the level loader keeps routes inside the terrain); bounds the work and
// keeps the step count a valid int whatever points it is given.
constexpr float kMaxSegmentM = 50000.0f;

// The sample index at a distance, clamped to [0, last]; a distance that is not a number reads as 0.
size_t SampleIndex(float distanceM, size_t last) {
  const float i = distanceM / Route::kStepM;
  if (!(i > 0.0f)) return 0;
  return i >= static_cast<float>(last) ? last : static_cast<size_t>(i);
}

glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float ta, float tb, float t) {
  const float span = tb - ta;
  if (span < 1e-6f) return a;
  return a * ((tb - t) / span) + b * ((t - ta) / span);
}

// One centripetal Catmull-Rom segment from p1 to p2 (Barry and Goldman's pyramid), which never loops or
// overshoots between unevenly spaced control points the way the uniform form does.
glm::vec2 CatmullRom(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, float u) {
  auto knot = [](glm::vec2 a, glm::vec2 b) { return std::max(std::sqrt(glm::length(b - a)), 1e-3f); };
  const float t0 = 0.0f, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  const float t = t1 + (t2 - t1) * u;
  const glm::vec2 a1 = Lerp(p0, p1, t0, t1, t), a2 = Lerp(p1, p2, t1, t2, t), a3 = Lerp(p2, p3, t2, t3, t);
  const glm::vec2 b1 = Lerp(a1, a2, t0, t2, t), b2 = Lerp(a2, a3, t1, t3, t);
  return Lerp(b1, b2, t1, t2, t);
}

}  // namespace

glm::vec2 ForwardFromHeading(float headingDeg) {
  const float r = headingDeg * kPi / 180.0f;
  return {-std::sin(r), -std::cos(r)};
}

float HeadingFromForward(glm::vec2 forward) { return std::atan2(-forward.x, -forward.y) * 180.0f / kPi; }

float HeadingDifference(float aDeg, float bDeg) {
  float d = std::fmod(bDeg - aDeg, 360.0f);
  if (d <= -180.0f) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

Route::Route(const std::vector<glm::vec2>& control) {
  // Drop repeated points; they would give zero-length segments.
  std::vector<glm::vec2> pts;
  for (glm::vec2 p : control) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (pts.empty() || glm::length(p - pts.back()) > 0.01f) pts.push_back(p);
  }
  if (pts.size() < 2) return;

  std::vector<glm::vec2> dense{pts.front()};
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const glm::vec2 p1 = pts[i], p2 = pts[i + 1];
    const glm::vec2 p0 = i > 0 ? pts[i - 1] : p1 * 2.0f - p2;
    const glm::vec2 p3 = i + 2 < pts.size() ? pts[i + 2] : p2 * 2.0f - p1;
    const float segmentM = std::min(glm::length(p2 - p1), kMaxSegmentM);
    const int steps = std::max(2, static_cast<int>(std::ceil(segmentM / kDenseStepM)));
    for (int k = 1; k <= steps; ++k) dense.push_back(CatmullRom(p0, p1, p2, p3, static_cast<float>(k) / steps));
  }

  // Resample evenly by arc length.
  samples_.push_back(dense.front());
  float carried = 0.0f;  // distance walked since the last sample
  for (size_t i = 1; i < dense.size(); ++i) {
    glm::vec2 a = dense[i - 1];
    const glm::vec2 b = dense[i];
    float seg = glm::length(b - a);
    length_ += seg;
    while (carried + seg >= kStepM) {
      const float take = kStepM - carried;
      a += (b - a) * (take / seg);
      seg -= take;
      carried = 0.0f;
      samples_.push_back(a);
    }
    carried += seg;
  }
  if (carried > 1e-3f) samples_.push_back(dense.back());
  if (samples_.size() < 2) samples_.push_back(dense.back());
  MakeBlocks();
}

void Route::MakeBlocks() {
  const size_t segments = samples_.size() - 1;
  for (size_t first = 0; first < segments; first += kBlockSegments) {
    const size_t end = std::min(first + kBlockSegments, segments);  // the run's last segment ends at sample `end`
    glm::vec2 lo = samples_[first], hi = samples_[first];
    for (size_t i = first + 1; i <= end; ++i) {
      lo = glm::min(lo, samples_[i]);
      hi = glm::max(hi, samples_[i]);
    }
    SegmentBlock block;
    block.centreM = (lo + hi) * 0.5f;
    for (size_t i = first; i <= end; ++i) block.radiusM = std::max(block.radiusM, glm::length(samples_[i] - block.centreM));
    // A circle holding a segment's two ends holds the whole segment; the pad covers the rounding of the above.
    block.radiusM = block.radiusM * (1.0f + 1e-5f) + 1e-3f;
    blocks_.push_back(block);
  }
}

float Route::DistanceOfSample(size_t i) const {
  if (i + 1 >= samples_.size()) return length_;
  return static_cast<float>(i) * kStepM;
}

glm::vec2 Route::PointAt(float d) const {
  if (samples_.empty()) return glm::vec2(0.0f);
  d = std::clamp(d, 0.0f, length_);
  const size_t i = SampleIndex(d, samples_.size() - 2);
  const float d0 = DistanceOfSample(i), d1 = DistanceOfSample(i + 1);
  const float t = d1 > d0 ? std::clamp((d - d0) / (d1 - d0), 0.0f, 1.0f) : 0.0f;
  return samples_[i] + (samples_[i + 1] - samples_[i]) * t;
}

glm::vec2 Route::ForwardAt(float d) const {
  if (samples_.size() < 2) return {0.0f, -1.0f};
  // Central difference over a few metres: smooth across sample boundaries, exact enough for headings.
  const float h = 2.0f;
  const glm::vec2 a = PointAt(std::max(0.0f, d - h)), b = PointAt(std::min(length_, d + h));
  const glm::vec2 v = b - a;
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : glm::vec2(0.0f, -1.0f);
}

float Route::SegmentDistance(glm::vec2 p, size_t i, float& t) const {
  const glm::vec2 a = samples_[i], b = samples_[i + 1];
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  const glm::vec2 q = a + ab * t;
  return glm::length(p - q);
}

Route::Projection Route::ProjectRange(glm::vec2 p, size_t first, size_t last) const {
  Projection best;
  last = std::min(last, samples_.size() - 1);
  if (first >= last) return best;
  // The nearest segment, the first of those as near: the same one whatever order the segments are looked at.
  size_t bestI = last;
  float bestDist = std::numeric_limits<float>::max();
  auto consider = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      float t;
      const float dist = SegmentDistance(p, i, t);
      if (dist < bestDist || (dist == bestDist && i < bestI)) {
        bestDist = dist;
        bestI = i;
      }
    }
  };
  const size_t firstBlock = first / kBlockSegments, lastBlock = (last - 1) / kBlockSegments;
  auto segmentsOf = [&](size_t block) {
    return std::pair{std::max(first, block * kBlockSegments), std::min(last, (block + 1) * kBlockSegments)};
  };
  // No point of a run is nearer than its circle. A far point's distances round more coarsely: so does the margin.
  auto nearestPossible = [&](size_t block) { return glm::length(p - blocks_[block].centreM) - blocks_[block].radiusM; };
  const float margin = 0.01f + 1e-5f * (std::fabs(p.x) + std::fabs(p.y));
  // The run that may come nearest first, so the rest are mostly passed by.
  size_t start = firstBlock;
  for (size_t k = firstBlock + 1; k <= lastBlock; ++k)
    if (nearestPossible(k) < nearestPossible(start)) start = k;
  const auto [from, to] = segmentsOf(start);
  consider(from, to);
  for (size_t k = firstBlock; k <= lastBlock; ++k) {
    if (k == start || nearestPossible(k) > bestDist + margin) continue;
    const auto [from, to] = segmentsOf(k);
    consider(from, to);
  }
  if (bestI >= last) return best;

  float t;
  const float dist = SegmentDistance(p, bestI, t);
  const glm::vec2 a = samples_[bestI], ab = samples_[bestI + 1] - a;
  const float len2 = glm::dot(ab, ab);
  const glm::vec2 q = a + ab * t;
  const float d0 = DistanceOfSample(bestI), d1 = DistanceOfSample(bestI + 1);
  best.distanceM = d0 + (d1 - d0) * t;
  best.offRouteM = dist;
  const glm::vec2 fwd = len2 > 0 ? ab / std::sqrt(len2) : glm::vec2(0, -1);
  best.lateralM = glm::dot(p - q, RightOf(fwd));
  if (t <= 0.0f || t >= 1.0f) {
    // Beyond a segment's end the side is still well defined by the segment's own direction.
    best.lateralM = (best.lateralM >= 0 ? 1.0f : -1.0f) * dist;
  }
  return best;
}

Route::Projection Route::Project(glm::vec2 p) const {
  if (samples_.size() < 2) return {};
  return ProjectRange(p, 0, samples_.size() - 1);
}

Route::Projection Route::Project(glm::vec2 p, float hint, float search) const {
  if (samples_.size() < 2) return {};
  const float lo = std::max(0.0f, hint - search), hi = std::min(length_, hint + search);
  const size_t first = SampleIndex(lo, samples_.size() - 1);
  const size_t last = std::min(samples_.size() - 1, SampleIndex(hi, samples_.size() - 1) + 1);
  return ProjectRange(p, first, std::max(last, first + 1));
}

float Route::TotalTurningDeg() const {
  float total = 0.0f;
  for (size_t i = 1; i + 1 < samples_.size(); ++i) {
    const float h0 = HeadingFromForward(samples_[i] - samples_[i - 1]);
    const float h1 = HeadingFromForward(samples_[i + 1] - samples_[i]);
    total += std::abs(HeadingDifference(h0, h1));
  }
  return total;
}

float Route::MinTurnRadiusM() const {
  const float windowM = 10.0f;
  float minRadius = std::numeric_limits<float>::max();
  for (float d = 0.0f; d + windowM <= length_; d += kStepM) {
    const float turn = std::abs(HeadingDifference(HeadingAt(d), HeadingAt(d + windowM))) * kPi / 180.0f;
    if (turn > 1e-4f) minRadius = std::min(minRadius, windowM / turn);
  }
  return minRadius;
}

}  // namespace game::levels
