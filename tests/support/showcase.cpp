// Showcase scene. Sections: 1. noise and layout helpers  2. terrain and track  3. props
//   4. cars and their effects  5. per-frame update and the HUD
#include "support/showcase.h"

#include "game/art/car_meshes.h"
#include "game/art/track_meshes.h"

#include "engine/render/font.h"
#include "engine/render/renderer.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mud {

using namespace game::art;  // the cars, gates and props drawn

// ================================================================================================
// 1. Helpers
// ================================================================================================

namespace {

constexpr float kTwoPi = glm::two_pi<float>();
// Number of samples round the loop, so index i stands at angle 2*pi*i/720, half a degree apart.
// track_ and trackHeight_ are both resized to this count and share the index.
constexpr int kTrackPoints = 720;
// Half the road's width. The carving, the dirt colour, the clearance kept by props and the width
// of the gates all derive from it, so changing it moves them together.
constexpr float kTrackHalfWidthM = 7.0f;
constexpr float kStartT = 0.30f;  // where the grid lines up, radians along the loop

// Mixes lattice coordinates and a seed into 32 well-spread bits. The arithmetic is unsigned, so
// overflow wraps by definition, and negative coordinates convert to distinct large values instead
// of mirroring the positive side.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 13)) * 0xC2B2AE35u ^ static_cast<uint32_t>(y) * 0x27D4EB2Fu;
  h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
  return h ^ (h >> 15);
}

// Value noise in 0..1: hashes the four corners of the cell around the point and blends them.
// floor, unlike a plain cast, rounds downwards for negative input, so x = -0.25 lies in cell -1
// with tx = 0.75.
float Noise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  // The smoothstep weights have zero slope at both ends of a cell; plain linear weights would
  // leave visible creases along the lattice lines.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  // Dropping 8 bits leaves 24, which a float holds exactly, so the quotient stays below 1.
  auto v = [&](int a, int b) { return static_cast<float>(Hash(ix + a, iy + b, seed) >> 8) / 16777216.0f; };
  const float top = v(0, 0) + (v(1, 0) - v(0, 0)) * tx;
  const float bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * tx;
  return top + (bottom - top) * ty;
}

// Sums octaves of Noise, each half as strong and about twice as fine as the one before, then
// divides by the total weight to return to 0..1. Four octaves weigh 0.5 + 0.25 + 0.125 + 0.0625 =
// 0.9375. `octaves` must be at least 1, or the division is 0/0.
float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    // A different seed per octave keeps the layers from repeating one pattern at several sizes.
    sum += Noise(x, y, seed + i * 101u) * amp;
    norm += amp;
    amp *= 0.5f;
    x *= 2.03f;
    y *= 2.03f;
  }
  return sum / norm;
}

// A small xorshift generator. Its state must not be zero: shifts and xors of zero give zero, and
// every later draw would be the same.
struct Rng {
  uint32_t s;
  float Unit() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
  float Range(float a, float b) { return a + (b - a) * Unit(); }
};

// Smoothstep from 0 at `lo` to 1 at `hi`, flat outside. The limits may be given in falling order
// to get a falling curve: Smooth(68, 18, x) is 1 at x = 18, 0.5 at 43 and 0 at 68. Equal limits
// would divide by zero.
float Smooth(float lo, float hi, float x) {
  const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Model matrix with the mesh's -Z along `forward` and +Y along `up`.
glm::mat4 Orient(glm::vec3 position, glm::vec3 forward, glm::vec3 up, float scale = 1.0f) {
  // `forward` is kept as given apart from its length, and `up` is rebuilt at right angles to it,
  // so the result has no shear even when the two inputs are not perpendicular. They must not be
  // parallel: the cross product would be zero and could not be normalised.
  forward = glm::normalize(forward);
  const glm::vec3 right = glm::normalize(glm::cross(forward, up));
  up = glm::cross(right, forward);
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(right * scale, 0);
  m[1] = glm::vec4(up * scale, 0);
  m[2] = glm::vec4(-forward * scale, 0);
  m[3] = glm::vec4(position, 1);
  return m;
}

}  // namespace

// One car's state. `t` and `lateralM` say where it is; `matrix` and `velocity` are derived from
// them by PlaceCars and are stale until it runs. The particle pointers do not own their systems,
// which live in systems_, and are null where the car has no such effect.
struct Showcase::Car {
  CarBodyParams params;
  CarWheelLayout wheels;
  MeshHandle body;
  MeshHandle wheel;
  float t = 0.0f;          // position along the loop
  float startT = 0.0f;
  float lateralM = 0.0f;   // offset from the centre line, + to the right
  float speedMps = 20.0f;
  float wheelAngle = 0.0f;
  glm::vec3 velocity{0.0f};
  glm::mat4 matrix{1.0f};
  ParticleSystem* dust = nullptr;
  ParticleSystem* flames[2] = {nullptr, nullptr};
};

// ================================================================================================
// 2. Terrain and track
// ================================================================================================

glm::vec3 Showcase::TrackPoint(float t) const {
  // fmod keeps the sign of its input, so a negative angle needs one more turn: -0.1 becomes about
  // 6.18. Callers can therefore pass angles before the start or many laps on.
  t = std::fmod(t, kTwoPi);
  if (t < 0) t += kTwoPi;
  const float f = t / kTwoPi * kTrackPoints;
  // The modulo covers an angle that rounds up to exactly 2*pi, where f is 720. The one on j joins
  // the last point back to the first.
  const int i = static_cast<int>(f) % kTrackPoints;
  const int j = (i + 1) % kTrackPoints;
  return glm::mix(track_[i], track_[j], f - std::floor(f));
}

