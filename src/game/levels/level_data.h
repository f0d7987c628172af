// A race level as plain data: its look (sky, fog, sun, ground palette, props), its ground (seeded noise plus
// hand-placed features and the carved track), its route with the track objects along it (start, checkpoints,
// wrong-way markers, finish, failure and stunt zones), its opponents and its timing. Filled only by the level
// loader from assets/levels/levelNN.json; no level lives in code. Plain data: no engine, renderer or physics.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace game::levels {

inline constexpr int kLevelCount = 10;
inline constexpr int kLevelFormat = 1;

// ---- Look ----------------------------------------------------------------------------------------------

enum class PropKind { Pine, Broadleaf, DeadTree, Cactus, Palm, Rock, Bush };
const char* PropKindName(PropKind kind);  // as written in level files: "pine", "broadleaf", ...

// One kind of scattered prop. Density is per hectare of open ground; sizes vary between the two scales.
struct PropLayer {
  PropKind kind = PropKind::Rock;
  float perHectare = 1.0f;
  float minScale = 0.8f;
  float maxScale = 1.3f;
  glm::vec3 color{0.5f};        // foliage, rock or cactus colour
  glm::vec3 trunkColor{0.42f, 0.28f, 0.18f};
  float clearanceM = 4.0f;      // kept at least this far beyond the track's shoulder
  bool solid = true;            // cars collide with it (when near enough to the track to matter)
};

struct GroundPalette {
  glm::vec3 grass{0.42f, 0.66f, 0.27f};
  glm::vec3 grassAlt{0.55f, 0.71f, 0.30f};
  glm::vec3 dirt{0.55f, 0.41f, 0.27f};
  glm::vec3 rock{0.50f, 0.47f, 0.45f};
  glm::vec3 snow{0.93f, 0.95f, 0.98f};
  glm::vec3 sand{0.86f, 0.78f, 0.55f};
  float sandBelowM = 1.0f;
  float snowAboveM = 60.0f;
  float dirtSlopeDegrees = 18.0f;
  float rockSlopeDegrees = 34.0f;
};

struct Theme {
  std::string name;  // "desert", "forest", ...
  glm::vec3 skyTop{0.22f, 0.45f, 0.82f};
  glm::vec3 skyHorizon{0.70f, 0.83f, 0.95f};
  glm::vec3 fogColor{0.74f, 0.84f, 0.93f};
  float fogStartM = 80.0f;
  float fogEndM = 520.0f;
  glm::vec3 sunDirection{0.45f, 0.62f, 0.35f};  // toward the sun
  glm::vec3 sunColor{1.0f, 0.93f, 0.80f};
  glm::vec3 ambient{0.46f, 0.52f, 0.62f};
  float cloudCover = 0.45f;
  GroundPalette palette;
  glm::vec3 trackColor{0.50f, 0.38f, 0.26f};  // the driven surface, blended over the palette
  glm::vec3 mudColor{0.30f, 0.22f, 0.15f};
  glm::vec3 waterColor{0.16f, 0.48f, 0.62f};
  bool waterGlows = false;  // lava and the like: self-lit instead of glossy
  glm::vec3 fenceColor{0.55f, 0.40f, 0.26f};
  float fenceSpacingM = 0.0f;  // posts along both track edges; 0 = none
  std::vector<PropLayer> props;
};

// ---- Ground --------------------------------------------------------------------------------------------

struct NoiseParams {
  float amplitudeM = 12.0f;    // half the peak-to-peak height of the first octave
  float wavelengthM = 240.0f;  // of the first octave
  int octaves = 5;
  float persistence = 0.5f;    // amplitude ratio between octaves
  float lacunarity = 2.0f;     // frequency ratio between octaves
  float ridged = 0.0f;         // 0 rolling .. 1 sharp ridges (canyons, mountains)
  float warpM = 0.0f;          // domain warp: bends straight contours into natural ones
};

enum class FeatureKind {
  Hill,     // a rounded rise (negative height: a basin)
  Plateau,  // a flat-topped rise with steep sides (mesas)
  Ridge,    // a long rise between two points
  Lake,     // a bowl filled with water below waterLevel; deep water fails the level
  Mud,      // a dark soft patch, slightly sunk
  Ford,     // a shallow water crossing of the track (splash, no failure)
  Bridge,   // a river channel across the track with a deck over it; the river fails the level
};
const char* FeatureKindName(FeatureKind kind);

