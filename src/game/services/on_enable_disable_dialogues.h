// A dialogue's companion that keeps it hidden once a flag in the store is set: every frame it is shown it
// reads the integer under `prefVariable` and hides its own object when that is exactly 1 (any other value
// leaves it up). Depends on the engine core and the store.
#pragma once
#include <string>

#include "engine/core/engine.h"

namespace game {

class OnEnableDisableDialogues : public mud::Component {
public:
  std::string_view TypeName() const override { return "OnEnableDisableDialogues"; }

  std::string prefVariable;  // the store key watched, a scene value

protected:
  void Update() override;
};

}  // namespace game
