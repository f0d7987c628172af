#include "game/race/start_countdown.h"

#include <cmath>

#include "game/race/game_manager.h"
#include "game/settings/audio_script.h"

namespace game {

std::string StartCountdown::LabelFor(double remaining) const {
  if (remaining > fromNumber) return {};
  if (remaining > 0) return std::to_string(static_cast<int>(std::ceil(remaining)));
  if (remaining > -static_cast<double>(goShowSeconds)) return std::string(kGoText);
  return {};
}

void StartCountdown::Start() {
  // The race starts gameStartTime seconds of scaled time after the first frame, which is now.
  startAtScaledSeconds_ = engine().time().time() + race_.controller().gameStartTime;
  if (mud::ui::Text* text = countdownText.Get()) text->text.clear();
  Update();
}

void StartCountdown::Update() {
  if (finished_) return;
  const double remaining = startAtScaledSeconds_ - engine().time().time();
  const std::string label = LabelFor(remaining);
  if (label == shown_) return;
  shown_ = label;
  // Only the words change: the text may sit on this component's own object, which must keep running.
  if (mud::ui::Text* text = countdownText.Get()) text->text = label;
  if (!label.empty()) {
    if (auto* cues = race_.Cues()) cues->PlayCountDownSound(label);
  } else if (remaining <= 0) {
    finished_ = true;
  }
}

}  // namespace game