// A hand-placed ground feature. Point features sit at `center` (world x, z); route features (Ford, Bridge,
// and any feature given by distance) at `atM` metres along the route, `offsetM` to its right.
struct Feature {
  FeatureKind kind = FeatureKind::Hill;
  glm::vec2 center{0.0f};
  glm::vec2 end{0.0f};  // Ridge: the second point
  float radiusM = 50.0f;  // Ridge: half width; Ford/Bridge: half the length along the track
  float heightM = 10.0f;  // Hill/Plateau/Ridge: rise; Lake/Mud/Ford/Bridge: depth
  float waterLevelM = 0.0f;  // Lake: the water surface (world y), filled in by the terrain for fords
  bool onRoute = false;
  float atM = 0.0f;
  float offsetM = 0.0f;
};

struct TrackShape {
  float widthM = 12.0f;          // the flat driven strip
  float shoulderM = 10.0f;       // blend from the strip into the natural ground (at least)
  float bankRatio = 2.2f;        // the shoulder widens to this many metres per metre of height to blend
  float maxGradePercent = 12.0f; // steepest climb along the track
  float smoothingM = 60.0f;      // window over which the track's height follows the ground
};

struct TerrainParams {
  uint32_t seed = 1;
  int cells = 512;         // cells per side; the grid has cells + 1 samples per side
  float cellSizeM = 2.0f;
  float baseHeightM = 20.0f;
  float rimHeightM = 30.0f;  // the ground rises toward the edges so the world ends in hills
  float rimWidthM = 90.0f;
  NoiseParams noise;
  std::vector<Feature> features;
  TrackShape track;

  float SizeM() const { return cells * cellSizeM; }
  // World x/z of sample (0, 0): the grid is centred on the origin.
  glm::vec2 OriginM() const { return glm::vec2(-0.5f * SizeM()); }
};

// ---- Track objects -------------------------------------------------------------------------------------

// A place on the ground: world x/z, heading in degrees (0 faces -Z, counter-clockwise seen from above) and,
// once resolved against the route, its distance along it.
struct TrackPlace {
  glm::vec2 positionM{0.0f};
  float headingDeg = 0.0f;
  float atM = 0.0f;
};

struct Checkpoint {
  TrackPlace place;
  float widthM = 16.0f;  // inner clearance of the gate
  float timeToAdd = 10.0f;
};

enum class ZoneKind { Water, Cliff, Bounds, Lava };
const char* ZoneKindName(ZoneKind kind);

// A box that fails the level when the player's car enters it. Size in metres; the centre in world x/z, and as
// written in a level file its y is the height above the ground there (the layout makes it a world height).
struct FailureZone {
  ZoneKind kind = ZoneKind::Water;
  glm::vec3 centerM{0.0f};
  glm::vec3 sizeM{10.0f};
  float yawDeg = 0.0f;
  bool fromFeature = false;  // made by the terrain (lakes, rivers, world edges) rather than written in the file
};

// A ramp on the track and the stunt zone over its landing.
struct StuntRamp {
  TrackPlace place;
  float offsetM = 0.0f;  // to the right of the route
  float widthM = 6.0f;
  float lengthM = 9.0f;
  float heightM = 1.3f;
  float zoneLengthM = 26.0f;  // the slow-motion zone beyond the ramp's lip
};

// A line an opponent follows: the route shifted sideways, sampled every spacingM.
struct RacingLine {
  std::string name;
  float offsetM = 0.0f;
  float spacingM = 8.0f;
  std::vector<glm::vec3> waypointsM;  // filled once the terrain is known (on the ground)
};

struct Opponent {
  std::string name;  // a label for logs; the driver names on screen come from the name pool
  int car = 0;       // index into cars.json
  float skill = 0.5f;  // 0 timid .. 1 flat out
  int line = 0;        // index into racingLines
};

struct Timing {
  float gameStartTime = 4.0f;
  float levelTime = 90.0f;
  float levelFailedTime = 2.5f;
  float levelCompleteTime = 3.0f;
};

// ---- The level -----------------------------------------------------------------------------------------

struct LevelData {
  std::string fileName;  // for messages: "level03.json"
  int number = 1;
  std::string name;
  Theme theme;
  TerrainParams terrain;
  std::vector<glm::vec2> routeControlM;  // the route's control points (world x, z), in driving order
  TrackPlace start;
  float startGateAheadM = 14.0f;  // the start-point gate stands this far ahead of the grid
  std::vector<Checkpoint> checkpoints;
  std::vector<TrackPlace> wrongWayMarkers;
  TrackPlace finish;
  float finishWidthM = 18.0f;
  std::vector<FailureZone> failureZones;
  std::vector<StuntRamp> ramps;
  std::vector<RacingLine> racingLines;
  std::vector<Opponent> opponents;
  std::vector<std::string> driverNames;
  Timing timing;
};

}  // namespace game::levels
