/*
 * Looks up the post-processing volume on its own object at creation, then flips the bloom flag in
 * that volume's profile on request.
 */
#include "game/settings/bloom.h"

#include "engine/core/log.h"
#include "engine/core/static_instance.h"

namespace game {

void bloom::ListOperations(mud::OperationList& ops) {
  ops.Add("SetBloomOff", [this] { SetBloomOff(); });
  ops.Add("SetBloomOn", [this] { SetBloomOn(); });
}

void bloom::Awake() {
  mud::ClaimInstance(instance, *this);
  auto* volume = object().GetComponent<mud::postfx::PostProcessVolume>();
  if (!volume) {
    mud::Log::Line("bloom: no post-processing volume on '" + object().name() + "'; the switch does nothing");
    return;
  }
  // Both are kept because `bloom1` points inside the volume's profile and is valid only as long as
  // the volume is. Set therefore resolves `volume_` first on every call.
  volume_ = volume;
  bloom1 = &volume->profile.bloom;
}

void bloom::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
  bloom1 = nullptr;
}

void bloom::SetBloomOff() { Set(false); }
void bloom::SetBloomOn() { Set(true); }

void bloom::Set(bool active) {
  mud::postfx::PostProcessVolume* volume = volume_.Get();
  if (!volume || !bloom1) return;
  bloom1->active = active;
  // The effect changes at once, not a frame later: the settings click and the picture go together.
  volume->Apply();
}

}  // namespace game
