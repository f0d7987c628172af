// The six renderer quality levels the game selects by index (0 = lowest cost, 5 = best look).
// Each level changes real per-frame costs; the table lives in quality.cpp and is documented there.
// Plain data, no GL: settings screens and tests read it headless.
#pragma once

namespace mud {

struct QualitySettings {
  const char* name;
  int shadowMapSizePx;             // 0: no shadow map (and no shadow pass); blob shadows instead. The size for a
                                   // scene of kShadowMapFullHeightPx lines or more; smaller scenes get less
  float shadowRangeM;              // half-size of the shadowed square around the view
  int shadowFilterTaps;            // 1 = hardware 2x2 compare, 4 = four filtered taps (softer edges)
  float drawDistanceM;             // far plane; fog is pulled in to end just before it
  float detailDistanceM;           // small props (bounding radius under kDetailRadiusM) vanish beyond this
  float lodDistanceScale;          // multiplies every mesh's LOD switch distances (later = finer)
  int particleBudget;              // particles drawn per frame over all systems
  float particleMaxScreenFraction; // largest particle quad, as a fraction of the viewport height
  int msaaSamples;                 // 0 = no multisampling
  bool edgeFilter;                 // geometry edges smoothed by a post-process filter over the finished scene
  float renderScale;               // 3D resolution relative to the drawable, never below
                                   // kMinSceneHeightPx lines; the UI stays at full size
  bool skyClouds;                  // procedural cloud layer in the sky pass
};

constexpr int kQualityLevelCount = 6;
// The render scale stops here: upscaling costs a full-screen pass, worth it only on big drawables.
constexpr float kMinSceneHeightPx = 720.0f;
// The lowest resolution scale a player may choose: below half size the picture breaks up.
constexpr float kMinResolutionScale = 0.5f;
// Props smaller than this (bounding radius) are culled at the detail distance.
constexpr float kDetailRadiusM = 2.5f;

// A shadow texel covers as many screen pixels at every window size: the table's map size is for this many scene
// lines and up, and a lower scene gets a map as much smaller (never below half, in steps of 256 texels).
constexpr int kShadowMapFullHeightPx = 1080;
int ShadowMapSizeFor(const QualitySettings& q, int sceneHeightPx);

// Whether a level smooths geometry edges, by multisampling or by the edge filter.
inline bool SmoothsEdges(const QualitySettings& q) { return q.msaaSamples > 0 || q.edgeFilter; }

// The level for an index; out-of-range indices clamp to the nearest level.
const QualitySettings& QualityLevel(int index);
int ClampQualityIndex(int index);

}  // namespace mud
