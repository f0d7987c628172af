// The player car's nitro boost: while the nitro control is held and the race HUD's nitro bar allows it,
// pushes the car forward, shows the flames, the vignette and the nitro sound, widens the chase camera's view
// and drains the bar; released, the bar refills. The amount is the bar's value, owned by the race controller.
// The control and the push both travel in the car's controls (the driving input writes the one, the car
// spends the other); the rules run per physics step, the flames, sound and vignette per frame. Reads the race
// controller; must not depend on input devices or the vehicle package's physics.
#pragma once
#include <glm/vec4.hpp>

#include "engine/bodies/rigid_body.h"
#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "packages/touchcontrols/touch_controls.h"

namespace mud::vehicle {
class VehicleController;
}

namespace game {

class VehicleNitro : public mud::Component {
public:
  enum class Mode { Acceleration = 0, Impulse = 1 };

  // Thresholds and rates in units of the bar's value per second of physics time.
  static constexpr float kBoostNeedsAbove = 10.0f;     // an amount of exactly 10 does not boost
  static constexpr float kPermissionSetAt = 20.0f;     // haveNitro comes back at or above this
  static constexpr float kPermissionClearBelow = 10.0f;
  static constexpr float kDrainPerSecond = 15.0f;
  static constexpr float kRefillPerSecond = 50.0f;
  // The view's target while boosting and otherwise, for the base view of 60 degrees: the chase camera adds
  // the difference to its own view and its speed widening, so a player's wider base view stays wider.
  static constexpr float kBoostFieldOfView = 120.0f;
  static constexpr float kNormalFieldOfView = 60.0f;
  static constexpr float kFieldOfViewEasePerSecond = 4.0f;  // lerp fraction per step = this × step length

  std::string_view TypeName() const override { return "VehicleNitro"; }

  Mode mode = Mode::Acceleration;
  // Acceleration: m/s² forward while boosting. Impulse: m/s added forward per press.
  float value = 1.5f;
  // At or above this speed (m/s) no boost force is added; flames, sound and drain carry on.
  float maxVelocity = 50.0f;
  // The key behind the nitro control: the touch controls map it (Shift, N, pad X, the HUD's nitro button)
  // and the driving input writes it into the car's controls, which is where this component reads it.
  int key = mud::touch::keycode::kN;
  mud::Ref<mud::physics::RigidBody> m_rigidbody;  // on this car's own object
  bool nitroInput = false;                        // a boost is being applied this step (Acceleration)
  bool haveNitro = true;                          // permission with hysteresis between 10 and 20
  float targetFieldOfView = kNormalFieldOfView;
  mud::Ref<mud::ui::Slider> nitroBar;  // GameManager::nitroBar; its value is the amount
  mud::ObjectRef carAfterBurner1;      // "AfterBurner1"
  mud::ObjectRef carAfterBurner2;      // "AfterBurner2"
  mud::ObjectRef nosEffects;           // GameManager::nosEffects
  // The component standing for the nitro sound on the object "nitroSoundEffects": enabled while boosting.
  mud::Ref<mud::Component> nitroSoundEffects;
  // The race controller's follow camera object, handed over when the race starts; the view widens only
  // while it is set and shown.
  mud::ObjectRef Cam;
  // Boosts that went on until the bar had nothing left (a toggled nitro key is turned off each time).
  int ranDryCount() const { return ranDry_; }
  // The most recently created instance; cleared when that one is destroyed.
  static thread_local VehicleNitro* instance;
  glm::vec4 color{1.0f};  // a scene value nothing reads

  static constexpr std::string_view kAfterBurner1Name = "AfterBurner1";
  static constexpr std::string_view kAfterBurner2Name = "AfterBurner2";
  static constexpr std::string_view kNitroSoundName = "nitroSoundEffects";

  // The race start's hand-over: the follow camera goes to the current instance. The nitro puts this into
  // GameManager::handOverCam itself when it comes up and the scene has not wired another.
  static void HandOverCam(mud::ObjectRef cam);

protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

private:
  mud::vehicle::VehicleController* Car() const;
  bool BelowMaxVelocity() const;
  void ShowEffects(bool shown);
  void EaseFieldOfView(float stepSeconds);
  void RanDry();

  bool heldLastStep_ = false;  // the Impulse mode kicks when the control goes down
  int ranDry_ = 0;
};

}  // namespace game
