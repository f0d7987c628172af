#include "engine/ui/widgets.h"

namespace mud::ui {

size_t InputField::Append(std::string_view typed) {
  size_t taken = 0;
  for (char ch : typed) {
    const auto c = static_cast<unsigned char>(ch);
    // Printable ASCII only: names are drawn as literal text and stored as they are.
    if (c < 0x20 || c > 0x7e) continue;
    if (static_cast<int>(text.size()) >= characterLimit) break;
    text.push_back(ch);
    ++taken;
  }
  if (taken) onValueChanged.Invoke(text);
  return taken;
}

void InputField::Backspace() {
  if (text.empty()) return;
  text.pop_back();
  onValueChanged.Invoke(text);
}

void AnimationPlayer::Play(const std::string& name) {
  current_ = name;
  time_ = 0;
  playing_ = true;
}

const AnimationPlayer::Clip* AnimationPlayer::currentClip() const {
  const std::string& wanted = current_.empty() ? defaultClip : current_;
  for (const auto& c : clips)
    if (c.name == wanted) return &c;
  return clips.empty() ? nullptr : &clips.front();
}

float AnimationPlayer::currentClipLength() const {
  const Clip* c = currentClip();
  return c ? c->lengthSeconds : 0.0f;
}

void AnimationPlayer::OnEnable() {
  if (playOnEnable) Play(current_.empty() ? defaultClip : current_);
}

void AnimationPlayer::Update() {
  if (!playing_) return;
  const auto& t = engine().time();
  time_ += static_cast<float>(unscaledTime ? t.unscaledDeltaTime() : t.deltaTime());
  if (time_ >= currentClipLength()) {
    time_ = currentClipLength();
    playing_ = false;
  }
}

}  // namespace mud::ui
