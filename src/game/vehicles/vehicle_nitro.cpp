#include "game/vehicles/vehicle_nitro.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/static_instance.h"
#include "engine/view/camera_settings.h"
#include "game/race/game_manager.h"
#include "game/settings/audio_script.h"
#include "packages/vehicle/vehicle_controller.h"
#include "packages/vehiclecomp/follow_camera.h"

namespace game {

thread_local VehicleNitro* VehicleNitro::instance = nullptr;

namespace {

bool IsLive(const mud::Object* o) { return o && !o->destroyed() && o->activeInHierarchy(); }

// The car's own flames first: a scene may hold several cars, and only the active one's count.
mud::Object* FindActiveByName(mud::Object& own, std::string_view name) {
  std::vector<mud::Object*> frontier(own.children().begin(), own.children().end());
  for (size_t i = 0; i < frontier.size(); ++i) {
    if (IsLive(frontier[i]) && frontier[i]->name() == name) return frontier[i];
    frontier.insert(frontier.end(), frontier[i]->children().begin(), frontier[i]->children().end());
  }
  mud::Engine& engine = own.engine();
  for (mud::Scene* scene : {engine.activeScene(), &engine.survivingScene()}) {
    if (!scene) continue;
    for (const auto& o : scene->objects())
      if (IsLive(o.get()) && o->name() == name) return o.get();
  }
  return nullptr;
}

// The looping sound on the nitro sound object: its "AudioSource" when it has one, else its first component.
mud::Component* SoundSourceOn(mud::Object& o) {
  for (const auto& c : o.components())
    if (c->TypeName() == "AudioSource") return c.get();
  return o.components().empty() ? nullptr : o.components().front().get();
}

void Show(const mud::ObjectRef& ref, bool shown) {
  if (mud::Object* o = ref.Get()) o->SetActive(shown);
}

}  // namespace

void VehicleNitro::Awake() {
  mud::ClaimInstance(instance, *this);
  carAfterBurner1 = FindActiveByName(object(), kAfterBurner1Name);
  carAfterBurner2 = FindActiveByName(object(), kAfterBurner2Name);
  if (!carAfterBurner1 || !carAfterBurner2)
    mud::Log::Line("VehicleNitro on '" + object().Path() + "': afterburner objects missing; no flames shown");
}

void VehicleNitro::OnEnable() {
  if (mud::Object* sound = FindActiveByName(object(), kNitroSoundName)) nitroSoundEffects = SoundSourceOn(*sound);
  if (GameManager* gm = GameManager::instance) {
    nitroBar = gm->nitroBar;
    nosEffects = gm->nosEffects;
    if (!gm->handOverCam) gm->handOverCam = &VehicleNitro::HandOverCam;
  }
  m_rigidbody = object().GetComponent<mud::physics::RigidBody>();
}

void VehicleNitro::Start() {
  if (GameManager* gm = GameManager::instance) nitroBar = gm->nitroBar;
  Show(carAfterBurner1, false);
  Show(carAfterBurner2, false);
}

void VehicleNitro::HandOverCam(mud::ObjectRef cam) {
  if (instance) instance->Cam = cam;
}

void VehicleNitro::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
}

mud::vehicle::VehicleController* VehicleNitro::Car() const {
  return object().GetComponent<mud::vehicle::VehicleController>();
}

bool VehicleNitro::BelowMaxVelocity() const {
  const mud::physics::RigidBody* body = m_rigidbody.Get();
  return body && glm::length(body->velocity()) < maxVelocity;
}

void VehicleNitro::ShowEffects(bool shown) {
  Show(carAfterBurner1, shown);
  Show(carAfterBurner2, shown);
  Show(nosEffects, shown);
  if (mud::Component* sound = nitroSoundEffects.Get(); sound && sound->enabled() != shown) sound->SetEnabled(shown);
  // The screen's blue flash with the boost is left out for a player who asked for less motion.
  const auto* prefs = engine().service<mud::view::CameraSettings>();
  if (GameManager* gm = GameManager::instance) Show(gm->nitroVignetteEffect, shown && !(prefs && prefs->reduceMotion));
}

void VehicleNitro::Update() {
  mud::ui::Slider* bar = nitroBar.Get();
  if (!bar) return;
  // The flames, the sound and the vignette show what the last physics step did.
  if (mode == Mode::Acceleration) ShowEffects(nitroInput);
  if (bar->value() > bar->maxValue) bar->SetValue(bar->maxValue);
  if (bar->value() < bar->minValue) bar->SetValue(bar->minValue);
  if (bar->value() >= kPermissionSetAt) haveNitro = true;
  if (bar->value() < kPermissionClearBelow) haveNitro = false;
}

void VehicleNitro::FixedUpdate() {
  // One step is one fixed step of game time, whatever the time scale (slow motion takes more frames).
  const float dt = static_cast<float>(engine().time().fixedDeltaTime());
  mud::vehicle::VehicleController* car = Car();
  const bool held = car && car->driveInput().nitro;
  float pushMps2 = 0.0f, kickMps = 0.0f;
  mud::ui::Slider* bar = nitroBar.Get();
  if (mode == Mode::Impulse) {
    if (held && !heldLastStep_ && BelowMaxVelocity()) kickMps = value;
  } else if (bar) {
    if (held && bar->value() > kBoostNeedsAbove && haveNitro) {
      nitroInput = true;
      targetFieldOfView = kBoostFieldOfView;
      bar->SetValue(bar->value() - kDrainPerSecond * dt);
      if (BelowMaxVelocity()) pushMps2 = value;
    } else {
      // Refused for lack of nitro: the permission goes here, in the step that ran dry. Left to the frame
      // loop alone it was never seen below 10 when several steps ran per frame, since the refill of the
      // following steps lifted the bar again first, and the boost flickered on and off just above 10.
      if (held && bar->value() <= kBoostNeedsAbove) {
        haveNitro = false;
        // The boost that was on has run dry: a toggled nitro key turns itself off, as a held one would be let go.
        if (nitroInput) RanDry();
      }
      bar->SetValue(bar->value() + kRefillPerSecond * dt);
      targetFieldOfView = kNormalFieldOfView;
      nitroInput = false;
    }
  }
  heldLastStep_ = held;
  if (car && (pushMps2 > 0.0f || kickMps > 0.0f)) car->SetNitroPush(pushMps2, kickMps);
  EaseFieldOfView(dt);
}

void VehicleNitro::RanDry() {
  ++ranDry_;
  if (AudioScript::instance) AudioScript::instance->PlayNitroEmptySound();
  if (auto* touch = mud::touch::TouchControls::Of(engine())) touch->ReleaseLatch(mud::touch::key::kNitro);
}

void VehicleNitro::EaseFieldOfView(float stepSeconds) {
  // Only once the race has handed the chase camera over and it shows; the camera keeps the widening and
  // adds it to its own view, so the speed widening and the nitro never undo each other.
  mud::Object* cam = Cam.Get();
  if (!cam || !cam->activeInHierarchy()) return;
  if (auto* chase = cam->GetComponentInChildren<mud::vehicle::FollowCamera>())
    chase->EaseBoostWidening(targetFieldOfView - kNormalFieldOfView, std::min(1.0f, kFieldOfViewEasePerSecond * stepSeconds));
}

}  // namespace game
