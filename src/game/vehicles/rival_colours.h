// The opponents' paint: each rival gets its own scheme (body and accent) from a fixed palette, skipping any
// scheme that would read as the player's car (close to its body or accent colour, judged as the eye sees
// colour rather than by raw numbers). Deterministic, so a restart paints the same field. Plain colour
// arithmetic; must not depend on the engine, the renderer or the cars' physics.
#pragma once
#include <glm/vec3.hpp>

#include <vector>

namespace game {

struct PaintScheme {
  glm::vec3 body{1.0f};
  glm::vec3 accent{0.0f};
};

// How different two colours look: the CIE76 distance in L*a*b* of two sRGB colours (about 2.3 is the
// smallest difference one notices; 30 and more reads as another colour at a glance).
float PerceivedDifference(glm::vec3 srgbA, glm::vec3 srgbB);

class RivalColours {
public:
  // A rival's body must differ from the player's body and accent at least this much.
  static constexpr float kMinDifferenceFromPlayer = 35.0f;

  // `count` schemes for the rivals of a player painted `player`, all different from each other.
  static std::vector<PaintScheme> For(const PaintScheme& player, int count);
  static const std::vector<PaintScheme>& Palette();
};

}  // namespace game