// Returns the angle reached after `meters` along the centre line, backwards when negative. The
// result is not wrapped, so a car's angle keeps growing lap after lap and TrackPoint does the
// wrapping.
float Showcase::AdvanceT(float t, float meters) const {
  // Arc length per radian varies around the oval; walk in short steps so distances are true.
  const float step = meters >= 0.0f ? 1.0f : -1.0f;
  float left = std::abs(meters);
  while (left > 0.0f) {
    const float m = std::min(left, 1.0f);
    // Metres per radian here, measured over a short chord. Where it is 150, a 1 m step turns the
    // angle by 1/150 = 0.0067. The floor of 1 in the next line keeps the step finite if two points
    // coincide.
    const float spacing = glm::length(TrackPoint(t + 0.002f) - TrackPoint(t)) / 0.002f;
    t += step * m / std::max(spacing, 1.0f);
    left -= m;
  }
  return t;
}

// Takes the heading from a short chord of the loop, shifts sideways on the level, then reads the
// ground under the shifted point, since the centre line's height does not hold 3 m to the side.
// The forward axis stays horizontal; the ground's normal tilts the car about it.
glm::mat4 Showcase::CarMatrix(float t, float lateralM) const {
  const glm::vec3 a = TrackPoint(t), b = TrackPoint(t + 0.004f);
  glm::vec3 forward = b - a;
  forward.y = 0.0f;
  forward = glm::normalize(forward);
  const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0, 1, 0)));
  glm::vec3 p = a + right * lateralM;
  p.y = grid_.HeightAt(p.x, p.z);
  return Orient(p, forward, grid_.NormalAt(p.x, p.z));
}

