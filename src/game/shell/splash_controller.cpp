#include "game/shell/splash_controller.h"

#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/screen_sleep.h"
#include "engine/store/store.h"
#include "game/shell/store_keys.h"
#include "packages/analytics/analytics_client.h"

namespace game {

float ProgressBarValue(float progress) { return std::trunc(progress * 112.0f); }

std::string ProgressText(float barValue, std::string_view suffix) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, barValue);
  std::string number = ec == std::errc() ? std::string(buffer, end) : std::to_string(barValue);
  return " " + number + std::string(suffix);
}

void SplashController::ListOperations(mud::OperationList& ops) { ops.Add("LoadSplash", [this] { LoadSplash(); }); }

void SplashController::Start() {
  // Analytics starts once per run, before any design event is sent.
  if (auto* analytics = engine().service<mud::analytics::AnalyticsClient>(); analytics && !analytics->initialised())
    analytics->Initialise(analyticsStateDir);
  // No ad service in this build: the interstitial and rewarded preloads are skipped.
  mud::SetKeepScreenAwake(true);
  Invoke("LoadSplash", timetoLoad, [this] { LoadSplash(); });
  if (auto* store = engine().service<mud::Store>(); store && store->GetInt(keys::kFirstPlay) == 0) {
    store->SetInt(keys::kFirstPlay, 1);
    store->SetString(keys::kQuality, keys::kQualityHigh);
    store->SetString(keys::kControls, keys::kControlsTouchScreen);
  }
}

void SplashController::LoadSplash() { StartRoutine(LoadRoutine()); }

mud::Routine SplashController::LoadRoutine() {
  engine().time().SetTimeScale(1.0f);
  auto op = engine().LoadSceneAsync(sceneToLoad);
  op->allowSceneActivation = true;
  while (!op->isDone()) {
    if (op->failed()) co_return;  // logged by the engine
    if (auto* bar = loadingBar.Get()) {
      bar->SetValue(ProgressBarValue(op->progress()));
      if (auto* text = loadingPercentageText.Get()) text->text = ProgressText(bar->value(), " %");
    }
    co_await mud::NextFrame{};
  }
}

}  // namespace game
