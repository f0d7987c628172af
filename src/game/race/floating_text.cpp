#include "game/race/floating_text.h"

#include "engine/core/log.h"

namespace game {

void FloatingText::OnEnable() {
  if (destructionScheduled_) return;
  mud::ui::AnimationPlayer* player = animator.Get();
  if (!player) {
    mud::Log::Line("FloatingText '" + object().Path() + "' has no animator; the notice is removed at once");
    engine().Destroy(&object());
    return;
  }
  destructionScheduled_ = true;
  // The player's own OnEnable may not have run yet (parents wake first), so the clip is the one it is
  // about to play: the one it was playing or, before any, its default clip.
  engine().Destroy(&object(), player->currentClipLength());
}

void FloatingText::SetText(const std::string& text) {
  mud::ui::AnimationPlayer* player = animator.Get();
  mud::ui::Text* label = player ? player->object().GetComponent<mud::ui::Text>() : nullptr;
  if (!label) {
    mud::Log::Line("FloatingText '" + object().Path() + "' has no text beside its animator; words not shown");
    return;
  }
  label->text = text;
}

}  // namespace game
