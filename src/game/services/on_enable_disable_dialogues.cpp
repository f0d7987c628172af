/*
 * Hides its object on update once the stored flag reads 1; no key, no check.
 */
#include "game/services/on_enable_disable_dialogues.h"

#include "game/keys/prefs.h"

namespace game {

void OnEnableDisableDialogues::Update() {
  if (prefVariable.empty()) return;
  if (Prefs::GetInt(engine(), prefVariable) == 1) object().SetActive(false);
}

}  // namespace game
