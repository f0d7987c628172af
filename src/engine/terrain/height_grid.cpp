#include "engine/terrain/height_grid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace mud {

bool HeightGrid::IsValid() const {
  return columns >= 2 && rows >= 2 && cellSizeM > 0.0f &&
         heightsM.size() == static_cast<size_t>(columns) * static_cast<size_t>(rows);
}

float HeightGrid::At(int ix, int iz) const {
  ix = std::clamp(ix, 0, columns - 1);
  iz = std::clamp(iz, 0, rows - 1);
  return heightsM[static_cast<size_t>(iz) * columns + ix] + baseHeightM;
}

float HeightGrid::MinHeight() const {
  if (heightsM.empty()) return baseHeightM;
  return *std::min_element(heightsM.begin(), heightsM.end()) + baseHeightM;
}

float HeightGrid::MaxHeight() const {
  if (heightsM.empty()) return baseHeightM;
  return *std::max_element(heightsM.begin(), heightsM.end()) + baseHeightM;
}

bool HeightGrid::Covers(float xM, float zM) const {
  const float x = xM - originM.x;
  const float z = zM - originM.y;
  return x >= 0.0f && z >= 0.0f && x <= SizeXM() && z <= SizeZM();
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
  const float fx = std::clamp((xWorld - g.originM.x) / g.cellSizeM, 0.0f, float(g.columns - 1));
  const float fz = std::clamp((zWorld - g.originM.y) / g.cellSizeM, 0.0f, float(g.rows - 1));
  CellCoord c;
  c.x = std::min(static_cast<int>(fx), g.columns - 2);
  c.z = std::min(static_cast<int>(fz), g.rows - 2);
  c.u = fx - float(c.x);
  c.v = fz - float(c.z);
  return c;
}

// The four world heights around a located cell; its indices are on the grid already.
struct CellCorners {
  float h00, h10, h01, h11;
};
CellCorners CornersOf(const HeightGrid& g, const CellCoord& c) {
  const float* row0 = g.heightsM.data() + static_cast<size_t>(c.z) * g.columns + c.x;
  const float* row1 = row0 + g.columns;
  return {row0[0] + g.baseHeightM, row0[1] + g.baseHeightM, row1[0] + g.baseHeightM, row1[1] + g.baseHeightM};
}

}  // namespace

namespace {

// Height and unit normal from one cell lookup: the hit needs both.
void SampleBoth(const HeightGrid& g, float xWorld, float zWorld, float& height, glm::vec3& normal) {
  const CellCoord c = Locate(g, xWorld, zWorld);
  const auto [h00, h10, h01, h11] = CornersOf(g, c);
  const float near = h00 + (h10 - h00) * c.u;
  const float far = h01 + (h11 - h01) * c.u;
  height = near + (far - near) * c.v;
  const float dhdx = ((h10 - h00) * (1.0f - c.v) + (h11 - h01) * c.v) / g.cellSizeM;
  const float dhdz = ((h01 - h00) * (1.0f - c.u) + (h11 - h10) * c.u) / g.cellSizeM;
  normal = glm::normalize(glm::vec3(-dhdx, 1.0f, -dhdz));
}

}  // namespace

float HeightGrid::HeightAt(float xWorld, float zWorld) const {
  if (!IsValid()) return baseHeightM;
  const CellCoord c = Locate(*this, xWorld, zWorld);
  const auto [h00, h10, h01, h11] = CornersOf(*this, c);
  const float near = h00 + (h10 - h00) * c.u;
  const float far = h01 + (h11 - h01) * c.u;
  return near + (far - near) * c.v;
}

glm::vec3 HeightGrid::NormalAt(float xWorld, float zWorld) const {
  if (!IsValid()) return {0.0f, 1.0f, 0.0f};
  const CellCoord c = Locate(*this, xWorld, zWorld);
  const auto [h00, h10, h01, h11] = CornersOf(*this, c);
  const float dhdx = ((h10 - h00) * (1.0f - c.v) + (h11 - h01) * c.v) / cellSizeM;
  const float dhdz = ((h01 - h00) * (1.0f - c.u) + (h11 - h10) * c.u) / cellSizeM;
  return glm::normalize(glm::vec3(-dhdx, 1.0f, -dhdz));
}

std::optional<HeightGrid::Hit> HeightGrid::Raycast(const glm::vec3& fromWorld, const glm::vec3& toWorld) const {
  if (!Covers(fromWorld.x, fromWorld.z) || !Covers(toWorld.x, toWorld.z)) return std::nullopt;
  if (!IsValid()) return std::nullopt;  // a grid without its heights holds no ground to hit
  const glm::vec3 delta = toWorld - fromWorld;
  const float length = glm::length(delta);
  auto above = [&](float t) {
    const glm::vec3 p = fromWorld + delta * t;
    return p.y - HeightAt(p.x, p.z);
  };
  auto makeHit = [&](float t) {
    Hit hit;
    hit.pointWorld = fromWorld + delta * t;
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
  const int intervals = std::max(1, static_cast<int>(std::ceil(horizontal / (cellSizeM * 0.5f))));
  float t0 = 0.0f;
  for (int i = 1; i <= intervals; ++i) {
    const float t1 = float(i) / float(intervals);
    const float f1 = above(t1);
    if (f1 <= 0.0f) {
      // Regula falsi with the Illinois tweak: converges in a step or two on the gently curved surface.
      float a = t0, fa = f0, b = t1, fb = f1;
      int side = 0;
      for (int iter = 0; iter < 12; ++iter) {
        const float t = (a * fb - b * fa) / (fb - fa);
        const float ft = above(t);
        if (std::fabs(ft) < 1e-5f) {
          a = b = t;
          break;
        }
        if (ft > 0.0f) {
          a = t;
          fa = ft;
          if (side == -1) fb *= 0.5f;
          side = -1;
        } else {
          b = t;
          fb = ft;
          if (side == 1) fa *= 0.5f;
          side = 1;
        }
      }
      return makeHit(b);
    }
    t0 = t1;
    f0 = f1;
  }
  return std::nullopt;
}

}  // namespace mud