// The order matters. The loop takes its height from the raw hills, the ground is then carved to
// meet the smoothed loop, and the meshes are cut from the carved grid. Props and cars read their
// heights from grid_ and so must come after this.
void Showcase::BuildTerrain() {
  const int n = std::max(options_.terrainSamples, 17);
  const float cell = options_.cellSizeM;
  // Half the side of the square terrain, which is centred on the origin: 257 samples 2 m apart
  // give 256 * 2 / 2 = 256 m.
  const float half = (n - 1) * cell * 0.5f;
  grid_.columns = grid_.rows = n;
  grid_.cellSizeM = cell;
  grid_.originM = {-half, -half};
  grid_.heightsM.assign(static_cast<size_t>(n) * n, 0.0f);
  const uint32_t seed = options_.seed;
  const glm::vec2 lake(10.0f, -5.0f);
  // Rolling hills, a ring of snowy mountains at the edges, and a lake basin in the middle.
  for (int iz = 0; iz < n; ++iz) {
    for (int ix = 0; ix < n; ++ix) {
      const float x = grid_.originM.x + ix * cell, z = grid_.originM.y + iz * cell;
      float h = Fbm(x * 0.007f, z * 0.007f, seed, 4) * 22.0f - 7.0f;
      // Mountains: a noisy ring past the track, with ridged noise for peaks and gullies.
      const float warp = (Fbm(x * 0.006f, z * 0.006f, seed + 5u, 2) - 0.5f) * 0.25f;
      // Distance from the middle as a share of the half side, on an ellipse. The warp shifts it by
      // up to 0.125 either way, so the foot of the mountains is not a clean curve.
      const float edge = glm::length(glm::vec2(x / 1.12f, z / 0.9f)) / half + warp;
      // Folds the noise about its middle: 0.5 gives 1, a crest, while 0.3 and 0.7 both give 0.6.
      // Squaring in the next line narrows the crests, 0.6 falling to 0.36, which adds 22 + 70 *
      // 0.36 = 47.2 m where the ring is at full strength.
      const float ridge = 1.0f - std::abs(Fbm(x * 0.013f, z * 0.013f, seed + 9u, 4) * 2.0f - 1.0f);
      h += Smooth(0.78f, 1.05f, edge) * (22.0f + 70.0f * ridge * ridge);
      // The limits run downwards, so the full 16 m is dug within 18 m of the lake's centre, 8 m at
      // 43 m, and nothing past 68 m.
      h -= Smooth(68.0f, 18.0f, glm::length(glm::vec2(x, z) - lake)) * 16.0f;
      grid_.heightsM[static_cast<size_t>(iz) * n + ix] = h;
    }
  }
  // The loop: an uneven oval scaled to the terrain, its height a smoothed profile of the ground.
  const float scale = half / 256.0f;
  track_.resize(kTrackPoints);
  for (int i = 0; i < kTrackPoints; ++i) {
    const float t = kTwoPi * i / kTrackPoints;
    // The waves complete two and three whole cycles per turn, so the radius meets itself at the
    // end of the loop without a step. Before scaling it lies within 150 +/- 36 m, at most about
    // 208 m after the stretch in x, which is inside a 256 m half side.
    const float r = (150.0f + 22.0f * std::sin(2 * t + 0.5f) + 14.0f * std::sin(3 * t + 1.3f)) * scale;
    track_[i] = {r * std::cos(t) * 1.12f, 0.0f, r * std::sin(t) * 0.86f};
  }
  trackHeight_.resize(kTrackPoints);
  for (int i = 0; i < kTrackPoints; ++i) trackHeight_[i] = grid_.HeightAt(track_[i].x, track_[i].z);
  // Repeated averaging over 25 neighbours irons out bumps while keeping the long climbs. Indices
  // wrap, so the start of the loop is smoothed like the rest: i = 0 with k = -12 reads point 708.
  for (int pass = 0; pass < 6; ++pass) {
    // Each pass writes to a fresh array; averaging in place would mix values already smoothed with
    // ones still waiting.
    std::vector<float> next(kTrackPoints);
    for (int i = 0; i < kTrackPoints; ++i) {
      float sum = 0.0f;
      for (int k = -12; k <= 12; ++k) sum += trackHeight_[(i + k + kTrackPoints) % kTrackPoints];
      next[i] = sum / 25.0f;
    }
    trackHeight_.swap(next);
  }
  // The floor keeps the road clear of the water at height 0. After the 0.15 m carving below, the
  // lowest road lies at 2.35 m, still above the 1.6 m sand limit. Both arrays take the value, as
  // TrackPoint reads one and the carving reads the other.
  for (int i = 0; i < kTrackPoints; ++i) track_[i].y = trackHeight_[i] = std::max(trackHeight_[i], 2.5f);

  // Distance from every sample to the centre line, through a coarse bucket grid of track points.
  const float bucket = 16.0f;
  // A half side of 256 m gives 512 / 16 = 32 buckets, and the extra one takes points exactly on
  // the far edge.
  const int buckets = static_cast<int>(std::ceil(2 * half / bucket)) + 1;
  std::vector<std::vector<int>> cells(static_cast<size_t>(buckets) * buckets);
  auto bucketOf = [&](float v) { return std::clamp(static_cast<int>((v + half) / bucket), 0, buckets - 1); };
  for (int i = 0; i < kTrackPoints; ++i) cells[bucketOf(track_[i].z) * buckets + bucketOf(track_[i].x)].push_back(i);
  // 1e9 stands for no track nearby; it is far past the range of the dirt blend, so such samples
  // keep their terrain colour.
  std::vector<float> distance(grid_.heightsM.size(), 1e9f);
  for (int iz = 0; iz < n; ++iz) {
    for (int ix = 0; ix < n; ++ix) {
      const float x = grid_.originM.x + ix * cell, z = grid_.originM.y + iz * cell;
      const int bx = bucketOf(x), bz = bucketOf(z);
      float best = 1e9f;
      int bestI = -1;
      // Two buckets each way reach at least 32 m from any sample, wherever it sits in its own
      // bucket. The blend below ends at 33 m and has a weight of about 0.004 at 32 m, so a track
      // point beyond the search would hardly change the ground. Widening the blend means widening
      // this search.
      for (int dz = -2; dz <= 2; ++dz) {
        for (int dx = -2; dx <= 2; ++dx) {
          const int cx = bx + dx, cz = bz + dz;
          if (cx < 0 || cz < 0 || cx >= buckets || cz >= buckets) continue;
          for (int i : cells[cz * buckets + cx]) {
            const float d = glm::length(glm::vec2(track_[i].x - x, track_[i].z - z));
            if (d < best) best = d, bestI = i;
          }
        }
      }
      const size_t s = static_cast<size_t>(iz) * n + ix;
      distance[s] = best;
      if (bestI >= 0) {
        // Full weight across the road, half at 20 m from the centre line, none from 33 m. Samples
        // with no track point in reach keep their natural height.
        const float w = 1.0f - Smooth(kTrackHalfWidthM, kTrackHalfWidthM + 26.0f, best);
        grid_.heightsM[s] = glm::mix(grid_.heightsM[s], trackHeight_[bestI] - 0.15f, w);
      }
    }
  }
  TerrainPalette palette;
  palette.sandBelowM = 1.6f;
  palette.snowAboveM = 44.0f;
  // Three levels of detail per chunk, with skirts so neighbours at different levels meet cleanly.
  constexpr int kSteps[3] = {1, 2, 4};
  constexpr float kFrom[3] = {0.0f, 60.0f, 150.0f};
  std::vector<std::vector<MeshData>> lods;
  // The levels are later paired by chunk index, so each step must be cut with the same grid and
  // chunk size.
  for (int step : kSteps) lods.push_back(BuildTerrainChunks(grid_, palette, 32, step, 3.0f));
  const glm::vec3 dirt(0.60f, 0.45f, 0.31f), dirtDark(0.50f, 0.37f, 0.26f);
  std::vector<std::vector<MeshHandle>> handles(3);
  for (int level = 0; level < 3; ++level) {
   for (MeshData& chunk : lods[level]) {
    for (size_t v = 0; v < chunk.positions.size(); ++v) {
      const glm::vec3 p = chunk.positions[v];
      // Finds the grid sample under the vertex from its position, which works alike for the three
      // levels although their vertices are numbered differently. With 2 m cells from -256, x =
      // -250 rounds to sample 3. The clamp keeps the lookup inside the grid.
      const int ix = std::clamp(static_cast<int>(std::lround((p.x - grid_.originM.x) / cell)), 0, n - 1);
      const int iz = std::clamp(static_cast<int>(std::lround((p.z - grid_.originM.y) / cell)), 0, n - 1);
      const float d = distance[static_cast<size_t>(iz) * n + ix];
      // Dirt is solid to 6 m from the centre line and fades out by 8.5 m, so the road's edge is
      // soft and straddles the 7 m half width.
      const float w = 1.0f - Smooth(kTrackHalfWidthM - 1.0f, kTrackHalfWidthM + 1.5f, d);
      if (w <= 0.0f) continue;
      const glm::vec3 surface = glm::mix(dirt, dirtDark, Noise(p.x * 0.15f, p.z * 0.15f, 3u));
      chunk.colors[v] = Matte(glm::mix(glm::vec3(chunk.colors[v]), surface, w));
    }
    handles[level].push_back(renderer_.CreateMesh(chunk));
    meshes_.push_back(handles[level].back());
   }
  }
  // The finest mesh alone gets an instance; the two coarser ones hang on it as levels of detail,
  // and a separate instance would draw the same ground twice. Chunk vertices are already in world
  // space, hence the identity matrix.
  for (size_t c = 0; c < handles[0].size(); ++c) {
    renderer_.SetMeshLods(handles[0][c], {{handles[1][c], kFrom[1]}, {handles[2][c], kFrom[2]}});
    staticInstances_.push_back({handles[0][c], glm::mat4(1.0f), glm::vec3(1.0f), false});
  }
  const MeshHandle water = renderer_.CreateMesh(BuildWaterPlane(190.0f, 170.0f, 14));
  meshes_.push_back(water);
  staticInstances_.push_back({water, glm::translate(glm::mat4(1.0f), {lake.x, 0.0f, lake.y}), glm::vec3(1.0f), false});
}

