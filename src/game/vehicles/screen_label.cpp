#include "game/vehicles/screen_label.h"

#include <algorithm>

#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/race/race_markers.h"
#include "game/race/race_screen.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/vehiclecomp/player_car.h"

namespace game {

namespace {

mud::ui::Canvas* CanvasAbove(mud::Object& o) {
  for (mud::Object* p = &o; p; p = p->parent())
    if (auto* c = p->GetComponent<mud::ui::Canvas>()) return c;
  return nullptr;
}

// A name tag over a car would float over the dialog that covers the race.
bool PanelUp(const RaceScreen& screen) {
  for (const mud::ObjectRef* panel :
       {&screen.levelCompletePanel, &screen.levelFailedPanel, &screen.rateUsPanel, &screen.pausePanel})
    if (const mud::Object* o = panel->Get(); o && o->activeInHierarchy()) return true;
  return false;
}

}  // namespace

void ScreenLabel::Awake() {
  if (const auto* text = object().GetComponent<mud::ui::Text>()) baseFontSize_ = text->fontSize;
}

float ScreenLabel::FontSizeAt(float distanceM) const {
  const float scale = distanceM > 1e-3f ? referenceDistanceM / distanceM : maxScale;
  return baseFontSize_ * std::clamp(scale, minScale, maxScale);
}

float ScreenLabel::LiftOver(mud::Object& car) {
  if (liftFor_.Get() == &car) return lift_;
  // Just over the roof of whichever car it is: the body box's top plus the cabin.
  float lift = liftM;
  if (const auto* pc = car.GetComponent<mud::vehicle::PlayerCar>()) lift = pc->profile.body.heightM * 0.5f + 1.0f;
  if (const auto* op = car.GetComponent<mud::ai::OpponentCar>()) lift = op->profile.body.heightM * 0.5f + 1.0f;
  liftFor_ = mud::ObjectRef(&car);
  lift_ = lift;
  return lift;
}

void ScreenLabel::LateUpdate() {
  auto* text = object().GetComponent<mud::ui::Text>();
  auto* rect = object().GetComponent<mud::ui::RectTransform>();
  mud::Object* t = followActiveCar ? race_.PlayerCar() : target.Get();
  const mud::view::Camera* camera = mud::view::Camera::Main(engine());
  if (!text || !rect) return;
  bool visible = t && t->activeInHierarchy() && camera && !PanelUp(race_.screen());
  if (visible) {
    glm::vec2 size{1920, 1080};
    if (mud::ui::Canvas* canvas = CanvasAbove(object())) size = canvas->referenceResolution;
    if (mud::Object* root = object().parent())
      if (auto* r = root->GetComponent<mud::ui::RectTransform>(); r && r->computedRect.z > 0) size = {r->computedRect.z, r->computedRect.w};
    const glm::vec3 world = t->transform().WorldPosition() + glm::vec3(0, LiftOver(*t), 0);
    const glm::vec3 screen = camera->WorldToScreenPoint(world, size);
    visible = screen.z > 1.0f && screen.z < maxDistanceM;
    text->fontSize = FontSizeAt(screen.z);
    // The label's bottom middle sits on the point, so the name floats just over the roof.
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    rect->pivot = glm::vec2(0.5f, 1.0f);
    rect->anchoredPosition = glm::vec2(screen.x, screen.y);
  }
  // In the colours of the markers the player chose: white, or yellow on a heavy black outline.
  const MarkerPalette& colours = MarkersFor(engine());
  text->color = glm::vec4(glm::vec3(colours.tagText), visible ? 1.0f : 0.0f);
  text->outlineColor = glm::vec4(glm::vec3(colours.tagOutline), visible ? colours.tagOutline.a : 0.0f);
  text->outlineWidth = colours.tagOutlineWidth;
}

}  // namespace game
