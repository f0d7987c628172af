/*
 * Turns a car's data into two shared meshes, then hangs renderers for them on child objects of the
 * car. LookOf does the mesh building; DressCar only points at the finished meshes, so one CarLook
 * can dress several cars. Pass DressCar the same profile the look came from, because it works out
 * the wheel places from the profile again. Both go through RideHeight, which keeps the body and
 * the wheels standing on one ground plane.
 */
#include "scenes/car_look.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/view/mesh_renderer.h"

namespace scenes {

using mud::Object;

float RideHeight(const mud::vehicle::CarProfile& s) { return s.body.heightM * 0.5f + s.body.groundClearanceM; }

CarLook LookOf(const mud::vehicle::CarProfile& profile) {
  game::art::CarBodyParams p = game::art::DefaultCarBody(profile.body.style);
  p.lengthM = profile.body.lengthM;
  p.widthM = profile.body.widthM;
  // Measured from the ground, so the clearance counts, and the drawn body rises 0.35 m above the
  // physics box. A 0.6 m box with 0.2 m clearance gives a 1.15 m mesh; its ride height is 0.5 m,
  // so the roof is 0.65 m above the car's origin.
  p.heightM = profile.body.groundClearanceM + profile.body.heightM + 0.35f;
  p.bodyColor = profile.colours.body;
  p.accentColor = profile.colours.accent;
  CarLook look;
  look.body = std::make_shared<const mud::MeshData>(game::art::BuildCarBody(p));
  game::art::WheelParams w;
  w.radiusM = profile.body.wheelRadiusM;
  w.widthM = profile.body.wheelWidthM;
  w.tyreColor = profile.colours.wheels * 0.6f;
  // Halfway from the accent to light grey: an accent channel of 0.2 gives 0.5.
  w.rimColor = glm::mix(profile.colours.accent, glm::vec3(0.8f), 0.5f);
  look.wheel = std::make_shared<const mud::MeshData>(game::art::BuildWheel(w));
  // The body mesh stands on the ground; the car's frame is the centre of its body box at ride height.
  look.bodyOffset = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -RideHeight(profile), 0.0f));
  return look;
}

std::array<Object*, 4> DressCar(mud::Scene& scene, Object* car, const mud::vehicle::CarProfile& profile, const CarLook& look) {
  Object* body = scene.CreateObject("Body", car);
  auto* r = body->AddComponent<mud::view::MeshRenderer>();
  r->mesh = look.body;
  r->meshOffset = look.bodyOffset;
  std::array<Object*, 4> wheels{};
  const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  const float halfTrack = profile.body.trackM * 0.5f, halfBase = profile.body.wheelbaseM * 0.5f;
  // One wheel radius above the ground, seen from the car's origin: ride height 0.5 and radius 0.35
  // give -0.15. The car faces -Z, so the front pair takes -halfBase.
  const float y = -RideHeight(profile) + profile.body.wheelRadiusM;
  const glm::vec3 at[4] = {{-halfTrack, y, -halfBase}, {halfTrack, y, -halfBase}, {-halfTrack, y, halfBase}, {halfTrack, y, halfBase}};
  for (int i = 0; i < 4; ++i) {
    wheels[i] = scene.CreateObject(names[i], car);
    wheels[i]->transform().localPosition = at[i];
    wheels[i]->AddComponent<mud::view::MeshRenderer>()->mesh = look.wheel;
  }
  return wheels;
}

}  // namespace scenes
