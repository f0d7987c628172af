#include "game/race/popping_text_controller.h"

#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/race/floating_text.h"

namespace game {

FloatingTextTemplate PoppingTextController::pointPoptext;
FloatingTextTemplate PoppingTextController::pointPopTimetext;
mud::ObjectRef PoppingTextController::canvas;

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
  }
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
    const glm::vec3 screen = camera->WorldToScreenPoint(location.transform().WorldPosition(), canvasSize);
    // Measured from the canvas's top-left corner; the prefab keeps its size and pivot.
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    rect->anchoredPosition = glm::vec2(screen.x, screen.y);
  } else if (!camera) {
    mud::Log::Line("No main camera to place the notice over the car; shown where its prefab puts it");
  }
  notice->SetText(text);
  return notice;
}

FloatingText* PoppingTextController::CreateFloatingTimeText(const std::string& text) {
  FloatingText* notice = MakeCopy(pointPopTimetext, kTimePrefabPath);
  if (notice) notice->SetText(text);
  return notice;
}

}  // namespace game