// ================================================================================================
// 3. Props
// ================================================================================================

void Showcase::BuildProps() {
  // The props below draw from this one stream, so adding or removing a single draw changes the
  // placement of what comes after it. The +1 keeps the state nonzero for a seed of 0.
  Rng rng{options_.seed * 2654435761u + 1u};
  // Uploads a mesh and records it in meshes_, which the destructor walks; a mesh created without
  // it must be recorded by hand.
  auto make = [&](const MeshData& m) {
    const MeshHandle h = renderer_.CreateMesh(m);
    meshes_.push_back(h);
    return h;
  };
  // Level distance from p to the centre line, with p.y holding world z. Testing every second point
  // halves the work, and the points are close enough for placing props.
  auto trackDistance = [&](glm::vec2 p) {
    float best = 1e9f;
    for (int i = 0; i < kTrackPoints; i += 2) best = std::min(best, glm::length(glm::vec2(track_[i].x, track_[i].z) - p));
    return best;
  };
  const float half = (grid_.columns - 1) * grid_.cellSizeM * 0.5f;

  // Trees: a few shapes, many instances, each turned and sized differently.
  std::vector<MeshHandle> pines, broadleaves;
  const glm::vec3 pineGreens[] = {{0.13f, 0.40f, 0.24f}, {0.16f, 0.46f, 0.26f}, {0.11f, 0.36f, 0.27f}};
  const glm::vec3 leafGreens[] = {{0.36f, 0.62f, 0.22f}, {0.48f, 0.66f, 0.20f}, {0.85f, 0.62f, 0.18f}, {0.30f, 0.56f, 0.24f}};
  // Each shape also gets a low-detail twin for distances past ~60 m.
  auto tree = [&](TreeParams params) {
    // `params` is a copy, so switching it to low detail after the full mesh is built leaves the
    // caller's values alone, and the twin shares the seed and colours of the full tree.
    const MeshHandle full = make(BuildTree(params));
    params.lowDetail = true;
    renderer_.SetMeshLods(full, {{make(BuildTree(params)), 60.0f}});
    return full;
  };
  for (int i = 0; i < 5; ++i) pines.push_back(tree({TreeKind::Pine, 1.0f, 10u + i, false, {0.40f, 0.27f, 0.17f}, pineGreens[i % 3]}));
  for (int i = 0; i < 4; ++i) {
    broadleaves.push_back(tree({TreeKind::Broadleaf, 1.0f, 20u + i, false, {0.45f, 0.31f, 0.2f}, leafGreens[i]}));
  }
  // At most 20 attempts per tree wanted, so the loop ends even when little ground qualifies; fewer
  // trees than asked for may then be planted.
  for (int placed = 0, tries = 0; placed < options_.trees && tries < options_.trees * 20; ++tries) {
    const glm::vec2 p(rng.Range(-half * 0.97f, half * 0.97f), rng.Range(-half * 0.97f, half * 0.97f));
    const float h = grid_.HeightAt(p.x, p.y);
    const glm::vec3 nrm = grid_.NormalAt(p.x, p.y);
    // Rejects the waterside, the high ground, slopes steeper than about 35 degrees (a normal with
    // y under 0.82) and ground within 12 m of the centre line. The track distance comes last
    // because it is the costly test.
    if (h < 2.2f || h > 40.0f || nrm.y < 0.82f || trackDistance(p) < kTrackHalfWidthM + 5.0f) continue;
    // Clumps: keep a tree only where a broad noise says "forest".
    if (Fbm(p.x * 0.02f, p.y * 0.02f, 31u, 2) < 0.45f && rng.Unit() < 0.8f) continue;
    // Above 12 m a tree is a pine without a draw; lower down 45 in 100 are.
    const bool pine = h > 12.0f || rng.Unit() < 0.45f;
    const auto& set = pine ? pines : broadleaves;
    const MeshHandle mesh = set[static_cast<size_t>(rng.Unit() * set.size()) % set.size()];
    const float size = pine ? rng.Range(7.0f, 13.0f) : rng.Range(6.0f, 10.0f);
    const float yaw = rng.Range(0.0f, kTwoPi);
    // Sunk by 0.2 m so that the trunk's downhill side does not hang over a slope. The calls read
    // in reverse for the mesh: it is scaled, then turned, then moved.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {p.x, h - 0.2f, p.y});
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    m = glm::scale(m, glm::vec3(size));
    staticInstances_.push_back({mesh, m, glm::vec3(rng.Range(0.92f, 1.06f)), true, true});
    ++placed;
  }

  // Rocks and bushes, some hugging the track edges where the eye notices them.
  const MeshHandle rocks[] = {make(BuildRock(1.0f, 3u)), make(BuildRock(1.0f, 8u)), make(BuildRock(1.0f, 13u))};
  const MeshHandle bushes[] = {make(BuildBush(1.0f, 4u)), make(BuildBush(1.0f, 9u, {0.30f, 0.55f, 0.18f}))};
  // The first 45 tries go beside the track and the rest anywhere. A rejected spot is not tried
  // again, so 90 is an upper limit.
  for (int i = 0; i < 90; ++i) {
    glm::vec2 p;
    if (i < 45) {
      const float t = rng.Range(0.0f, kTwoPi);
      const glm::vec3 c = TrackPoint(t), c2 = TrackPoint(t + 0.01f);
      const glm::vec3 right = glm::normalize(glm::cross(c2 - c, glm::vec3(0, 1, 0)));
      const glm::vec3 q = c + right * ((rng.Unit() < 0.5f ? -1.0f : 1.0f) * rng.Range(kTrackHalfWidthM + 3.0f, 22.0f));
      p = {q.x, q.z};
    } else {
      p = {rng.Range(-half * 0.9f, half * 0.9f), rng.Range(-half * 0.9f, half * 0.9f)};
      if (trackDistance(p) < kTrackHalfWidthM + 3.0f) continue;
    }
    const float h = grid_.HeightAt(p.x, p.y);
    if (h < 0.5f) continue;
    const bool rock = i % 3 != 0;
    const float size = rock ? rng.Range(0.6f, 2.4f) : rng.Range(0.7f, 1.5f);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {p.x, h - 0.1f, p.y});
    m = glm::rotate(m, rng.Range(0.0f, kTwoPi), glm::vec3(0, 1, 0));
    m = glm::scale(m, glm::vec3(size));
    staticInstances_.push_back({rock ? rocks[i % 3] : bushes[i % 2], m, glm::vec3(1.0f), true});
  }

  // Fence along the outside of the start straight: posts and rails.
  const MeshHandle post = make(BuildFencePost(1.3f));
  // A rail one metre long, lying along -Z from its origin, so scaling z by a span's length makes
  // it reach exactly from one post to the next.
  const MeshHandle rail = make(BuildBeam({0, 0, 0}, {0, 0, -1}, 0.09f, Matte({0.62f, 0.47f, 0.31f})));
  glm::vec3 previous(0.0f);
  for (int i = 0; i < 44; ++i) {
    const float t = kStartT - 0.12f + i * 0.0068f;
    const glm::vec3 c = TrackPoint(t), c2 = TrackPoint(t + 0.004f);
    const glm::vec3 right = glm::normalize(glm::cross(c2 - c, glm::vec3(0, 1, 0)));
    glm::vec3 p = c + right * (kTrackHalfWidthM + 2.5f);
    p.y = grid_.HeightAt(p.x, p.z);
    staticInstances_.push_back({post, glm::translate(glm::mat4(1.0f), p), glm::vec3(1.0f), true});
    // The first post has nothing behind it to join, so 44 posts give 43 spans of two rails.
    if (i > 0) {
      const glm::vec3 span = p - previous;
      for (float y : {0.55f, 1.0f}) {
        glm::mat4 m = Orient(previous + glm::vec3(0, y, 0), span, glm::vec3(0, 1, 0));
        // The scale acts in the rail's own axes, before Orient's turn, so it lengthens the rail
        // without thickening it. The span includes the difference in height, which makes the rails
        // follow the slope.
        m = glm::scale(m, glm::vec3(1.0f, 1.0f, glm::length(span)));
        staticInstances_.push_back({rail, m, glm::vec3(1.0f), true});
      }
    }
    previous = p;
  }

  // Start/finish arch just ahead of the grid, checkpoint gates around the loop, a ramp.
  auto onTrack = [&](float t, float lift = 0.0f) {
    const glm::vec3 a = TrackPoint(t), b = TrackPoint(t + 0.004f);
    glm::vec3 f = b - a;
    // With a level heading and the world's up, gates stand upright on a slope. The negative lifts
    // passed below sink their feet into the ground.
    f.y = 0;
    glm::vec3 p = a;
    p.y = grid_.HeightAt(p.x, p.z) + lift;
    return Orient(p, f, glm::vec3(0, 1, 0));
  };
  GateParams arch;
  arch.widthM = kTrackHalfWidthM * 2.0f + 3.0f;
  arch.heightM = 6.0f;
  arch.bannerColor = {0.85f, 0.15f, 0.15f};
  arch.stripeColor = {1.0f, 0.85f, 0.15f};
  arch.lampColor = {1.0f, 0.9f, 0.5f};
  const MeshHandle archMesh = make(BuildStartFinishArch(arch));
  const glm::mat4 archMatrix = onTrack(AdvanceT(kStartT, 55.0f), -0.2f);
  // The top of the arch. BuildCars puts the confetti there, so BuildProps has to run before it.
  archPosition_ = glm::vec3(archMatrix[3]) + glm::vec3(0, arch.heightM, 0);
  staticInstances_.push_back({archMesh, archMatrix, glm::vec3(1.0f), true});
  GateParams gate;
  gate.widthM = kTrackHalfWidthM * 2.0f + 2.0f;
  const MeshHandle gateMesh = make(BuildCheckpointGate(gate));
  for (float t : {1.4f, 2.9f, 4.3f, 5.5f}) staticInstances_.push_back({gateMesh, onTrack(t, -0.2f), glm::vec3(1.0f), true});
  const MeshHandle ramp = make(BuildRamp(6.0f, 7.0f, 1.6f, {0.55f, 0.52f, 0.50f}, {0.95f, 0.25f, 0.15f}));
  staticInstances_.push_back({ramp, onTrack(AdvanceT(kStartT, 160.0f), -0.1f), glm::vec3(1.0f), true});
}

