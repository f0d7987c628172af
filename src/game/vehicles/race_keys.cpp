#include "game/vehicles/race_keys.h"

#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "game/race/back_to_track.h"
#include "game/race/game_manager.h"
#include "game/settings/desktop_settings.h"
#include "game/settings/key_binding_script.h"
#include "game/settings/settings_keys.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/follow_camera.h"

namespace game {

void RaceKeys::Update() {
  GameManager* gm = &race_.controller();
  const auto* touch = mud::touch::TouchControls::Of(engine());
  const auto* ui = mud::ui::UiSystem::Of(engine());
  const bool pauseKey = touch && touch->GetKeyDown(mud::touch::key::kPause);
  // Escape raises both; either one alone (pad Start, pad B) counts the same, once per press.
  const bool back = ui && ui->BackPressedThisFrame();
  if (gm->isGamePaused) {
    if (KeyBindingScript::BlocksBackKey(engine())) {
      // Escape answers the key binding that waits for a key.
    } else if (mud::Object* open = OpenPauseScreen()) {
      if (pauseKey || back) open->SetActive(false);
    } else if (pauseKey || back) {
      gm->ResumeButton();
    }
  } else {
    // Resumed from its button with a screen still up: the next pause opens on the panel itself.
    for (const mud::ObjectRef& screen : pauseScreens)
      if (mud::Object* o = screen.Get(); o && o->activeSelf()) o->SetActive(false);
    if (pauseKey) gm->PauseButton();  // refused by the controller before the start and once the race is over
    if (touch && touch->GetKeyDown(mud::touch::key::kCamera)) NextCamera();
  }
  PauseWhileAway(*gm);
  if (touch && touch->GetKeyDown(mud::touch::key::kBackToTrack))
    if (BackToTrack* b = backToTrack.Get()) b->BackToTrackButton();
  if (mud::Object* cam = gm->cam.Get())
    if (auto* follow = cam->GetComponent<mud::vehicle::FollowCamera>())
      follow->lookBack = touch && touch->GetKey(mud::touch::key::kLookBack) && !gm->isGamePaused;
}

mud::Object* RaceKeys::OpenPauseScreen() const {
  for (const mud::ObjectRef& screen : pauseScreens)
    if (mud::Object* o = screen.Get(); o && o->activeInHierarchy()) return o;
  return nullptr;
}

int RaceKeys::NextCameraView(int view) {
  const int count = mud::vehicle::kCameraViewCount;
  return ((view % count + count) % count + 1) % count;
}

void RaceKeys::NextCamera() {
  // Stored as the setting, so the view stays for the next race and the settings panel shows it.
  if (const SettingInfo* view = FindSetting(keys::kCameraView))
    WriteSetting(engine(), *view, NextCameraView(ReadSetting(engine(), *view)));
}

void RaceKeys::PauseWhileAway(GameManager& gm) {
  const auto* input = engine().service<mud::input::InputState>();
  if (!input || input->WindowFocused()) {
    pausedWhileAway_ = false;
    return;
  }
  // Away: pause as the pause key would, the first time the controller allows it. Once paused, the race
  // stays as the player leaves it when they come back (a pad still in their hand may resume it meanwhile).
  if (pausedWhileAway_) return;
  if (gm.isGamePaused) {
    pausedWhileAway_ = true;  // the player paused before going: that pause is the one they come back to
    return;
  }
  // The player is not there to see an ad: this pause asks for none.
  gm.PauseWithoutAd();
  pausedWhileAway_ = gm.isGamePaused;
}

RaceKeys* AddRaceKeys(mud::Scene& scene, RaceContext& race) {
  return scene.CreateObject("RaceKeys")->AddComponent<RaceKeys>(race);
}

}  // namespace game
