#include "game/race/popping_text_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/race/floating_text.h"

namespace game {

thread_local FloatingTextTemplate PoppingTextController::pointPoptext;
thread_local FloatingTextTemplate PoppingTextController::pointPopTimetext;
thread_local mud::ObjectRef PoppingTextController::canvas;

namespace {

// Rides on the canvas object so the class-wide reference is dropped with it: a reference into a scene that
// was left (or an engine that is gone) must never be followed.
class CanvasLink : public mud::Component {
public:
  std::string_view TypeName() const override { return "PoppingTextCanvasLink"; }

protected:
  void OnDestroy() override {
    if (PoppingTextController::canvas.id() == object().id()) PoppingTextController::canvas = mud::ObjectRef();
  }
};

mud::Object* FindActiveByName(mud::Engine& engine, std::string_view name) {
  for (mud::Scene* scene : {engine.activeScene(), &engine.survivingScene()}) {
    if (!scene) continue;
    for (const auto& o : scene->objects())
      if (!o->destroyed() && o->name() == name && o->activeInHierarchy()) return o.get();
  }
  return nullptr;
}

void LoadTemplate(mud::Engine& engine, FloatingTextTemplate& slot, std::string_view path) {
  if (slot.IsValidFor(engine)) return;
  slot = FloatingTextTemplate{};
  if (!engine.HasResource(path)) {
    mud::Log::Line("Notice prefab '" + std::string(path) + "' is not registered; no notices of that kind");
    return;
  }
  slot.engine = &engine;
  slot.path = std::string(path);
}

// A notice goes in under the first dialog on its canvas (the pause panel, the result cards), so one frozen
// on the screen by a pause never covers the panel's buttons, while it still draws over the HUD before it.
void KeepUnderDialogs(mud::Object& notice, const mud::Object& canvas) {
  const std::vector<mud::Object*>& children = canvas.children();
  for (size_t i = 0; i < children.size(); ++i) {
    const auto* image = children[i]->GetComponent<mud::ui::Image>();
    if (children[i] != &notice && image && image->backdrop) {
      notice.SetSiblingIndex(i);
      return;
    }
  }
}

}  // namespace

void PoppingTextController::FindCanvas(mud::Engine& engine) {
  mud::Object* found = FindActiveByName(engine, kCanvasName);
  canvas = found ? mud::ObjectRef(found) : mud::ObjectRef();
  if (!found) {
    mud::Log::Line("No active object named 'Canvas'; notices are not shown");
    return;
  }
  if (!found->GetComponent<CanvasLink>()) found->AddComponent<CanvasLink>();
}

void PoppingTextController::Initialize(mud::Engine& engine) {
  FindCanvas(engine);
  LoadTemplate(engine, pointPoptext, kPointPrefabPath);
}

void PoppingTextController::InitializeTime(mud::Engine& engine) {
  FindCanvas(engine);
  LoadTemplate(engine, pointPopTimetext, kTimePrefabPath);
}

FloatingText* PoppingTextController::MakeCopy(const FloatingTextTemplate& from, std::string_view path) {
  mud::Object* parent = canvas.Get();
  if (!parent) {
    mud::Log::Line("Notice '" + std::string(path) + "' has no canvas to go on; not shown");
    return nullptr;
  }
  mud::Engine& engine = parent->engine();
  if (!from.IsValidFor(engine)) {
    mud::Log::Line("Notice prefab '" + std::string(path) + "' was not loaded; not shown");
    return nullptr;
  }
  // Built straight under the canvas, so it keeps the local placement the prefab gives it.
  mud::Object* copy = engine.MakeFromResource(from.path, parent);
  if (!copy) return nullptr;
  auto* notice = copy->GetComponent<FloatingText>();
  if (!notice) {
    mud::Log::Line("Notice prefab '" + from.path + "' has no FloatingText on its root; removed");
    engine.Destroy(copy);
    return nullptr;
  }
  KeepUnderDialogs(*copy, *parent);
  return notice;
}

FloatingText* PoppingTextController::Createfloatingtext(const std::string& text, mud::Object& location) {
  FloatingText* notice = MakeCopy(pointPoptext, kPointPrefabPath);
  if (!notice) return nullptr;
  mud::Object& copy = notice->object();
  auto* rect = copy.GetComponent<mud::ui::RectTransform>();
  const auto* camera = mud::view::Camera::Main(copy.engine());
  if (rect && camera) {
    // Projected against the canvas's own rect, so the point lands in canvas units whatever the window
    // size; before the first layout the canvas is taken at its reference size.
    mud::Object* parent = canvas.Get();
    glm::vec2 canvasSize{1920, 1080};
    if (auto* c = parent->GetComponent<mud::ui::Canvas>()) canvasSize = c->referenceResolution;
    if (auto* r = parent->GetComponent<mud::ui::RectTransform>(); r && r->computedRect.z > 0 && r->computedRect.w > 0)
      canvasSize = {r->computedRect.z, r->computedRect.w};
    const glm::vec3 at = location.transform().WorldPosition();
    const glm::vec3 car = camera->WorldToScreenPoint(at, canvasSize);
    const glm::vec3 tag = camera->WorldToScreenPoint(at + glm::vec3(0.0f, kTagLiftM, 0.0f), canvasSize);
    // Measured from the canvas's top-left corner to the middle of the notice's bottom edge; the prefab
    // keeps its size.
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    rect->pivot = glm::vec2(0.5f, 1.0f);
    rect->anchoredPosition = NoticeOverCar(car, tag, canvasSize, rect->sizeDelta);
  } else if (!camera) {
    mud::Log::Line("No main camera to place the notice over the car; shown where its prefab puts it");
  }
  notice->SetText(text);
  return notice;
}

glm::vec2 PoppingTextController::NoticeOverCar(glm::vec3 carScreen, glm::vec3 tagScreen, glm::vec2 canvasSize,
                                               glm::vec2 noticeSize) {
  constexpr float kSideMarginRef = 20.0f;
  const float highest = kTopBandRef + noticeSize.y;                   // the bottom edge's highest place
  const float lowest = canvasSize.y - kBottomBandRef;                 // and its lowest
  // Nothing of the car on the screen ahead of the camera: where a chase view shows it, just under the band.
  constexpr float kAheadM = 1.0f;
  glm::vec2 bottom{canvasSize.x * 0.5f, highest};
  if (carScreen.z > kAheadM && tagScreen.z > kAheadM) {
    bottom.x = carScreen.x;
    // Above the name: the name's foot is the higher of the two points on the screen.
    const float nameTop = std::min(tagScreen.y, carScreen.y) - kTagRoomRef;
    bottom.y = nameTop;
    if (bottom.y < highest) {
      // No room under the band: below the car, as far under its centre as the name stands over it.
      const float under = carScreen.y + std::max(carScreen.y - tagScreen.y, 0.0f) + kTagRoomRef * 0.5f;
      bottom.y = std::min(under + noticeSize.y, lowest);
    }
  }
  bottom.y = std::clamp(bottom.y, std::min(highest, lowest), lowest);
  const float half = noticeSize.x * 0.5f + kSideMarginRef;
  bottom.x = canvasSize.x > 2 * half ? std::clamp(bottom.x, half, canvasSize.x - half) : canvasSize.x * 0.5f;
  return bottom;
}

FloatingText* PoppingTextController::CreateFloatingTimeText(const std::string& text) {
  FloatingText* notice = MakeCopy(pointPopTimetext, kTimePrefabPath);
  if (notice) notice->SetText(text);
  return notice;
}

}  // namespace game
