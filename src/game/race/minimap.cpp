#include "game/race/minimap.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/ui/widgets.h"
#include "game/levels/route.h"
#include "game/settings/desktop_settings.h"
#include "game/settings/settings_keys.h"

namespace game {

namespace {

using Shape = mud::ui::VectorGraphic::Shape;
using Kind = mud::ui::VectorGraphic::ShapeKind;

// Every few metres of the route is plenty for a line a few pixels wide.
constexpr float kLineStepM = 6.0f;

}  // namespace

glm::vec2 Minimap::ToMap(glm::vec2 w) const { return centrePx_ + (w - centreM_) * pixelsPerMetre_; }

void Minimap::Fit(glm::vec2 sizePx) {
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const glm::vec2& p : race_.guide->route().Samples()) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::vec2 span = glm::max(hi - lo, glm::vec2(1.0f));
  const glm::vec2 room = glm::max(sizePx - glm::vec2(2.0f * paddingPx), glm::vec2(1.0f));
  pixelsPerMetre_ = std::min(room.x / span.x, room.y / span.y);
  centreM_ = (lo + hi) * 0.5f;
  centrePx_ = sizePx * 0.5f;
}

void Minimap::Start() {
  // The player may have turned the map off; the setting also hides and shows it while racing.
  if (const SettingInfo* setting = FindSetting(keys::kShowMinimap); setting && ReadSetting(engine(), *setting) == 0)
    object().SetActive(false);
  auto* g = object().GetComponent<mud::ui::VectorGraphic>();
  auto* rect = object().GetComponent<mud::ui::RectTransform>();
  const TrackGuide* guide = race_.guide.get();
  if (!g || !rect || !guide || !guide->Valid()) return;
  Fit(rect->sizeDelta);
  g->shapes.clear();
  Shape line{Kind::Line, {}, 9.0f, edgeColor};
  for (float d = 0.0f; d < guide->LengthM(); d += kLineStepM) line.points.push_back(ToMap(guide->route().PointAt(d)));
  line.points.push_back(ToMap(guide->route().PointAt(guide->LengthM())));
  g->shapes.push_back(line);
  line.size = 4.5f;
  line.color = trackColor;
  g->shapes.push_back(line);
  // The start: a short bar across the track at the grid.
  const glm::vec2 startFwd = guide->route().ForwardAt(guide->StartAtM());
  const glm::vec2 start = ToMap(guide->route().PointAt(guide->StartAtM()));
  const glm::vec2 across(-startFwd.y, startFwd.x);
  g->shapes.push_back({Kind::Line, {start - across * 8.0f, start + across * 8.0f}, 3.0f, {0.3f, 0.9f, 0.5f, 1.0f}});
  trackShapes_ = g->shapes.size();
}

void Minimap::LateUpdate() {
  auto* g = object().GetComponent<mud::ui::VectorGraphic>();
  const TrackGuide* guide = race_.guide.get();
  if (!g || !guide || !guide->Valid() || trackShapes_ == 0) return;
  g->shapes.resize(trackShapes_);

  const RaceProgress* race = &race_.progress();
  const int next = race->nextGate();
  const auto& gates = guide->gates();
  for (size_t i = 0; i < gates.size(); ++i) {
    const glm::vec2 at = ToMap(gates[i].positionM);
    const bool passed = race->GateIsPassed(i);
    if (gates[i].finish) {
      g->shapes.push_back({Kind::Dot, {at}, 7.5f, {0.05f, 0.05f, 0.05f, 1.0f}});
      g->shapes.push_back({Kind::Dot, {at}, 4.5f, {1.0f, 1.0f, 1.0f, 1.0f}});
    } else if (static_cast<int>(i) == next) {
      g->shapes.push_back({Kind::Dot, {at}, 8.0f, {1.0f, 0.8f, 0.1f, 1.0f}});
      g->shapes.push_back({Kind::Dot, {at}, 4.0f, {0.1f, 0.08f, 0.02f, 1.0f}});
    } else {
      g->shapes.push_back({Kind::Dot, {at}, 4.5f, passed ? glm::vec4(0.45f, 0.8f, 0.5f, 0.9f) : glm::vec4(1.0f, 0.8f, 0.1f, 0.9f)});
    }
  }
  for (const Car& c : others) {
    const mud::Object* o = c.car.Get();
    if (!o || !o->activeInHierarchy()) continue;
    const glm::vec3 p = o->transform().WorldPosition();
    const glm::vec2 at = ToMap({p.x, p.z});
    g->shapes.push_back({Kind::Dot, {at}, 6.5f, edgeColor});
    g->shapes.push_back({Kind::Dot, {at}, 4.5f, c.color});
  }
  if (const mud::Object* car = race_.PlayerCar(); car && car->activeInHierarchy()) {
    const mud::Transform& t = car->transform();
    const glm::vec3 p = t.WorldPosition();
    glm::vec2 fwd(t.Forward().x, t.Forward().z);
    fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : glm::vec2(0.0f, -1.0f);
    const glm::vec2 side(-fwd.y, fwd.x);
    const glm::vec2 at = ToMap({p.x, p.z});
    // An arrowhead along the car's heading, outlined so it reads over the track line.
    auto arrow = [&](float size) {
      return std::vector<glm::vec2>{at + fwd * (1.25f * size), at - fwd * (0.75f * size) + side * (0.85f * size),
                                    at - fwd * (0.35f * size), at - fwd * (0.75f * size) - side * (0.85f * size)};
    };
    const auto outer = arrow(12.0f), inner = arrow(9.0f);
    // Two convex halves each side of the centre line keep the notched arrow a pair of convex shapes.
    g->shapes.push_back({Kind::Polygon, {outer[0], outer[1], outer[2]}, 0.0f, edgeColor});
    g->shapes.push_back({Kind::Polygon, {outer[0], outer[2], outer[3]}, 0.0f, edgeColor});
    g->shapes.push_back({Kind::Polygon, {inner[0], inner[1], inner[2]}, 0.0f, playerColor});
    g->shapes.push_back({Kind::Polygon, {inner[0], inner[2], inner[3]}, 0.0f, playerColor});
  }
}

}  // namespace game
