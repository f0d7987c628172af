// A regular grid of terrain heights that can be sampled directly: bilinear height and normal, and a ray
// march against the bilinear surface. It is the fast path that lets wheel rays skip the general world test.
// Plain data and maths only: must not depend on the physics library, the object core or anything above.
#pragma once
#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace mud {

// Heights are world Y; sample (x, z) sits at originWorld.x + x * spacing, originWorld.z + z * spacing.
struct HeightGrid {
  int columns = 0;  // samples along X
  int rows = 0;     // samples along Z
  float spacingMeters = 1.0f;
  glm::vec3 originWorld{0.0f};  // the corner of sample (0, 0); its Y is added to every height
  std::vector<float> heightsMeters;  // row-major: heightsMeters[z * columns + x]

  bool IsValid() const;
  float MinHeight() const;
  float MaxHeight() const;
  float SizeXMeters() const { return (columns - 1) * spacingMeters; }
  float SizeZMeters() const { return (rows - 1) * spacingMeters; }
  float At(int x, int z) const { return heightsMeters[static_cast<size_t>(z) * columns + x] + originWorld.y; }
  // True when (xWorld, zWorld) lies on the grid (borders included).
  bool Covers(float xWorld, float zWorld) const;
  // Bilinear height at a world position; positions off the grid are clamped to its border.
  float HeightAt(float xWorld, float zWorld) const;
  // Unit normal of the bilinear surface at a world position (clamped like HeightAt).
  glm::vec3 NormalAt(float xWorld, float zWorld) const;

  struct Hit {
    float distanceMeters = 0.0f;
    glm::vec3 pointWorld{0.0f};
    glm::vec3 normalWorld{0.0f, 1.0f, 0.0f};
  };
  // First crossing of the segment from -> to with the surface, going from above to below. A segment that
  // starts below the surface hits at distance 0. nullopt when it stays above or leaves the grid first.
  std::optional<Hit> Raycast(const glm::vec3& fromWorld, const glm::vec3& toWorld) const;
};

}  // namespace mud
