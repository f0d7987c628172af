/*
 * Answers terrain queries on a regular grid of heights: bounds, bilinear height, surface normal
 * and the first place a segment meets the ground. Point queries go through one clamped cell lookup
 * and blend that cell's four corner samples. The ray query walks the segment in short steps,
 * watches the sign of its clearance above the ground, and refines the first step where that turns
 * non-positive. Nothing here checks validity before sampling, so the grid must already satisfy
 * IsValid.
 */
#include "engine/physics/height_grid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace mud {

bool HeightGrid::IsValid() const {
  // The size checks come first so that negative counts are rejected before the casts, and the
  // product is taken in size_t so large grids do not overflow int.
  return columns >= 2 && rows >= 2 && spacingMeters > 0.0f &&
         heightsMeters.size() == static_cast<size_t>(columns) * static_cast<size_t>(rows);
}

float HeightGrid::MinHeight() const {
  if (heightsMeters.empty()) return originWorld.y;
  return *std::min_element(heightsMeters.begin(), heightsMeters.end()) + originWorld.y;
}

float HeightGrid::MaxHeight() const {
  if (heightsMeters.empty()) return originWorld.y;
  return *std::max_element(heightsMeters.begin(), heightsMeters.end()) + originWorld.y;
}

bool HeightGrid::Covers(float xWorld, float zWorld) const {
  const float x = xWorld - originWorld.x;
  const float z = zWorld - originWorld.z;
  return x >= 0.0f && z >= 0.0f && x <= SizeXMeters() && z <= SizeZMeters();
}

namespace {

// The cell under a point and the position inside it, both clamped to the grid.
struct CellCoord {
  int x = 0;
  int z = 0;
  float u = 0.0f;  // 0..1 along X inside the cell
  float v = 0.0f;  // 0..1 along Z
};

CellCoord Locate(const HeightGrid& g, float xWorld, float zWorld) {
  // Needs at least two samples per axis; with fewer, the cell index below would go negative.
  const float fx = std::clamp((xWorld - g.originWorld.x) / g.spacingMeters, 0.0f, float(g.columns - 1));
  const float fz = std::clamp((zWorld - g.originWorld.z) / g.spacingMeters, 0.0f, float(g.rows - 1));
  CellCoord c;
  // The far border belongs to the last cell, so corner x + 1 stays in range. With 5 columns, fx =
  // 4 gives cell 3 and u = 1, not cell 4.
  c.x = std::min(static_cast<int>(fx), g.columns - 2);
  c.z = std::min(static_cast<int>(fz), g.rows - 2);
  c.u = fx - float(c.x);
  c.v = fz - float(c.z);
  return c;
}

}  // namespace

namespace {

// Height and unit normal from one cell lookup: the hit needs both.
void SampleBoth(const HeightGrid& g, float xWorld, float zWorld, float& height, glm::vec3& normal) {
  const CellCoord c = Locate(g, xWorld, zWorld);
  const float h00 = g.At(c.x, c.z), h10 = g.At(c.x + 1, c.z);
  const float h01 = g.At(c.x, c.z + 1), h11 = g.At(c.x + 1, c.z + 1);
  const float near = h00 + (h10 - h00) * c.u;
  const float far = h01 + (h11 - h01) * c.u;
  height = near + (far - near) * c.v;
  // The slope along X is the blend of the cell's two X edges by v; originWorld.y cancels in the
  // differences.
  const float dhdx = ((h10 - h00) * (1.0f - c.v) + (h11 - h01) * c.v) / g.spacingMeters;
  const float dhdz = ((h01 - h00) * (1.0f - c.u) + (h11 - h10) * c.u) / g.spacingMeters;
  normal = glm::normalize(glm::vec3(-dhdx, 1.0f, -dhdz));
}

}  // namespace

float HeightGrid::HeightAt(float xWorld, float zWorld) const {
  const CellCoord c = Locate(*this, xWorld, zWorld);
  const float h00 = At(c.x, c.z), h10 = At(c.x + 1, c.z);
  const float h01 = At(c.x, c.z + 1), h11 = At(c.x + 1, c.z + 1);
  const float near = h00 + (h10 - h00) * c.u;
  const float far = h01 + (h11 - h01) * c.u;
  return near + (far - near) * c.v;
}

