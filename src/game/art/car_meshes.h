// How the game's cars are drawn: a car body for each body style (lofted cross-sections with the style's
// details) and its wheels, from a few proportions and colours. The race and the garage build every car from
// these. Pure geometry over the engine's mesh building blocks: no GL, no object core, no game rules.
// Frame: metres, Y up; a car's nose points toward -Z and its right side toward +X.
#pragma once
#include <glm/vec3.hpp>

#include "engine/render/meshgen.h"
#include "packages/vehicle/body_style.h"

namespace game::art {

using mud::MeshData;

struct WheelParams {
  float radiusM = 0.36f;
  float widthM = 0.26f;
  int segments = 14;  // around the tread; low-poly look, still round at race distance
  bool lowDetail = false;  // plain tyre and flat rim, for distant cars and shadows
  glm::vec3 tyreColor{0.09f, 0.09f, 0.10f};
  glm::vec3 rimColor{0.78f, 0.79f, 0.82f};
};
// A wheel with its axle on the X axis, centred on the hub: chamfered tread, sidewalls, a rim with
// spokes on both sides (wheels are mirrored between the car's sides).
MeshData BuildWheel(const WheelParams& params);

// ---- Cars ---------------------------------------------------------------------------------------

// The styles of the car data: each draws its own body.
using mud::vehicle::BodyStyle;

struct CarBodyParams {
  BodyStyle style = BodyStyle::RallyHatch;
  float lengthM = 4.0f;  // bumper to bumper
  float widthM = 1.8f;   // body width (wheels may stick out a little)
  float heightM = 1.45f;  // ground to roof when resting
  // Fraction of the length the cabin (glasshouse) takes, and how far its centre sits toward the
  // front (+) or the back (-) as a fraction of the length. Each style clamps these to sane ranges.
  float cabinLengthFraction = 0.45f;
  float cabinOffsetFraction = -0.05f;
  glm::vec3 bodyColor{0.85f, 0.18f, 0.12f};
  glm::vec3 accentColor{0.98f, 0.86f, 0.20f};  // stripes, fenders, wing, cage
  glm::vec3 trimColor{0.12f, 0.12f, 0.13f};    // bumpers, sills, grille
  glm::vec3 windowColor{0.16f, 0.22f, 0.30f};
};

struct CarWheelLayout {
  float radiusM = 0.35f;
  float widthM = 0.25f;
  // Hub centres in the body frame: front-left, front-right, rear-left, rear-right.
  glm::vec3 hubs[4];
};

// The body (everything but the wheels), origin on the ground under the middle of the wheelbase.
MeshData BuildCarBody(const CarBodyParams& params);
// Where the wheels of this body go and how big they are; the physics may use its own numbers.
CarWheelLayout CarWheelLayoutFor(const CarBodyParams& params);
// A sensible starting set of proportions and colours for each style.
CarBodyParams DefaultCarBody(BodyStyle style);

}  // namespace game::art
