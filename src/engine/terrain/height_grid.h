// The ground as heights on a regular grid: one type for the level generator that makes it, the physics
// heightfield that wheels drive on and the terrain meshes that draw it, so all three see the same ground.
// Sampled directly: bilinear height and normal, and a ray march against the bilinear surface (the fast path
// that lets wheel rays skip the general world test).
// Plain data and maths only: must not depend on the physics library, the renderer, the object core or above.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace mud {

// Sample (ix, iz) sits at world x, z = originM + (ix, iz) * cellSizeM; its world height is
// baseHeightM + heightsM[iz * columns + ix].
struct HeightGrid {
  int columns = 0;  // samples along X
  int rows = 0;     // samples along Z
  float cellSizeM = 1.0f;
  glm::vec2 originM{0.0f};   // world x, z of sample (0, 0)
  float baseHeightM = 0.0f;  // added to every height: where a collider's object stands
  std::vector<float> heightsM;  // rows * columns, row-major (z outer)

  bool IsValid() const;
  float SizeXM() const { return (columns - 1) * cellSizeM; }
  float SizeZM() const { return (rows - 1) * cellSizeM; }
  // World height of a sample; indices off the grid are clamped to its border.
  float At(int ix, int iz) const;
  // Lowest and highest world height (the base alone when there are no samples).
  float MinHeight() const;
  float MaxHeight() const;
  // True when world (x, z) lies on the grid (borders included).
  bool Covers(float xM, float zM) const;
  // Bilinear world height at a world position; positions off the grid are clamped to its border. The base
  // height when the grid is not valid.
  float HeightAt(float xM, float zM) const;
  // Unit normal of the bilinear surface at a world position (clamped like HeightAt); up when not valid.
  glm::vec3 NormalAt(float xM, float zM) const;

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
