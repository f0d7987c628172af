// The 3D side of "Home": a late-afternoon meadow with a round platform, the garage's car models on a
// turntable (CameraMove: idle turning, drag to turn), the browse sparks, and copies of the same cars that
// show the chosen car while the garage is closed, lit and fogged like a race.
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/render/meshgen.h"
#include "game/art/car_meshes.h"
#include "game/art/track_meshes.h"
#include "engine/render/particles.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"
#include "game/menus/car_info.h"
#include "game/vehicles/camera_move.h"
#include "scenes/car_look.h"
#include "scenes/home_parts.h"

namespace scenes::home {

using mud::Object;

namespace {

constexpr float kPlatformRadiusM = 3.4f;
constexpr float kPlatformHeightM = 0.22f;

void AddMesh(mud::Scene& scene, Object* parent, const std::string& name, mud::MeshData mesh, glm::vec3 at,
             float yawDegrees = 0.0f, bool shadow = true) {
  Object* o = scene.CreateObject(name, parent);
  o->transform().localPosition = at;
  o->transform().localRotation = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  auto* r = o->AddComponent<mud::view::MeshRenderer>();
  r->mesh = std::make_shared<const mud::MeshData>(std::move(mesh));
  r->castsShadow = shadow;
  r->blobShadow = shadow;
}

// Rolling meadow around a flat yard where the platform stands.
mud::HeightGrid Meadow() {
  mud::HeightGrid g;
  g.columns = g.rows = 81;
  g.cellSizeM = 3.0f;
  g.originM = {-120.0f, -160.0f};
  g.heightsM.resize(static_cast<size_t>(g.columns) * g.rows);
  for (int iz = 0; iz < g.rows; ++iz)
    for (int ix = 0; ix < g.columns; ++ix) {
      const float x = g.originM.x + ix * g.cellSizeM, z = g.originM.y + iz * g.cellSizeM;
      const float yard = std::clamp((std::sqrt(x * x + z * z) - 14.0f) / 40.0f, 0.0f, 1.0f);
      const float hills = 2.2f * std::sin(x * 0.045f) * std::cos(z * 0.038f) + 1.4f * std::sin(x * 0.11f + z * 0.07f) +
                          std::max(0.0f, -z - 40.0f) * 0.12f;  // rising ground far behind the car
      g.heightsM[static_cast<size_t>(iz) * g.columns + ix] = yard * yard * hills - 0.02f;
    }
  return g;
}

void BuildBackdrop(mud::Scene& scene) {
  auto* env = scene.CreateObject("Environment")->AddComponent<mud::view::SceneEnvironment>();
  mud::Environment& e = env->environment;
  // Late afternoon: a warm low sun from the left front, so the cars' paint catches it.
  e.skyTopColor = {0.20f, 0.36f, 0.66f};
  e.skyHorizonColor = {0.93f, 0.74f, 0.55f};
  e.fogColor = {0.80f, 0.76f, 0.72f};
  e.fogStartM = 70.0f;
  e.fogEndM = 420.0f;
  e.sunDirection = {-0.55f, 0.42f, 0.62f};
  e.sunColor = {1.0f, 0.86f, 0.66f};
  e.ambientColor = {0.50f, 0.52f, 0.62f};
  e.cloudCover = 0.35f;

  Object* stage = scene.CreateObject("Stage");
  mud::TerrainPalette palette;
  palette.grass = {0.30f, 0.52f, 0.20f};
  palette.grassAlt = {0.40f, 0.58f, 0.24f};
  palette.sandBelowM = -10.0f;  // no beach: the yard is level ground, not a shore
  AddMesh(scene, stage, "Meadow", mud::BuildTerrain(Meadow(), palette), {0, 0, 0}, 0.0f, false);
  // A packed dirt yard under the platform.
  AddMesh(scene, stage, "Yard", mud::BuildCylinder(9.0f, 0.04f, 40, mud::Matte({0.50f, 0.38f, 0.26f})), {0, 0.0f, 0}, 0, false);
  // Trees and rocks behind, far enough to stay soft in the fog.
  struct Prop {
    glm::vec3 at;
    float size;
    int kind;  // 0 pine, 1 broadleaf, 2 rock, 3 bush
  };
  const Prop props[] = {
      {{-14, 0, -22}, 9.0f, 0}, {{-8, 0, -30}, 11.0f, 0}, {{-20, 0, -12}, 7.5f, 1}, {{12, 0, -26}, 10.0f, 0},
      {{20, 0, -18}, 8.0f, 1},  {{4, 0, -38}, 12.0f, 0},  {{-28, 0, -30}, 10.0f, 0}, {{28, 0, -34}, 11.0f, 0},
      {{-6, 0, -14}, 1.2f, 2},  {{8, 0, -12}, 0.9f, 2},   {{-11, 0, -8}, 1.3f, 3},   {{13, 0, -9}, 1.1f, 3},
      {{-17, 0, 2}, 1.6f, 2},   {{18, 0, 3}, 1.4f, 3},
  };
  uint32_t seed = 3;
  for (const Prop& p : props) {
    mud::MeshData mesh;
    if (p.kind <= 1) {
      game::art::TreeParams t;
      t.kind = p.kind == 0 ? game::art::TreeKind::Pine : game::art::TreeKind::Broadleaf;
      t.heightM = p.size;
      t.seed = ++seed;
      mesh = game::art::BuildTree(t);
    } else {
      mesh = p.kind == 2 ? game::art::BuildRock(p.size, ++seed) : game::art::BuildBush(p.size, ++seed);
    }
    AddMesh(scene, stage, "Prop" + std::to_string(seed), std::move(mesh), p.at, seed * 37.0f);
  }
}

// The platform and, above it, one object per car for each prefix (dressed like the race's car).
Object* BuildTurntable(mud::Scene& scene, const std::vector<CarLook>& looks, const HomeData& data,
                       const std::vector<std::pair<std::string, std::vector<Object*>*>>& sets) {
  Object* table = scene.CreateObject("Turntable");
  auto* turn = table->AddComponent<game::CameraMove>();
  turn->speedH = 0.35f;     // degrees per pixel dragged
  turn->idelSpeed = 40.0f;  // untouched: 14 degrees a second
  turn->move = -35.0f;      // starts three-quarters on, nose to the left
  AddMesh(scene, table, "Platform", mud::BuildCylinder(kPlatformRadiusM, kPlatformHeightM, 48, mud::Matte({0.23f, 0.24f, 0.27f})),
          {0, kPlatformHeightM * 0.5f, 0}, 0, false);
  AddMesh(scene, table, "PlatformRim",
          mud::BuildCylinder(kPlatformRadiusM + 0.12f, kPlatformHeightM * 0.6f, 48, mud::Glow({1.0f, 0.45f, 0.06f})),
          {0, kPlatformHeightM * 0.3f, 0}, 0, false);
  for (const auto& [prefix, cars] : sets)
    for (size_t i = 0; i < data.cars.cars.size(); ++i) {
      const auto& profile = data.cars.cars[i];
      Object* car = scene.CreateObject(prefix + std::to_string(i + 1), table);
      car->transform().localPosition = {0, kPlatformHeightM + RideHeight(profile), 0};
      DressCar(scene, car, profile, looks[i]);
      car->SetActive(false);
      cars->push_back(car);
    }
  return table;
}

}  // namespace

GarageStage BuildGarageStage(mud::Scene& scene, const HomeData& data) {
  BuildBackdrop(scene);

  std::vector<CarLook> looks;
  for (const auto& profile : data.cars.cars) looks.push_back(LookOf(profile));

  GarageStage stage;
  BuildTurntable(scene, looks, data, {{"GarageCar", &stage.cars}, {"ShowcaseCar", &stage.showcaseCars}});
  for (size_t i = 0; i < stage.cars.size(); ++i) {
    const auto& profile = data.cars.cars[i];
    auto* info = stage.cars[i]->AddComponent<game::CarInfo>();
    const game::CarSpecBars bars = game::SpecBarsFor(profile);
    info->carName = profile.name;
    info->tagline = profile.tagline;
    info->speed = bars.speed;
    info->acceleration = bars.acceleration;
    info->brakes = bars.brakes;
    info->grip = bars.grip;
  }

  stage.sparks = scene.CreateObject("carParticles");
  stage.sparks->transform().localPosition = {0, kPlatformHeightM + 0.2f, 0};
  mud::ParticleEmitterSettings sparks = mud::ConfettiSettings();
  sparks.lifetimeSeconds = 1.6f;
  sparks.velocityMps = {0.0f, 5.0f, 0.0f};
  sparks.spawnRadiusM = kPlatformRadiusM * 0.8f;
  sparks.maxParticles = 120;
  sparks.palette = {{1.0f, 0.55f, 0.10f}, {1.0f, 0.82f, 0.30f}, {1.0f, 0.95f, 0.80f}};
  stage.sparks->AddComponent<mud::view::ParticleEmitter>(sparks)->emitting = false;
  return stage;
}

}  // namespace scenes::home
