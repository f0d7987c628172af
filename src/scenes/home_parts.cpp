#include "scenes/home_parts.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/ui/ui_system.h"
#include "game/menus/car_selection_script.h"
#include "game/menus/level_selection.h"
#include "game/menus/main_menu_script.h"
#include "game/menus/mode_selection_script.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "scenes/house_ad_links.h"

namespace scenes::home {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

// ---------------------------------------------------------------- common widgets

Object* CreateScreen(Object* canvas, const std::string& name) { return ui::CreateRect(canvas, name, Placement::Fill()); }

Object* CreateScreenHeader(Object* screen, const std::string& title, const std::string& backButtonName) {
  const auto& theme = ui::DefaultTheme();
  Object* header = ui::CreateRect(screen, "Header", Placement::Span({0, 0}, {1, 0}, {0, 150}, {0, 0}, {0.5f, 0}));
  // A dark band behind the title keeps it readable over the bright sky.
  auto* band = ui::CreateImage(header, "Band", Placement::Fill(), {0.02f, 0.03f, 0.05f, 0.55f})->GetComponent<ui::Image>();
  band->gradient = true;
  band->gradientBottom = {0.02f, 0.03f, 0.05f, 0.0f};
  ui::CreateIconButton(header, backButtonName, "back", Placement::At(anchor::Left, {60, 0}, {100, 100}, {0, 0.5f}));
  ui::CreateText(header, "Title", title, theme.headingFontSize, Placement::At(anchor::Left, {190, 0}, {1000, 100}, {0, 0.5f}),
                 {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  return header;
}

ui::Text* CreateCoinPill(Object* parent, const std::string& name, const std::string& textName, glm::vec2 position) {
  const auto& theme = ui::DefaultTheme();
  Object* pill = ui::CreatePanel(parent, name, Placement::At(anchor::TopRight, position, {360, 96}));
  pill->GetComponent<ui::Image>()->cornerRadius = 48;
  ui::CreateIcon(pill, "Coin", "coin", Placement::At(anchor::Left, {20, 0}, {72, 72}, {0, 0.5f}));
  Object* text = ui::CreateText(pill, textName, "0", theme.headingFontSize * 0.8f,
                                Placement::Span({0, 0}, {1, 1}, {-130, 0}, {-30, 0}, {1, 0.5f}),
                                {.align = ui::TextAlign::Right, .color = {1.0f, 0.86f, 0.35f, 1}, .bold = true});
  text->GetComponent<ui::RectTransform>()->anchoredPosition = {-30, 0};
  return text->GetComponent<ui::Text>();
}

Object* CreateNotice(Object* parent, const std::string& name, const std::string& title, const std::string& body,
                     glm::vec2 size) {
  const auto& theme = ui::DefaultTheme();
  Object* notice = ui::CreateModal(parent, name, size, title);
  Object* panel = notice->Find("Panel");
  // Nearly opaque: the busy screens under a notice must not show through its text.
  ui::Image* card = ui::ImageOn(panel);
  card->gradientBottom.a = card->color.a = 0.98f;
  ui::CreateText(panel, "Body", body, theme.bodyFontSize,
                 Placement::Span({0, 0}, {1, 1}, {-120, -340}, {0, -10}),
                 {.color = theme.textMuted, .wordWrap = true});
  notice->SetActive(false);
  return notice;
}

Object* CreateNoticeButton(Object* notice, const std::string& name, const std::string& label, int slot, int slots,
                           ui::ButtonStyle style) {
  Object* panel = notice->Find("Panel");
  // Wide enough, with the label's type a little under the buttons' own, that the longest answer ("WATCH
  // VIDEO") keeps a margin inside its button.
  const float width = slots > 1 ? 380.0f : 400.0f, gap = 40.0f;
  const float x = (slot - (slots - 1) * 0.5f) * (width + gap);
  Object* button = ui::CreateButton(panel, name, label, Placement::At(anchor::Bottom, {x, -60}, {width, 110}, {0.5f, 1}), style);
  ui::LabelOf(button)->fontSize = 38.0f;
  return button;
}

// ---------------------------------------------------------------- focus

void FocusOnShow::OnEnable() {
  if (auto* system = ui::UiSystem::Of(engine())) previous_ = mud::ObjectRef(system->FocusedObject());
  pending_ = true;
}

void FocusOnShow::Update() {
  if (!pending_) return;
  pending_ = false;
  auto* system = ui::UiSystem::Of(engine());
  Object* link = std::exchange(nextTarget, mud::ObjectRef()).Get();
  if (link && !link->activeInHierarchy()) link = nullptr;
  Object* t = link ? link : target.Get();
  if (!system || !t || !t->activeInHierarchy()) return;
  if (t->GetComponent<ui::InputField>()) {
    system->Activate(*t);  // typing goes straight into the field
    return;
  }
  if (system->EditingObject()) return;
  system->SetFocus(t, link || system->UsingKeysOrPad());
}

void FocusOnShow::OnDisable() {
  auto* system = ui::UiSystem::Of(engine());
  if (!system || !restoreOnHide) return;
  Object* back = previous_.Get();
  if (!back || !back->activeInHierarchy()) back = fallback.Get();
  if (back && back->activeInHierarchy()) system->SetFocus(back, system->UsingKeysOrPad());
}

FocusOnShow* AddFocus(Object* dialog, Object* target, Object* fallback) {
  auto* focus = dialog->AddComponent<FocusOnShow>();
  focus->target = target;
  focus->fallback = fallback;
  return focus;
}

// ---------------------------------------------------------------- where a house ad leads

HouseAdLanding* HouseAdLanding::In(const mud::Scene& scene) {
  Object* o = scene.Find(kObjectName);
  return o ? o->GetComponent<HouseAdLanding>() : nullptr;
}

void HouseAdLanding::Update() {
  // A race left for Home to get here: the destination is taken once Home's screens have started.
  if (auto* links = HouseAdLinks::Of(engine()); links && links->hasPending() && !engine().IsLoading())
    if (auto card = links->TakePending()) Open(*card);
}

void HouseAdLanding::ClearTheWay() {
  // A panel switch still under way would show its own target over the one the link leads to.
  for (mud::Component* script : std::initializer_list<mud::Component*>{panels.mainMenuScript, panels.garageScript,
                                                                        panels.modeScript})
    if (script) script->StopAllRoutines();
  for (mud::Component* list : panels.levelScripts)
    if (list) list->StopAllRoutines();
  for (const NoticeCloser& closer : panels.backClosers)
    if (Object* notice = closer.notice.Get()) notice->SetActive(false);
  for (Object* screen : {panels.mainMenu, panels.garage, panels.modes})
    if (screen) screen->SetActive(false);
  if (panels.loading) panels.loading->SetActive(false);
}

void HouseAdLanding::Open(const mud::ads::HouseAdCard& card) {
  using Kind = mud::ads::HouseAdCard::Kind;
  if (card.kind == Kind::Level) {
    const size_t index = static_cast<size_t>(card.number - 1);
    game::LevelListController* list = panels.levelScripts[game::keys::kModeFree];
    if (card.number < 1 || !list || index >= list->levelButton.size()) return;
    ClearTheWay();
    panels.modes->SetActive(true);
    // Free ride is the mode the card's level is open in; the screen's first showing of a visit chooses it itself.
    if (panels.modeScript && panels.modeScript->started()) panels.modeScript->FreeModeButton();
    if (auto* focus = panels.modes->GetComponent<FocusOnShow>()) focus->nextTarget = list->levelButton[index];
  } else if (card.kind == Kind::Car) {
    if (!panels.garageScript || card.number < 1 || card.number > static_cast<int>(panels.garageScript->Cars.size()))
      return;
    ClearTheWay();
    panels.garage->SetActive(true);
    panels.garageScript->BrowseTo(card.number - 1);
  }
}

// ---------------------------------------------------------------- back key on the inner screens

void HomeKeys::Update() {
  const auto* system = ui::UiSystem::Of(engine());
  if (!system || !system->BackPressedThisFrame()) return;
  if (panels.loading && panels.loading->activeInHierarchy()) return;  // on the way to another screen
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
  int chosen = game::Prefs::GetInt(engine(), game::keys::kSelectedVehicle) - 1;
  if (chosen < 0 || chosen >= static_cast<int>(cars.size())) chosen = 0;
  for (int i = 0; i < static_cast<int>(cars.size()); ++i)
    if (Object* car = cars[i].Get(); car && car->activeSelf() != (showing && i == chosen)) car->SetActive(showing && i == chosen);
}

const MenuCameraRig::View* MenuCameraRig::Current() const {
  for (const View& v : views)
    if (const Object* p = v.panel.Get(); p && p->activeInHierarchy()) return &v;
  return views.empty() ? nullptr : &views.front();
}

void MenuCameraRig::Start() {
  if (const View* v = Current()) {
    object().transform().localPosition = v->eyeM;
    object().transform().localRotation = glm::quatLookAt(glm::normalize(v->lookAtM - v->eyeM), glm::vec3(0, 1, 0));
  }
}

void MenuCameraRig::LateUpdate() {
  const View* v = Current();
  if (!v) return;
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
  if (Object* t = target.Get(); t && t->activeSelf() == anyShown) t->SetActive(!anyShown);
}

void ModeLockBadges::LateUpdate() {
  const game::ModeSelectionScript* m = modes.Get();
  if (!m) return;
  for (int i = 0; i < kModeCount; ++i)
    if (Object* badge = badges[i].Get(); badge && badge->activeSelf() == m->IsModeOpen(i)) badge->SetActive(!m->IsModeOpen(i));
}

}  // namespace scenes::home
