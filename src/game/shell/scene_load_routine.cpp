#include "game/shell/scene_load_routine.h"

#include <charconv>
#include <cmath>

namespace game {

float ProgressBarValue(float progress) { return std::trunc(progress * 112.0f); }

std::string ProgressText(float barValue, std::string_view suffix) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, barValue);
  std::string number = ec == std::errc() ? std::string(buffer, end) : std::to_string(barValue);
  return " " + number + std::string(suffix);
}

mud::Routine LoadSceneWithProgress(mud::Engine& engine, SceneLoadRequest request, mud::Ref<mud::ui::Slider> bar,
                                   mud::Ref<mud::ui::Text> percentageText) {
  if (request.resetTimeScale) engine.time().SetTimeScale(1.0f);
  auto op = request.buildIndex >= 0 ? engine.LoadSceneAsync(request.buildIndex)
                                    : engine.LoadSceneAsync(request.sceneName);
  op->allowSceneActivation = true;
  if (request.afterLoadStarted) request.afterLoadStarted();
  while (!op->isDone()) {
    if (op->failed()) co_return;  // the engine has logged which scene is missing
    if (auto* slider = bar.Get()) {
      slider->SetValue(ProgressBarValue(op->progress()));
      // The text shows what the bar kept, so a bar whose maximum is 100 never reads past 100.
      if (auto* text = percentageText.Get()) text->text = ProgressText(slider->value(), request.percentSuffix);
    }
    co_await mud::NextFrame{};
  }
}

}  // namespace game
