/*
 * Shows one short message at a time in a pill kept in the surviving scene. Show finds the canvas
 * by name or builds it on first use, sets the text and restarts the timers; Update counts them
 * down and passes Apply the opacity for the frame. At zero the pill is only deactivated, so the
 * next Show reuses the same objects.
 */
#include "packages/toast/toast.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"

namespace mud::toast {

namespace {

constexpr float kFadeInSeconds = 0.18f;
constexpr float kFadeOutSeconds = 0.35f;
constexpr float kBottomGap = 150;   // reference pixels from the bottom edge
constexpr float kRiseDistance = 28;  // the pill rises this far as it fades in
const glm::vec4 kPillColor{0.06f, 0.07f, 0.09f, 0.92f};

Object* Root(const Engine& engine) {
  // The cast is for the lookup only, letting CurrentText take a const Engine.
  return const_cast<Engine&>(engine).survivingScene().Find(Toast::kObjectName);
}

Object* Build(Engine& engine) {
  Object* root = ui::CreateCanvas(engine.survivingScene(), Toast::kObjectName, Toast::kSortOrder);
  Object* bubble = ui::CreatePanel(root, "Bubble", ui::Placement::At(ui::anchor::Bottom, {0, -kBottomGap}, {600, 92}),
                                   kPillColor);
  auto* img = bubble->GetComponent<ui::Image>();
  img->cornerRadius = 46;  // a pill
  img->raycastTarget = false;  // a notice never takes a click meant for the screen under it
  img->dropShadow = 22;
  auto* fit = bubble->AddComponent<ui::ContentFitter>();
  fit->paddingX = 110;
  fit->minWidth = 320;
  fit->maxWidth = 1600;
  ui::CreateText(bubble, "Text", "", 36, ui::Placement::Fill(), {.color = {1, 1, 1, 1}, .shadow = true});
  // Stays hidden until Show has filled in the text and timers.
  bubble->SetActive(false);
  root->AddComponent<Toast>();
  return root;
}

}  // namespace

void Toast::Show(Engine& engine, const std::string& text, Duration duration) {
  Object* root = Root(engine);
  if (!root) root = Build(engine);
  auto* toast = root->GetComponent<Toast>();
  Object* bubble = root->Find("Bubble");
  Object* label = bubble ? bubble->Find("Text") : nullptr;
  if (!toast || !label) {
    Log::Line("Toast object is incomplete; message not shown: " + text);
    return;
  }
  label->GetComponent<ui::Text>()->text = text;
  toast->total_ = toast->remaining_ = duration == Duration::Long ? kLongSeconds : kShortSeconds;
  toast->shownFor_ = 0;
  // Makes the pill transparent and puts it at its starting height before it is activated, so a
  // reused pill does not appear with its last opacity.
  toast->Apply(0);
  bubble->SetActive(true);
  Log::Line("Toast: " + text);
}

std::string Toast::CurrentText(const Engine& engine) {
  Object* root = Root(engine);
  if (!root) return "";
  auto* toast = root->GetComponent<Toast>();
  Object* bubble = root->Find("Bubble");
  Object* label = bubble ? bubble->Find("Text") : nullptr;
  if (!toast || !label || toast->remaining_ <= 0 || !bubble->activeInHierarchy()) return "";
  return label->GetComponent<ui::Text>()->text;
}

void Toast::Update() {
  if (remaining_ <= 0) return;
  const float dt = static_cast<float>(engine().time().unscaledDeltaTime());
  shownFor_ += dt;
  remaining_ -= dt;
  if (remaining_ <= 0) {
    // Clamped so remainingSeconds does not report a negative time.
    remaining_ = 0;
    if (Object* bubble = object().Find("Bubble")) bubble->SetActive(false);
    return;
  }
  // The product covers both fades: 0.09 s after Show the first factor is 0.5, and with 0.07 s left
  // the second is 0.2.
  Apply(std::min(1.0f, shownFor_ / kFadeInSeconds) * std::min(1.0f, remaining_ / kFadeOutSeconds));
}

void Toast::Apply(float alpha) {
  Object* bubble = object().Find("Bubble");
  if (!bubble) return;
  if (auto* img = bubble->GetComponent<ui::Image>()) {
    img->color.a = kPillColor.a * alpha;
    img->gradientBottom.a = kPillColor.a * alpha;
    img->borderColor.a = 0.10f * alpha;
  }
  if (auto* rect = bubble->GetComponent<ui::RectTransform>()) {
    const float in = std::min(1.0f, shownFor_ / kFadeInSeconds);
    // Eases out: y starts at -122, is -143 halfway through the fade (a quarter of 28 is left), and
    // settles at -150.
    rect->anchoredPosition.y = -kBottomGap + (1 - in) * (1 - in) * kRiseDistance;
  }
  if (Object* label = bubble->Find("Text"))
    if (auto* t = label->GetComponent<ui::Text>()) t->color.a = alpha;
}

}  // namespace mud::toast
