// How a car of assets/cars.json looks: its body and wheel meshes made from its car data, and the drawn
// body and four wheels dressed under a car object. The race and the garage build every car through this,
// so a car looks the same on the turntable as on the track. Scene-side: meshes and transforms only.
#pragma once
#include <array>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/render/meshgen.h"
#include "game/art/car_meshes.h"
#include "packages/vehicle/car_profile.h"

namespace scenes {

// Body-box centre above the ground at rest, as the car physics places a car.
float RideHeight(const mud::vehicle::CarProfile& car);

struct CarLook {
  std::shared_ptr<const mud::MeshData> body;
  std::shared_ptr<const mud::MeshData> wheel;
  glm::mat4 bodyOffset{1.0f};
};

CarLook LookOf(const mud::vehicle::CarProfile& car);

// The drawn body ("Body") and four wheels under a car object whose origin is the centre of its body box at
// ride height; returns the wheels front-left .. rear-right.
std::array<mud::Object*, 4> DressCar(mud::Scene& scene, mud::Object* car, const mud::vehicle::CarProfile& profile,
                                     const CarLook& look);

}  // namespace scenes
