/*
 * Runs the logic behind button clicks, text entry and clip playback. A click announces its named
 * handlers to the engine before running them; an edit changes the text, then raises
 * onValueChanged. Animation only keeps a clock here, so clip time is read beside currentClip().
 */
#include "engine/ui/widgets.h"

#include "engine/core/engine.h"

#include "engine/ui/utf8_text.h"

namespace mud::ui {

void Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  // Handler names read "Class.Operation" or "Class.Operation(argument)" (see BindOperation).
  for (const std::string& name : handlerNames) {
    const size_t open = name.find('(');
    // "Shop.Buy(2)" has its bracket at 8 and size 11, so one character, "2", becomes the argument.
    if (open != std::string::npos && name.back() == ')')
      engine().operationCalled.Invoke(name.substr(0, open), name.substr(open + 1, name.size() - open - 2));
    else
      engine().operationCalled.Invoke(name, std::nullopt);
  }
  onClick.Invoke();
}

size_t InputField::Append(std::string_view typed) {
  size_t taken = 0;
  size_t length = utf8::Length(text);
  // No increment: Next moves pos even past a malformed byte, so skipping one cannot loop forever.
  for (size_t pos = 0; pos < typed.size();) {
    const std::optional<char32_t> c = utf8::Next(typed, pos);
    // Printable characters only: a name is drawn as exactly what it holds, never as controls or markup.
    if (!c || !utf8::IsPrintable(*c)) continue;
    if (static_cast<int>(length) >= characterLimit) break;
    utf8::Append(text, *c);
    ++length;
    ++taken;
  }
  // One event per call, however many characters were taken, and none when all were refused.
  if (taken) onValueChanged.Invoke(text);
  return taken;
}

void InputField::Backspace() {
  if (text.empty()) return;
  text.resize(utf8::WithoutLast(text));  // a whole character, never half of one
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
  // An unknown name falls back to the first clip.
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
    // Stops exactly at the end; with no clips the length is 0, so playback ends on the first
    // update.
    time_ = currentClipLength();
    playing_ = false;
  }
}

}  // namespace mud::ui
