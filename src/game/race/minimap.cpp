/*
 * Draws the race map as one list of vector shapes. The track comes first and stays; each
 * LateUpdate cuts the list back to it and appends gates, then the other cars, then the player, so
 * later marks lie over earlier ones. Fit has to run before DrawTrack or any marker, because ToMap
 * uses the scale and centres it sets.
 */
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
  // At least 1 m per axis, so a perfectly straight route does not divide by zero below.
  const glm::vec2 span = glm::max(hi - lo, glm::vec2(1.0f));
  const glm::vec2 room = glm::max(sizePx - glm::vec2(2.0f * paddingPx), glm::vec2(1.0f));
  // One scale for both axes keeps the track's proportions, and the tighter axis decides: 600 by
  // 300 m in 260 by 260 px of room gives min(0.43, 0.87) = 0.43 px per metre.
  pixelsPerMetre_ = std::min(room.x / span.x, room.y / span.y);
  centreM_ = (lo + hi) * 0.5f;
  centrePx_ = sizePx * 0.5f;
}

void Minimap::DrawTrack(mud::ui::VectorGraphic& g, const MarkerPalette& colours) {
  const TrackGuide* guide = race_.guide.get();
  g.shapes.clear();
  const float heavier = colours.sizeScale;
  Shape line{Kind::Line, {}, 9.0f * heavier, colours.trackEdge};
  // The loop stops short of the length, so the exact end is added after it: a 100 m route gets
  // points at 0, 6, ... 96 and then 100.
  for (float d = 0.0f; d < guide->LengthM(); d += kLineStepM) line.points.push_back(ToMap(guide->route().PointAt(d)));
  line.points.push_back(ToMap(guide->route().PointAt(guide->LengthM())));
  g.shapes.push_back(line);
  // The same points again at half the width, over the first line, leave 2.25 px of edge colour
  // showing on each side before scaling.
  line.size = 4.5f * heavier;
  line.color = colours.track;
  g.shapes.push_back(line);
  // The start: a short bar across the track at the grid.
  const glm::vec2 startFwd = guide->route().ForwardAt(guide->StartAtM());
  const glm::vec2 start = ToMap(guide->route().PointAt(guide->StartAtM()));
  // The heading turned a quarter; it needs no conversion because ToMap scales both axes alike and
  // does not rotate.
  const glm::vec2 across(-startFwd.y, startFwd.x);
  g.shapes.push_back({Kind::Line, {start - across * 8.0f * heavier, start + across * 8.0f * heavier}, 3.0f * heavier, colours.start});
  // Everything up to this count is track; LateUpdate keeps it and replaces the rest.
  trackShapes_ = g.shapes.size();
  trackDrawnIn_ = &colours;
}

void Minimap::Put(mud::ui::VectorGraphic& g, std::string what, MarkerShape shape, glm::vec2 at, float radius, glm::vec4 fill,
                  const MarkerPalette& colours) {
  AddMarker(g.shapes, shape, at, radius * colours.sizeScale, fill, colours.outline, colours.outlinePx);
  drawn_.push_back({std::move(what), shape, at, fill});
}

void Minimap::Start() {
  // The player may have turned the map off; the setting also hides and shows it while racing.
  if (const SettingInfo* setting = FindSetting(keys::kShowMinimap); setting && ReadSetting(engine(), *setting) == 0)
    object().SetActive(false);
  // Runs on even if the map was just hidden, so the track is ready when the setting shows it
  // again.
  auto* g = object().GetComponent<mud::ui::VectorGraphic>();
  auto* rect = object().GetComponent<mud::ui::RectTransform>();
  const TrackGuide* guide = race_.guide.get();
  if (!g || !rect || !guide || !guide->Valid()) return;
  Fit(rect->sizeDelta);
  DrawTrack(*g, MarkersFor(engine()));
}

void Minimap::LateUpdate() {
  auto* g = object().GetComponent<mud::ui::VectorGraphic>();
  const TrackGuide* guide = race_.guide.get();
  if (!g || !guide || !guide->Valid() || trackShapes_ == 0) return;
  // The colours the player chose, at once when the choice changes in the pause panel.
  const MarkerPalette& colours = MarkersFor(engine());
  // Palettes are compared by address. The redraw must precede the resize, since it clears the
  // whole list and sets trackShapes_ anew.
  if (trackDrawnIn_ != &colours) DrawTrack(*g, colours);
  g->shapes.resize(trackShapes_);
  drawn_.clear();

  const RaceProgress* race = &race_.progress();
  const int next = race->nextGate();
  const auto& gates = guide->gates();
  for (size_t i = 0; i < gates.size(); ++i) {
    const glm::vec2 at = ToMap(gates[i].positionM);
    // Tested first, so the finish keeps its own mark even when it is the next gate.
    if (gates[i].finish)
      Put(*g, "finish", ShapeOf(MapMark::Finish), at, 7.0f, colours.gateAhead, colours);
    else if (static_cast<int>(i) == next)
      Put(*g, "next gate", ShapeOf(MapMark::NextGate), at, 10.0f, colours.gateNext, colours);
    else if (race->GateIsPassed(i))
      Put(*g, "passed gate", ShapeOf(MapMark::PassedGate), at, 3.0f, colours.gatePassed, colours);
    else
      Put(*g, "gate", ShapeOf(MapMark::GateAhead), at, 6.0f, colours.gateAhead, colours);
  }
  for (const Car& c : others) {
    const mud::Object* o = c.car.Get();
    // An inactive car, such as a ghost that is not driving, leaves no mark.
    if (!o || !o->activeInHierarchy()) continue;
    const glm::vec3 p = o->transform().WorldPosition();
    const glm::vec2 at = ToMap({p.x, p.z});
    // A negative rival number means the ghost; rivals count from 0, so number 0 is recorded as
    // "rival 1".
    if (c.rival < 0) {
      Put(*g, "ghost", ShapeOf(MapMark::Ghost), at, 7.0f, colours.ghost, colours);
    } else {
      const glm::vec4 fill = colours.rivalsInTheirPaint ? c.color : colours.rival;
      Put(*g, "rival " + std::to_string(c.rival + 1), RivalShape(c.rival), at, 7.5f, fill, colours);
    }
  }
  if (const mud::Object* car = race_.PlayerCar(); car && car->activeInHierarchy()) {
    const mud::Transform& t = car->transform();
    const glm::vec3 p = t.WorldPosition();
    glm::vec2 fwd(t.Forward().x, t.Forward().z);
    // A car pointing almost straight up or down has no usable heading on the map, and normalizing
    // a zero vector would give NaN.
    fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : glm::vec2(0.0f, -1.0f);
    const glm::vec2 at = ToMap({p.x, p.z});
    // Along the car's heading, outlined so it reads over the track line.
    AddArrow(g->shapes, at, fwd, 9.0f * colours.sizeScale, colours.player, colours.outline, colours.outlinePx);
    // The arrow bypasses Put, so its entry in drawn_ is made here.
    drawn_.push_back({"player", ShapeOf(MapMark::Player), at, colours.player});
  }
}

}  // namespace game
