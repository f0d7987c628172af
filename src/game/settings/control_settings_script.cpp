/*
 * Switches between steering and touch-screen controls. Both setters, and Awake with the stored
 * choice, go through Apply, which stores the choice, shows the matching marker and control
 * objects, hides the other pair and applies the matching scheme.
 */
#include "game/settings/control_settings_script.h"

#include "game/settings/setting_choices.h"
#include "game/settings/stored_settings.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {
namespace {
void Show(const mud::ObjectRef& ref, bool shown) {
  if (mud::Object* o = ref.Get()) o->SetActive(shown);
}
}  // namespace

void ControlSettingsScript::ListOperations(mud::OperationList& ops) {
  ops.Add("SetSteeringControls", [this] { SetSteeringControls(); });
  ops.Add("SetTouchScreenControls", [this] { SetTouchScreenControls(); });
}

void ControlSettingsScript::Awake() {
  const std::string stored = Prefs::GetString(engine(), keys::kControls);
  // With neither value stored, nothing is applied and the objects stay as the scene set them.
  if (stored == keys::kControlsSteering) SetSteeringControls();
  if (stored == keys::kControlsTouchScreen) SetTouchScreenControls();
}

void ControlSettingsScript::SetSteeringControls() { Apply(keys::kControlsSteering); }
void ControlSettingsScript::SetTouchScreenControls() { Apply(keys::kControlsTouchScreen); }

void ControlSettingsScript::Apply(std::string_view stored) {
  // Anything but the steering value counts as touch screen here, so callers pass one of the two.
  const bool steering = stored == keys::kControlsSteering;
  Prefs::SetString(engine(), keys::kControls, stored);
  Show(steeringActiveImg, steering);
  Show(touchScreenActiveImg, !steering);
  Show(steeringConttols, steering);
  Show(touchScreenControls, !steering);
  ApplyControlScheme(engine(), *SchemeFor(stored));
}

}  // namespace game
