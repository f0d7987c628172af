#include "game/shell/splash_controller.h"

#include "engine/core/log.h"
#include "engine/platform/screen_sleep.h"
#include "engine/store/store.h"
#include "game/services/ads_plugin_script.h"
#include "game/shell/scene_load_routine.h"
#include "game/keys/store_keys.h"
#include "packages/analytics/analytics_client.h"

namespace game {

void SplashController::ListOperations(mud::OperationList& ops) { ops.Add("LoadSplash", [this] { LoadSplash(); }); }

void SplashController::Start() {
  // Analytics starts once per run, before any design event is sent.
  if (auto* analytics = engine().service<mud::analytics::AnalyticsClient>(); analytics && !analytics->initialised())
    analytics->Initialise(analyticsStateDir);
  // The ads the menu and the garage will ask for, loading while the splash runs. Started on its own
  // (no boot scene), the splash has no ad service and skips this.
  if (auto* ads = AdsPluginScript::Instance()) {
    ads->RequestInterstitial();
    ads->CreateAndLoadRewardedAd();
  }
  mud::SetKeepScreenAwake(true);
  Invoke("LoadSplash", timetoLoad, [this] { LoadSplash(); });
  if (auto* store = engine().service<mud::Store>(); store && store->GetInt(keys::kFirstPlay) == 0) {
    store->SetInt(keys::kFirstPlay, 1);
    store->SetString(keys::kQuality, keys::kQualityHigh);
    store->SetString(keys::kControls, keys::kControlsTouchScreen);
  }
}

void SplashController::LoadSplash() {
  SceneLoadRequest request;
  request.sceneName = sceneToLoad;
  request.resetTimeScale = true;
  request.percentSuffix = " %";  // the splash writes a blank before the sign
  StartRoutine(LoadSceneWithProgress(engine(), std::move(request), loadingBar, loadingPercentageText));
}

}  // namespace game
