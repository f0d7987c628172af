#include "game/race/hud_arrange.h"

#include <algorithm>

#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace game {

void HudArrange::Arrange() {
  const mud::ui::UiSystem* ui = mud::ui::UiSystem::Of(engine());
  // The HUD's reference pixels are the UI size times larger on the screen; the banner's are not.
  const float k = ui ? std::max(ui->uiScale(), 0.01f) : 1.0f;
  const mud::Object* root = hud.Get();
  const auto* rootRect = root ? root->GetComponent<mud::ui::RectTransform>() : nullptr;
  const float width = rootRect && rootRect->computedRect.z > 0 ? rootRect->computedRect.z : 1920.0f;
  const float clearDown = bannerDown / k, clearLeft = bannerLeft / k;
  if (mud::Object* m = map.Get()) {
    if (auto* rt = m->GetComponent<mud::ui::RectTransform>()) rt->anchoredPosition = {-mapFromRight / k, clearDown};
    m->transform().localScale = glm::vec3(1.0f / k, 1.0f / k, 1.0f);  // the designed size on the screen
  }
  inTopRow_ = width >= topRowWidth;
  const float mapLeft = (mapFromRight + mapSize) / k;  // from the right edge
  auto place = [&](mud::Object* button, int slot) {
    auto* rt = button ? button->GetComponent<mud::ui::RectTransform>() : nullptr;
    if (!rt) return;
    const float step = static_cast<float>(slot) * (buttonSize + buttonGap);
    rt->anchoredPosition = inTopRow_ ? glm::vec2(-clearLeft - step, buttonsTop) : glm::vec2(-mapLeft - buttonGap - step, belowClock);
  };
  place(pause.Get(), 0);
  place(reset.Get(), 1);
}

}  // namespace game
