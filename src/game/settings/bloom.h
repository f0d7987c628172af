// The bloom switch: sits on an object with a post-processing volume and switches that volume's bloom
// effect off or on for the quality setting. Reached through its static instance, which counts as absent
// once its object is gone. Depends on the engine core and the post-processing package.
#pragma once
#include "engine/core/engine.h"
#include "packages/postfx/post_process_volume.h"

namespace game {

// Lower case, as the scenes and the quality controller know it.
class bloom : public mud::Component {  // NOLINT(readability-identifier-naming)
public:
  std::string_view TypeName() const override { return "bloom"; }
  void ListOperations(mud::OperationList& ops) override;

  // The bloom settings in the volume's profile on this object; null when the object has no volume.
  mud::postfx::BloomSettings* bloom1 = nullptr;
  // The most recently created switch; cleared when that one is destroyed.
  static inline thread_local bloom* instance = nullptr;

  void SetBloomOff();
  void SetBloomOn();

protected:
  void Awake() override;
  void OnDestroy() override;

private:
  void Set(bool active);
  mud::Ref<mud::postfx::PostProcessVolume> volume_;
};

}  // namespace game
