/*
 * Keeps focus, the back key, the showcase car, the camera and the badges in step with whichever
 * home panel is open. The showcase, camera and badge components poll the active flags and settings
 * each frame and correct only what differs, so code that switches panels need not tell them.
 * FocusOnShow spans a dialog's life: OnEnable remembers the old focus, the next Update moves it,
 * and OnDisable gives it back.
 */
#include "game/menus/home_screens.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <utility>

#include "engine/ui/ui_system.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/menus/car_selection_script.h"
#include "game/menus/mode_selection_script.h"

namespace game {

using mud::Object;
namespace ui = mud::ui;

// ---------------------------------------------------------------- focus

void FocusOnShow::OnEnable() {
  if (auto* system = ui::UiSystem::Of(engine())) previous_ = mud::ObjectRef(system->FocusedObject());
  // The move waits for Update, so a nextTarget set just after the dialog is shown still counts.
  pending_ = true;
}

void FocusOnShow::Update() {
  if (!pending_) return;
  // Cleared before the checks, so each showing gets one attempt; a target that is hidden now is
  // not tried again.
  pending_ = false;
  auto* system = ui::UiSystem::Of(engine());
  // Emptied as it is read: nextTarget serves a single showing, and a hidden one gives way to
  // target.
  Object* link = std::exchange(nextTarget, mud::ObjectRef()).Get();
  if (link && !link->activeInHierarchy()) link = nullptr;
  Object* t = link ? link : target.Get();
  if (!system || !t || !t->activeInHierarchy()) return;
  if (t->GetComponent<ui::InputField>()) {
    system->Activate(*t);  // typing goes straight into the field
    return;
  }
  // Leaves the focus alone while the player is typing in another field.
  if (system->EditingObject()) return;
  system->SetFocus(t, link || system->UsingKeysOrPad());
}

void FocusOnShow::OnDisable() {
  auto* system = ui::UiSystem::Of(engine());
  if (!system || !restoreOnHide) return;
  Object* back = previous_.Get();
  // The earlier object may be gone or hidden by now. If the fallback is hidden too, focus stays as
  // it is.
  if (!back || !back->activeInHierarchy()) back = fallback.Get();
  if (back && back->activeInHierarchy()) system->SetFocus(back, system->UsingKeysOrPad());
}

FocusOnShow* AddFocus(Object* dialog, Object* target, Object* fallback) {
  auto* focus = dialog->AddComponent<FocusOnShow>();
  // Setting these after AddComponent is early enough, as target is first read in Update and
  // fallback in OnDisable.
  focus->target = target;
  focus->fallback = fallback;
  return focus;
}

// ---------------------------------------------------------------- back key on the inner screens

void HomeKeys::Update() {
  const auto* system = ui::UiSystem::Of(engine());
  if (!system || !system->BackPressedThisFrame()) return;
  if (panels.loading && panels.loading->activeInHierarchy()) return;  // on the way to another screen
  // The first open notice in list order takes the press, and the return keeps it from also leaving
  // the screen underneath.
  for (const NoticeCloser& c : panels.backClosers)
    if (const Object* notice = c.notice.Get(); notice && notice->activeInHierarchy()) {
      c.close();
      return;
    }
  if (panels.garage && panels.garage->activeInHierarchy() && panels.garageScript) {
    panels.garageScript->Back();
  } else if (panels.modes && panels.modes->activeInHierarchy() && panels.modeScript) {
    panels.modeScript->BackButton();
  }
}

// ---------------------------------------------------------------- showcase and badges

void MenuShowcase::LateUpdate() {
  const Object* g = garage.Get();
  const bool showing = !(g && g->activeInHierarchy());
  // The setting counts cars from 1, so 3 means index 2. A value outside the list shows the first
  // car.
  int chosen = Prefs::GetInt(engine(), keys::kSelectedVehicle) - 1;
  if (chosen < 0 || chosen >= static_cast<int>(cars.size())) chosen = 0;
  for (int i = 0; i < static_cast<int>(cars.size()); ++i)
    if (Object* car = cars[i].Get(); car && car->activeSelf() != (showing && i == chosen)) car->SetActive(showing && i == chosen);
}

// List order is priority: the first view with an open panel wins, and with none open the first
// view serves.
const MenuCameraRig::View* MenuCameraRig::Current() const {
  for (const View& v : views)
    if (const Object* p = v.panel.Get(); p && p->activeInHierarchy()) return &v;
  return views.empty() ? nullptr : &views.front();
}

void MenuCameraRig::Start() {
  // Jumps straight to the view, so the menu does not open with a camera sweep. A view's eyeM and
  // lookAtM must differ, or the direction cannot be normalised.
  if (const View* v = Current()) {
    object().transform().localPosition = v->eyeM;
    object().transform().localRotation = glm::quatLookAt(glm::normalize(v->lookAtM - v->eyeM), glm::vec3(0, 1, 0));
  }
}

void MenuCameraRig::LateUpdate() {
  const View* v = Current();
  if (!v) return;
  // The exponential makes the easing independent of frame rate: at 4 per second, one 0.1 s step
  // covers 33% of the way, as do two of 0.05 s. Unscaled time keeps it moving when game time is
  // slowed or stopped.
  const float k = 1.0f - std::exp(-easePerSecond * static_cast<float>(engine().time().unscaledDeltaTime()));
  mud::Transform& t = object().transform();
  t.localPosition = glm::mix(t.localPosition, v->eyeM, k);
  const glm::quat want = glm::quatLookAt(glm::normalize(v->lookAtM - v->eyeM), glm::vec3(0, 1, 0));
  t.localRotation = glm::slerp(t.localRotation, want, k);
}

void ShowWhenAllHidden::LateUpdate() {
  bool anyShown = false;
  for (const mud::ObjectRef& w : watched)
    if (const Object* o = w.Get(); o && o->activeSelf()) anyShown = true;
  // Equal flags mean the target is in the wrong state, so it is switched only then. With nothing
  // watched it is shown.
  if (Object* t = target.Get(); t && t->activeSelf() == anyShown) t->SetActive(!anyShown);
}

void ModeLockBadges::LateUpdate() {
  const ModeSelectionScript* m = modes.Get();
  if (!m) return;
  // A badge shown on an open mode, or hidden on a locked one, is the mismatch this corrects.
  for (int i = 0; i < kModeCount; ++i)
    if (Object* badge = badges[i].Get(); badge && badge->activeSelf() == m->IsModeOpen(i)) badge->SetActive(!m->IsModeOpen(i));
}

}  // namespace game
