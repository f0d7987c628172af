#include "game/menus/house_ad_landing.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "engine/core/log.h"
#include "engine/ui/ui_system.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "game/menus/car_selection_script.h"
#include "game/menus/custom_level_list.h"
#include "game/menus/level_selection.h"
#include "game/menus/main_menu_script.h"
#include "game/menus/mode_selection_script.h"
#include "game/race/game_manager.h"

namespace game {

using mud::Object;

using mud::ads::HouseAdCard;

HouseAdLinks* HouseAdLinks::Create(mud::Engine& engine) {
  return engine.survivingScene().CreateObject(kObjectName)->AddComponent<HouseAdLinks>();
}

HouseAdLinks* HouseAdLinks::Of(mud::Engine& engine) {
  mud::Object* o = engine.survivingScene().Find(kObjectName);
  return o ? o->GetComponent<HouseAdLinks>() : nullptr;
}

namespace {

// A race the player is in the middle of (from the start, a pause included): no card may lead out of it, as
// only the pause panel's own HOME leaves a race under way. Before the start nothing is lost yet (an ad shown
// as the last race was left stays up over the next one's countdown), and once it is won or lost, or being
// left, the result cards' way out is as good as a card's.
bool RaceUnderWay(const mud::Engine& engine) {
  const GameManager* race = RaceContext::ControllerOf(engine);
  return race && race->isGameStarted && !race->isLeaving && !race->isLevelCompleted && !race->isLevelFailed;
}

}  // namespace

bool HouseAdLinks::Offers(const HouseAdCard& card) const {
  if (card.kind != HouseAdCard::Kind::Tip && RaceUnderWay(engine())) return false;
  switch (card.kind) {
    case HouseAdCard::Kind::Level: {
      if (card.number < 1 || card.number > scene_names::kNumberOfLevels) return false;
      // The first level of free ride is open before the list has ever written its count.
      const int open = std::max(1, Prefs::GetInt(engine(), keys::kUnlockedSingleLevel));
      return card.number <= open;
    }
    case HouseAdCard::Kind::Car: {
      const int index = card.number - 1;
      // The first car is every player's; the others are owned once their key is set, as the garage shows it.
      if (index <= 0) return false;
      return Prefs::GetInt(engine(), keys::CarOwnedKey(index)) == 0;
    }
    case HouseAdCard::Kind::Tip: return true;
  }
  return false;
}

void HouseAdLinks::Open(const HouseAdCard& card) {
  if (card.kind == HouseAdCard::Kind::Tip) return;
  if (RaceUnderWay(engine())) {
    // A card still up from before the start: it leads nowhere until the race is over.
    mud::Log::Line("house ad: " + card.badge + " " + card.title + " not opened: a race is under way");
    return;
  }
  mud::Log::Line("house ad: " + card.badge + " " + card.title + " opened");
  const mud::Scene* active = engine().activeScene();
  if (active && active->name() == scene_names::kHome) {
    if (HouseAdLanding* landing = HouseAdLanding::In(*active)) {
      // A level load under way (the list's button) gives way: the player asked for this instead.
      if (engine().IsLoading()) engine().CancelPendingLoads();
      landing->Open(card);
      return;
    }
  }
  // Elsewhere the player goes through "Home": a race leaves for it, as its Home button would.
  pending_ = card;
  if (GameManager* race = RaceContext::ControllerOf(engine())) race->LeaveForMenu();
}

std::optional<HouseAdCard> HouseAdLinks::TakePending() { return std::exchange(pending_, std::nullopt); }

mud::ads::HouseAdClient::CardRules LinkHouseAds(mud::Engine& engine) {
  const mud::Ref<HouseAdLinks> links(HouseAdLinks::Create(engine));
  mud::ads::HouseAdClient::CardRules rules;
  rules.offers = [links](const HouseAdCard& card) {
    const HouseAdLinks* l = links.Get();
    return !l || l->Offers(card);
  };
  rules.open = [links](const HouseAdCard& card) {
    if (HouseAdLinks* l = links.Get()) l->Open(card);
  };
  return rules;
}

// ---------------------------------------------------------------- where a house ad leads

HouseAdLanding* HouseAdLanding::In(const mud::Scene& scene) {
  Object* o = scene.Find(kObjectName);
  return o ? o->GetComponent<HouseAdLanding>() : nullptr;
}

void HouseAdLanding::Start() {
  // Home coming up builds no race: a replay left asked for by a load that never took place (given up, the
  // game closed in between) must not open over the next race of its level.
  if (!Prefs::GetString(engine(), keys::kWatchReplay).empty()) Prefs::SetString(engine(), keys::kWatchReplay, "");
}

void HouseAdLanding::Update() {
  // A race left for Home to get here: the destination is taken once Home's screens have started.
  if (auto* links = HouseAdLinks::Of(engine()); links && links->hasPending() && !engine().IsLoading())
    if (auto card = links->TakePending()) Open(*card);
  if (engine().IsLoading()) return;
  if (const std::string back = Prefs::GetString(engine(), keys::kReturnToLevelList); !back.empty()) {
    Prefs::SetString(engine(), keys::kReturnToLevelList, "");
    if (const std::optional<ListPlace> place = ParseListPlace(back)) OpenList(*place);
  }
  if (pendingList_ && panels.modeScript && panels.modeScript->started()) ChooseList(*std::exchange(pendingList_, std::nullopt));
}

std::optional<HouseAdLanding::ListPlace> HouseAdLanding::ParseListPlace(std::string_view text) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<int> mode = mud::ParseWholeNumber(text.substr(0, blank));
  if (!mode) return std::nullopt;
  const std::string_view where = text.substr(blank + 1);
  constexpr std::string_view kCustom = "custom:";
  ListPlace place;
  place.mode = *mode;
  if (where == "daily") {
    place.page = LevelPages::Page::Daily;
  } else if (where.starts_with(kCustom) && where.size() > kCustom.size()) {
    place.page = LevelPages::Page::Custom;
    place.customId = std::string(where.substr(kCustom.size()));
  } else if (const std::optional<int> level = mud::ParseWholeNumber(where)) {
    place.level = *level;
  } else {
    return std::nullopt;
  }
  return place;
}

