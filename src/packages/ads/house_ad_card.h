// One house ad's content: what it advertises (a level, a car, a tip), its words and the colours its
// picture is painted in. The game hands the client a list of these; the client never reads game files.
// Plain data; depends on GLM only.
#pragma once
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace mud::ads {

struct HouseAdCard {
  enum class Kind { Level, Car, Tip };
  Kind kind = Kind::Tip;
  int number = 0;     // the level's number, or the car's place in the garage from 1; 0 for a tip
  std::string badge;  // a short tag over the title: "LEVEL 4", "NEW CAR", "TIP"
  std::string title;  // "Quarry Run"
  std::string body;   // a sentence or two
  // The painted scene: sky from top to horizon, the ground and the track across it, the accent of the text.
  glm::vec4 skyTop{0.23f, 0.47f, 0.82f, 1};
  glm::vec4 skyHorizon{0.73f, 0.86f, 0.95f, 1};
  glm::vec4 ground{0.31f, 0.55f, 0.20f, 1};
  glm::vec4 track{0.60f, 0.46f, 0.31f, 1};
  glm::vec4 accent{1.00f, 0.50f, 0.08f, 1};
  // The car in the picture.
  glm::vec4 carBody{0.91f, 0.44f, 0.16f, 1};
  glm::vec4 carAccent{0.12f, 0.12f, 0.12f, 1};
};

// What the client shows when the game gave it nothing: the game's own name.
HouseAdCard FallbackHouseAdCard();

}  // namespace mud::ads
