/*
 * Drives both widgets from engine timing: a coroutine waits before starting the typing tween, and
 * a repeating call steps the slider, its first step due without delay.
 */
#include "game/race/result_widgets.h"

#include <charconv>

#include "engine/core/log.h"
#include "packages/tween/tween.h"

namespace game {

namespace {

// The number's shortest decimal form: 9 reads "9", 9.5 reads "9.5".
std::string Shortest(float value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

}  // namespace

void StarsPercentage::Start() { StartRoutine(tweenScore()); }

mud::Routine StarsPercentage::tweenScore() {
  co_await mud::WaitForSeconds{kWaitSeconds};
  mud::tween::TextOptions typing;
  typing.scramble = mud::tween::Scramble::Numerals;
  // The text is looked up after the wait, so one that went away in those five seconds is skipped.
  if (mud::ui::Text* text = score.Get()) mud::tween::TypeText(*text, kTarget, kTweenSeconds, typing);
}

void SliderDecrement::ListOperations(mud::OperationList& ops) { ops.Add("DecrementValue", [this] { DecrementValue(); }); }

void SliderDecrement::Start() {
  InvokeRepeating("DecrementValue", 0.0, kIntervalSeconds, [this] { DecrementValue(); });
  // MakeFromResource logs the path when the game has no such resource.
  engine().MakeFromResource(LevelResourcePath(level));
}

void SliderDecrement::DecrementValue() {
  mud::ui::Slider* bar = slider.Get();
  if (!bar) return;
  bar->SetValue(bar->value() - 1.0f);
  // Reads the value back instead of reusing the subtraction, so at a minimum of 0 the text and log
  // show 0, not -1.
  const std::string shown = Shortest(bar->value());
  if (mud::ui::Text* text = sliderValueText.Get()) text->text = shown;
  mud::Log::Line(shown);
}

}  // namespace game
