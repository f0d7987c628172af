// Everything a level's file implies but does not spell out, made deterministically from its seed: the height
// grid (noise, features, the carved and graded track corridor, lake bowls, river channels, ford basins), the
// water surfaces, bridge decks, the failure zones the ground itself needs (lakes, rivers, the world's edges),
// the scattered props and fence posts, and the racing lines on the ground. The same grid feeds the physics
// heightfield and the terrain meshes. CPU only: must not depend on the engine, the renderer or physics.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

#include "engine/terrain/height_grid.h"
#include "game/levels/level_data.h"
#include "game/levels/route.h"

namespace game::levels {

// The level's ground: its height grid and each sample's distance to the route's centre line, which the
// props, the paint and the grip read.
struct GroundGrid : mud::HeightGrid {
  std::vector<float> trackDistanceM;  // per sample, as heightsM (large when far)

  float SlopeDegreesAt(float xM, float zM) const;  // of the ground a cell either side
  float TrackDistanceAt(float xM, float zM) const;  // nearest sample's value
  // FNV-1a over the size and every height's bits: equal grids give equal hashes.
  uint64_t Hash() const;
};

enum class WaterKind { Lake, Ford, River };

// A flat water sheet: a rectangle (or the square around a lake's circle) at levelM.
struct WaterBody {
  WaterKind kind = WaterKind::Lake;
  glm::vec2 centerM{0.0f};
  glm::vec2 halfSizeM{10.0f};  // along the sheet's own x (right) and z (back)
  float headingDeg = 0.0f;     // the sheet's -Z axis
  float levelM = 0.0f;
  float radiusM = 0.0f;        // lakes: the round shore inside the square
};

// A bridge deck over a river channel: its top face's centre, heading along the track, size.
struct BridgeDeck {
  glm::vec3 topCenterM{0.0f};
  float headingDeg = 0.0f;
  float lengthM = 30.0f;
  float widthM = 14.0f;
  float thicknessM = 0.8f;
};

struct PropInstance {
  PropKind kind = PropKind::Rock;
  int layer = 0;  // index into the theme's props
  glm::vec3 positionM{0.0f};
  float yawDeg = 0.0f;
  float scale = 1.0f;
  uint32_t variant = 0;     // which of a few pre-made shapes
  float trackDistanceM = 0.0f;
};

struct FencePost {
  glm::vec3 positionM{0.0f};
  float yawDeg = 0.0f;
};

// A ramp placed on the ground: the middle of its low edge, the heading it climbs toward, the grade it sits on.
struct PlacedRamp {
  StuntRamp ramp;
  glm::vec3 baseCenterM{0.0f};
  float headingDeg = 0.0f;
  float roadPitchDeg = 0.0f;  // positive when the track climbs
  glm::vec3 lipCenterM{0.0f};
};

struct MudPatch {
  glm::vec2 centerM{0.0f};
  float radiusM = 5.0f;
};

struct LevelLayout {
  Route route;
  GroundGrid terrain;
  std::vector<float> roadHeightM;  // per route sample: the track's surface height
  std::vector<WaterBody> water;
  std::vector<BridgeDeck> bridges;
  std::vector<MudPatch> mud;
  std::vector<FailureZone> failureZones;  // the file's own plus those the ground needs
  std::vector<PlacedRamp> ramps;
  std::vector<PropInstance> props;
  std::vector<FencePost> fencePosts;
  std::vector<RacingLine> racingLines;  // the file's lines with their waypoints on the ground

  float RoadHeightAt(float distanceM) const;
  // A track place lifted onto the track's surface.
  glm::vec3 OnTrack(const TrackPlace& place) const;
  glm::vec3 OnTrack(float distanceM, float lateralM = 0.0f) const;
};

// The stages, in order; the scene builder runs them one by one so its loading bar moves between them.
// Ground: the height grid and the track corridor (the bulk of the work).
void GenerateGround(const LevelData& level, LevelLayout& layout);
// Water surfaces, bridge decks, mud, ramps and the failure zones of lakes, rivers and the world's edges.
void PlaceTrackFeatures(const LevelData& level, LevelLayout& layout);
// Props and fence posts, by seeded density, off the track.
void ScatterProps(const LevelData& level, LevelLayout& layout);
// Racing lines' waypoints on the ground.
void LayRacingLines(const LevelData& level, LevelLayout& layout);

LevelLayout BuildLayout(const LevelData& level);

// Seeded gradient noise in about -1..1; the same inputs give the same value on every run.
float GradientNoise(float x, float z, uint32_t seed);

}  // namespace game::levels
