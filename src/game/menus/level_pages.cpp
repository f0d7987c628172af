#include "game/menus/level_pages.h"

#include <algorithm>

#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/menus/menu_widgets.h"

namespace game {

using mud::Object;

// ---------------------------------------------------------------- LevelPages

void LevelPages::Show(Page chosen) {
  page = chosen;
  const int mode = std::clamp(Prefs::GetInt(engine(), keys::kMode), 0, kModeCount - 1);
  for (int m = 0; m < kModeCount; ++m)
    if (Object* list = lists[m].Get()) list->SetActive(page == Page::Levels && m == mode);
  if (Object* c = custom.Get()) c->SetActive(page == Page::Custom);
  if (Object* d = daily.Get()) d->SetActive(page == Page::Daily);
  for (int t = 0; t < 3; ++t)
    if (Object* h = tabHighlights[t].Get()) h->SetActive(t == static_cast<int>(page));
}

void LevelPages::ListOperations(mud::OperationList& ops) {
  ops.Add("ShowLevels", [this] { Choose(Page::Levels); });
  ops.Add("ShowCustom", [this] { Choose(Page::Custom); });
  ops.Add("ShowDaily", [this] { Choose(Page::Daily); });
}

void LevelPages::Choose(Page chosen) {
  menus::PlayClick();
  Show(chosen);
}

void LevelPages::LateUpdate() {
  // A mode button shows its level list; the chosen page, if not the list, goes back over it before the
  // frame is drawn.
  if (page == Page::Levels) return;
  for (const mud::ObjectRef& list : lists)
    if (const Object* l = list.Get(); l && l->activeSelf()) {
      Show(page);
      return;
    }
}

void LevelPages::OnEnable() {
  // The level list the mode screen shows on arrival stays; a tab chosen earlier in the visit comes back.
  for (int t = 0; t < 3; ++t)
    if (Object* h = tabHighlights[t].Get()) h->SetActive(t == static_cast<int>(page));
  if (page != Page::Levels) Show(page);
}

}  // namespace game