void HouseAdLanding::OpenLevelList(int mode, int level) {
  ListPlace place;
  place.mode = mode;
  place.level = level;
  OpenList(place);
}

void HouseAdLanding::OpenList(const ListPlace& place) {
  if (place.mode < 0 || place.mode >= static_cast<int>(panels.levelScripts.size()) || !panels.modes) return;
  ClearTheWay();
  panels.modes->SetActive(true);
  if (panels.modeScript && panels.modeScript->started())
    ChooseList(place);
  else
    pendingList_ = place;
}

void HouseAdLanding::ChooseList(const ListPlace& place) {
  switch (place.mode) {
    case keys::kModeMultiPlayer: panels.modeScript->MultiPlayerModeButton(); break;
    case keys::kModeTimeTrial: panels.modeScript->TimeTrialModeButton(); break;
    default: panels.modeScript->FreeModeButton(); break;
  }
  auto* ui = mud::ui::UiSystem::Of(engine());
  if (place.page == LevelPages::Page::Levels) {
    if (panels.levelPages) panels.levelPages->Show(LevelPages::Page::Levels);
    LevelListController* list = panels.levelScripts[static_cast<size_t>(place.mode)];
    const size_t index = static_cast<size_t>(place.level - 1);
    if (list && place.level >= 1 && index < list->levelButton.size())
      if (mud::Object* button = list->levelButton[index].Get())
        if (ui) ui->SetFocus(button, ui->UsingKeysOrPad());
    return;
  }
  if (!panels.levelPages) return;
  // The page's own focus, as it shows, goes to the place's button instead of the page's main one.
  mud::Object* target = nullptr;
  mud::Object* page = nullptr;
  if (place.page == LevelPages::Page::Custom && panels.customLevels) {
    const int row = panels.customLevels->ShowPageOf(place.customId);
    page = &panels.customLevels->object();
    if (row >= 0) target = panels.customLevels->rows[static_cast<size_t>(row)].button.Get();
  } else if (place.page == LevelPages::Page::Daily && panels.dailyLevel) {
    page = &panels.dailyLevel->object();
    target = panels.dailyLevel->startButton.Get();
  }
  if (page && target)
    if (auto* focus = page->GetComponent<FocusOnShow>()) focus->nextTarget = target;
  panels.levelPages->Show(place.page);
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
    LevelListController* list = panels.levelScripts[keys::kModeFree];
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

}  // namespace game