// ================================================================================================
// 4. Cars and their effects
// ================================================================================================

void Showcase::BuildCars() {
  const BodyStyle order[] = {BodyStyle::RallyHatch, BodyStyle::Sports, BodyStyle::Jeep, BodyStyle::Buggy,
                            BodyStyle::Pickup, BodyStyle::MonsterTruck, BodyStyle::RallyHatch, BodyStyle::Sports};
  const glm::vec3 paints[] = {{0.90f, 0.14f, 0.12f}, {0.10f, 0.45f, 0.95f}, {0.35f, 0.55f, 0.22f}, {1.0f, 0.55f, 0.05f},
                              {0.55f, 0.25f, 0.80f}, {0.20f, 0.80f, 0.55f}, {0.98f, 0.85f, 0.15f}, {0.95f, 0.95f, 0.97f}};
  const glm::vec3 soil(0.62f, 0.50f, 0.38f);
  // Styles and paints repeat after eight cars. Car 0 is the hero that the camera follows.
  for (int i = 0; i < options_.cars; ++i) {
    auto car = std::make_unique<Car>();
    car->params = DefaultCarBody(order[i % 8]);
    car->params.bodyColor = paints[i % 8];
    if (i == 0) car->params.accentColor = {1.0f, 0.95f, 0.9f};
    car->wheels = CarWheelLayoutFor(car->params);
    car->body = renderer_.CreateMesh(BuildCarBody(car->params));
    WheelParams w;
    w.radiusM = car->wheels.radiusM;
    w.widthM = car->wheels.widthM;
    w.segments = car->params.style == BodyStyle::MonsterTruck ? 18 : 14;
    if (car->params.style == BodyStyle::Sports) w.rimColor = {0.25f, 0.25f, 0.28f};
    car->wheel = renderer_.CreateMesh(BuildWheel(w));
    w.lowDetail = true;
    const MeshHandle farWheel = renderer_.CreateMesh(BuildWheel(w));
    renderer_.SetMeshLods(car->wheel, {{farWheel, 25.0f}});
    meshes_.push_back(car->body);
    meshes_.push_back(car->wheel);
    meshes_.push_back(farWheel);
    // A staggered grid, two cars a row, 11 m between rows; the hero starts last, in the middle,
    // so the chase camera sees the pack and its dust ahead.
    if (i == 0) {
      // With 8 cars the hero starts 11 * 4 = 44 m back, while the other seven fill rows 0 to 3 and
      // the last of them stands at 33 m.
      car->startT = AdvanceT(kStartT, -11.0f * ((options_.cars + 1) / 2));
      car->lateralM = 0.0f;
    } else {
      // Car 1 leads on the left; car 2 shares its row, 3 m to the right and 4 m further back; car
      // 3 opens the next row at 11 m.
      const int row = (i - 1) / 2;
      car->startT = AdvanceT(kStartT, -11.0f * row - ((i - 1) % 2) * 4.0f);
      car->lateralM = ((i - 1) % 2 == 0) ? -3.0f : 3.0f;
    }
    car->t = car->startT;
    // Small fixed differences let the pack drift apart slowly. The hero gets 20.00 m/s, cars 1 to
    // 4 get 20.24, 20.48, 20.12 and 20.36, so none is slower than the hero.
    car->speedMps = 20.0f + ((i * 7) % 5) * 0.12f;
    if (options_.particles) {
      ParticleEmitterSettings dust = DustSettings(soil);
      dust.seed = 100u + i;
      systems_.push_back(std::make_unique<ParticleSystem>(dust));
      // The raw pointer stays valid as systems_ grows, because the vector moves its unique_ptrs
      // and not the systems they own.
      car->dust = systems_.back().get();
      if (i == 0) {
        for (int k = 0; k < 2; ++k) {
          ParticleEmitterSettings flame = NitroFlameSettings();
          flame.seed = 200u + k;
          systems_.push_back(std::make_unique<ParticleSystem>(flame));
          car->flames[k] = systems_.back().get();
        }
      }
    }
    cars_.push_back(std::move(car));
  }
  if (options_.particles) {
    ParticleEmitterSettings c = ConfettiSettings();
    c.seed = 300u;
    systems_.push_back(std::make_unique<ParticleSystem>(c));
    confetti_ = systems_.back().get();
    confetti_->SetPosition(archPosition_);
  }
}