glm::vec3 HeightGrid::NormalAt(float xWorld, float zWorld) const {
  const CellCoord c = Locate(*this, xWorld, zWorld);
  const float h00 = At(c.x, c.z), h10 = At(c.x + 1, c.z);
  const float h01 = At(c.x, c.z + 1), h11 = At(c.x + 1, c.z + 1);
  const float dhdx = ((h10 - h00) * (1.0f - c.v) + (h11 - h01) * c.v) / spacingMeters;
  const float dhdz = ((h01 - h00) * (1.0f - c.u) + (h11 - h10) * c.u) / spacingMeters;
  // The Y of 1 keeps the vector from having zero length. Slopes belong to one cell, so the normal
  // can jump at a cell edge while the height stays continuous.
  return glm::normalize(glm::vec3(-dhdx, 1.0f, -dhdz));
}

std::optional<HeightGrid::Hit> HeightGrid::Raycast(const glm::vec3& fromWorld, const glm::vec3& toWorld) const {
  // The grid is a rectangle, so with both ends on it the whole segment is too.
  if (!Covers(fromWorld.x, fromWorld.z) || !Covers(toWorld.x, toWorld.z)) return std::nullopt;
  const glm::vec3 delta = toWorld - fromWorld;
  const float length = glm::length(delta);
  auto above = [&](float t) {
    const glm::vec3 p = fromWorld + delta * t;
    return p.y - HeightAt(p.x, p.z);
  };
  auto makeHit = [&](float t) {
    Hit hit;
    hit.pointWorld = fromWorld + delta * t;
    // Y is passed as the output height, which snaps the point onto the surface; the distance still
    // comes from t.
    SampleBoth(*this, hit.pointWorld.x, hit.pointWorld.z, hit.pointWorld.y, hit.normalWorld);
    hit.distanceMeters = length * t;
    return hit;
  };

  float f0 = above(0.0f);
  if (f0 <= 0.0f) return makeHit(0.0f);
  if (length <= 0.0f) return std::nullopt;

  // Half-cell samples along the ray keep a bump between samples from being stepped over; a vertical ray is
  // one interval, on which the surface height is constant and one secant step is exact.
  const float horizontal = std::sqrt(delta.x * delta.x + delta.z * delta.z);
  // For example, 3 m of horizontal travel over 1 m cells gives 6 intervals.
  const int intervals = std::max(1, static_cast<int>(std::ceil(horizontal / (spacingMeters * 0.5f))));
  float t0 = 0.0f;
  for (int i = 1; i <= intervals; ++i) {
    const float t1 = float(i) / float(intervals);
    const float f1 = above(t1);
    if (f1 <= 0.0f) {
      // Regula falsi with the Illinois tweak: converges in a step or two on the gently curved surface.
      float a = t0, fa = f0, b = t1, fb = f1;
      int side = 0;
      for (int iter = 0; iter < 12; ++iter) {
        // Where the chord crosses zero: a = 0, fa = 3, b = 1, fb = -1 gives t = 0.75. fa stays
        // positive and fb non-positive, so the divisor is not zero.
        const float t = (a * fb - b * fa) / (fb - fa);
        const float ft = above(t);
        if (std::fabs(ft) < 1e-5f) {
          a = b = t;
          break;
        }
        if (ft > 0.0f) {
          a = t;
          fa = ft;
          // The same end moved twice running, so the stale end's value is halved to pull the next
          // estimate towards it.
          if (side == -1) fb *= 0.5f;
          side = -1;
        } else {
          b = t;
          fb = ft;
          if (side == 1) fa *= 0.5f;
          side = 1;
        }
      }
      // If the iterations run out, b is still the end on or below the surface.
      return makeHit(b);
    }
    t0 = t1;
    f0 = f1;
  }
  return std::nullopt;
}

}  // namespace mud