// Rebuilds what follows from each car's place on the loop: matrix, velocity and emitters. Call it
// after changing `t` and before updating the particle systems, so that they emit from where the
// cars now are.
void Showcase::PlaceCars() {
  for (auto& car : cars_) {
    car->matrix = CarMatrix(car->t, car->lateralM);
    const glm::vec3 pos(car->matrix[3]);
    const glm::vec3 forward = -glm::vec3(car->matrix[2]);
    car->velocity = forward * car->speedMps;
    const float rearZ = car->wheels.hubs[2].z;
    if (car->dust) {
      // The mesh faces -Z, so adding to z moves backwards: the dust starts 0.2 m behind the hub's
      // axle and 0.15 m above the car's origin.
      car->dust->SetPosition(glm::vec3(car->matrix * glm::vec4(0.0f, 0.15f, rearZ + 0.2f, 1.0f)));
      car->dust->SetEmitterVelocity(car->velocity);
    }
    for (int k = 0; k < 2; ++k) {
      if (!car->flames[k]) continue;
      const float x = (k == 0 ? -0.35f : 0.35f);
      car->flames[k]->SetPosition(glm::vec3(car->matrix * glm::vec4(x, 0.32f, car->params.lengthM * 0.5f + 0.1f, 1.0f)));
      car->flames[k]->SetEmitterVelocity(car->velocity);
      car->flames[k]->SetLaunchVelocity(-forward * 6.0f);
    }
    (void)pos;
  }
}

// Keeps references to the renderer and the fonts without owning them. The renderer must outlive
// this object, since the destructor hands the meshes back to it. The build steps depend on each
// other and must stay in this order.
Showcase::Showcase(Renderer& renderer, const FontSet* fonts, const ShowcaseOptions& options)
    : renderer_(renderer), fonts_(fonts), options_(options), ui_(fonts) {
  BuildTerrain();
  BuildProps();
  BuildCars();
  PlaceCars();
  Environment& env = frame_.environment;
  // Late-afternoon sun from the right of the start straight: warm light, long soft shadows.
  const glm::vec3 a = TrackPoint(kStartT), b = TrackPoint(kStartT + 0.01f);
  glm::vec3 f = b - a;
  f.y = 0;
  f = glm::normalize(f);
  const glm::vec3 right = glm::normalize(glm::cross(f, glm::vec3(0, 1, 0)));
  // `f` was levelled first so that the slope of the track cannot change the sun's height: 0.62 up
  // against about 0.83 along the ground is some 37 degrees.
  env.sunDirection = glm::normalize(f * 0.35f + right * 0.75f + glm::vec3(0, 0.62f, 0));
  // A step of zero moves nothing but sets the camera and the time, so Frame can be called straight
  // away.
  Update(0.0f);
}

// Returns to the starting state without rebuilding meshes. Speeds and lateral offsets are not
// touched because nothing changes them after BuildCars.
void Showcase::Restart() {
  for (auto& car : cars_) {
    car->t = car->startT;
    car->wheelAngle = 0.0f;
  }
  for (auto& s : systems_) s->Clear();
  // At zero the timer has run out, so the Update(0) below fires a confetti burst at once.
  confettiTimer_ = 0.0f;
  time_ = 0.0f;
  PlaceCars();
  for (auto& s : systems_) s->SetPosition(s->Position());
  Update(0.0f);
}

Showcase::~Showcase() {
  for (MeshHandle h : meshes_) renderer_.DestroyMesh(h);
}

// Lends the systems in the order they were made: the hero's dust and two flames, the other cars'
// dust, then the confetti. Empty when particles are off; the pointers last as long as this object.
std::vector<ParticleSystem*> Showcase::ParticleSystems() {
  std::vector<ParticleSystem*> out;
  for (auto& s : systems_) out.push_back(s.get());
  return out;
}

glm::vec3 Showcase::HeroCarPosition() const { return cars_.empty() ? glm::vec3(0.0f) : glm::vec3(cars_[0]->matrix[3]); }
glm::mat4 Showcase::HeroCarMatrix() const { return cars_.empty() ? glm::mat4(1.0f) : cars_[0]->matrix; }
float Showcase::HeroCarLengthM() const { return cars_.empty() ? 0.0f : cars_[0]->params.lengthM; }

// ================================================================================================
// 5. Per-frame update and HUD
// ================================================================================================

void Showcase::Update(float dt) {
  time_ += dt;
  for (auto& car : cars_) {
    // Arc length per radian varies around the oval; step by the local spacing for steady speed.
    car->t = AdvanceT(car->t, car->speedMps * dt);
    // Rolling without slip: angle is distance over radius, so 0.33 m on a 0.4 m wheel is about
    // 0.83 radians. It is negative because a negative turn about +X carries the top of the wheel
    // towards -Z, the car's front.
    car->wheelAngle -= car->speedMps * dt / car->wheels.radiusM;
  }
  PlaceCars();
  for (auto& s : systems_) s->Update(dt);
  if (confetti_) {
    confettiTimer_ -= dt;
    // The timer is reset, not topped up, so a long step gives one burst and not several.
    if (confettiTimer_ <= 0.0f) {
      confetti_->Burst(90);
      confettiTimer_ = 1.6f;
    }
  }
  frame_.timeSeconds = time_;
  // Chase camera behind the hero car, looking a little ahead of it.
  if (!cars_.empty()) {
    const glm::mat4& m = cars_[0]->matrix;
    const glm::vec3 pos(m[3]);
    glm::vec3 forward = -glm::vec3(m[2]);
    forward.y = 0;
    forward = glm::normalize(forward);
    Camera& cam = frame_.camera;
    cam.positionWorld = pos - forward * 7.0f + glm::vec3(0, 2.5f, 0);
    const float ground = grid_.HeightAt(cam.positionWorld.x, cam.positionWorld.z);
    // Rising ground behind the car could swallow the camera. With the car at 10 m the camera wants
    // 12.5 m; if the ground under it is at 12 m, it is lifted to 13.5 m.
    cam.positionWorld.y = std::max(cam.positionWorld.y, ground + 1.5f);
    cam.rotation = LookRotation(cam.positionWorld, pos + forward * 25.0f + glm::vec3(0, 0.6f, 0));
    cam.fovDegrees = 62.0f;
    cam.nearM = 0.2f;
    cam.farM = 1500.0f;
  }
}

void Showcase::BuildHud(glm::vec2 vp) {
  // Cleared before the early return, so turning the HUD off leaves an empty list and not the
  // previous frame's.
  ui_.Clear(vp);
  if (!options_.hud) return;
  // At 1080 pixels high s is 1.5, and the panel's 24-pixel margin becomes 36. Items on the right
  // are measured back from vp.x, so they keep to the edge at any aspect ratio.
  const float s = vp.y / 720.0f;  // lay out for 720p and scale
  const glm::vec4 white(1.0f), yellow(1.0f, 0.86f, 0.25f, 1.0f);
  // Lap panel (opaque so tests can find its colour), accent strip and two lines of text.
  hud_.panel = {24 * s, 24 * s, 250 * s, 92 * s};
  hud_.panelColor = {0.08f, 0.10f, 0.17f, 1.0f};
  hud_.textColor = white;
  ui_.RoundedRect(hud_.panel, 14 * s, hud_.panelColor);
  ui_.RoundedRect({hud_.panel.x + 10 * s, hud_.panel.y + 14 * s, 6 * s, hud_.panel.h - 28 * s}, 3 * s,
                  {1.0f, 0.45f, 0.12f, 1.0f});
  TextStyle big;
  big.sizePx = 34 * s;
  big.bold = true;
  big.color = white;
  big.alignV = TextAlignV::Middle;
  hud_.panelText = {hud_.panel.x + 28 * s, hud_.panel.y + 8 * s, 200 * s, 44 * s};
  ui_.Text(hud_.panelText, "LAP 2/3", big);
  TextStyle small;
  small.sizePx = 22 * s;
  small.color = yellow;
  small.alignV = TextAlignV::Middle;
  ui_.Text({hud_.panel.x + 28 * s, hud_.panel.y + 52 * s, 200 * s, 32 * s}, "01:23.45", small);

  // Race position, top right: big outlined numerals straight over the scene.
  TextStyle pos;
  pos.sizePx = 64 * s;
  pos.bold = true;
  pos.alignH = TextAlignH::Right;
  pos.outlinePx = 3.0f * s;
  pos.outlineColor = {0.05f, 0.06f, 0.12f, 1.0f};
  pos.shadowOffsetPx = {3 * s, 4 * s};
  pos.shadowColor = {0, 0, 0, 0.45f};
  const UiRect posBox{vp.x - 260 * s, 20 * s, 180 * s, 70 * s};
  ui_.Text(posBox, "1st", pos);
  TextStyle of = pos;
  of.sizePx = 30 * s;
  of.alignH = TextAlignH::Left;
  of.outlinePx = 2.0f * s;
  ui_.Text({vp.x - 74 * s, 52 * s, 60 * s, 40 * s}, "/8", of);

  // Speed, bottom right, on a soft gradient plate.
  const UiRect plate{vp.x - 250 * s, vp.y - 120 * s, 226 * s, 96 * s};
  ui_.GradientRect(plate, {0.05f, 0.07f, 0.12f, 0.25f}, {0.05f, 0.07f, 0.12f, 0.75f}, 18 * s);
  ui_.RectOutline(plate, 18 * s, 2 * s, {1.0f, 1.0f, 1.0f, 0.25f});
  // Starts from the position style to keep its bold face and shadow, then drops the outline, as
  // the plate already separates the digits from the scene.
  TextStyle speed = pos;
  speed.sizePx = 60 * s;
  speed.outlinePx = 0.0f;
  speed.alignH = TextAlignH::Right;
  speed.alignV = TextAlignV::Middle;
  // Metres per second times 3.6: the hero's 20 m/s shows as 72. Without cars it shows 0.
  const int kmh = cars_.empty() ? 0 : static_cast<int>(std::lround(cars_[0]->speedMps * 3.6f));
  char number[16];
  std::snprintf(number, sizeof(number), "%d", kmh);
  ui_.Text({plate.x, plate.y, plate.w - 92 * s, plate.h}, number, speed);
  TextStyle unit = small;
  unit.color = {0.8f, 0.85f, 0.95f, 1.0f};
  unit.sizePx = 20 * s;
  ui_.Text({plate.Right() - 84 * s, plate.y + 40 * s, 70 * s, 30 * s}, "km/h", unit);

  // Nitro bar, bottom left: a track, a glowing gradient fill and a label, like a slider.
  hud_.barTrack = {30 * s, vp.y - 60 * s, 300 * s, 22 * s};
  ui_.RoundedRect(hud_.barTrack, 11 * s, {0.05f, 0.07f, 0.12f, 0.7f});
  // The fill sits 3 units inside the track on each side. At 720p the full run is 300 - 6 = 294,
  // and 68 percent of it is about 200.
  hud_.barFill = {hud_.barTrack.x + 3 * s, hud_.barTrack.y + 3 * s, (hud_.barTrack.w - 6 * s) * 0.68f, hud_.barTrack.h - 6 * s};
  hud_.barFillTop = {0.45f, 0.95f, 1.0f, 1.0f};
  ui_.GradientRect(hud_.barFill, hud_.barFillTop, {0.10f, 0.45f, 1.0f, 1.0f}, 8 * s);
  // The handle is 16 units wide and starts 8 before the end of the fill, which centres it there.
  ui_.RoundedRect({hud_.barFill.Right() - 8 * s, hud_.barTrack.y - 4 * s, 16 * s, hud_.barTrack.h + 8 * s}, 8 * s, white);
  TextStyle label = small;
  label.sizePx = 18 * s;
  label.bold = true;
  label.color = white;
  label.shadowOffsetPx = {1.5f * s, 1.5f * s};
  label.alignV = TextAlignV::Bottom;
  ui_.Text({hud_.barTrack.x + 4 * s, hud_.barTrack.y - 30 * s, 200 * s, 26 * s}, "NITRO", label);
}

// Assembles the picture from the current state without advancing time; the camera comes from the
// last Update. The result refers to this object's own frame, HUD list and particle systems, so it
// is valid while the showcase lives and is rewritten by the next call.
const FrameDescription& Showcase::Frame(glm::vec2 viewportSizePx) {
  frame_.meshes.clear();
  frame_.meshes.insert(frame_.meshes.end(), staticInstances_.begin(), staticInstances_.end());
  for (const auto& car : cars_) {
    frame_.meshes.push_back({car->body, car->matrix, glm::vec3(1.0f), true, true});
    for (int w = 0; w < 4; ++w) {
      // Moved to the hub first, then turned, so the wheel spins about its own axle and not about
      // the car's origin.
      glm::mat4 m = glm::translate(car->matrix, car->wheels.hubs[w]);
      m = glm::rotate(m, car->wheelAngle, glm::vec3(1, 0, 0));
      frame_.meshes.push_back({car->wheel, m, glm::vec3(1.0f), true});
    }
  }
  frame_.particles.clear();
  for (const auto& s : systems_) frame_.particles.push_back(s.get());
  BuildHud(viewportSizePx);
  frame_.ui = &ui_;
  return frame_;
}

}  // namespace mud
