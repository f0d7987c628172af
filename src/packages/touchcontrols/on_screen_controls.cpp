/*
 * Draws the touch pads and mirrors the state of the TouchControls service; it reads no touches
 * itself. Awake builds hidden visuals for either the button set or the wheel set, plus the four
 * pads both share. Update then shows or hides them as the service asks, tells it which set is
 * offered, and recolours the held pads.
 */
#include "packages/touchcontrols/on_screen_controls.h"

#include <cmath>

#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"

namespace mud::touch {
namespace {

// The canvas's reference height: pad radii are fractions of the screen height, and a canvas scaled from a
// 1080-high reference maps them back closely enough for the drawn pad to cover its hit circle.
constexpr float kReferenceHeight = 1080.0f;

Object* Pad(Object* parent, const std::string& name, const PadCircle& c, const std::string& label, glm::vec4 color) {
  // A radius of 0.1 of the height gives a diameter of 216 reference pixels. The centre is used as
  // the anchor, so the pad keeps its relative place on screens of other shapes.
  const float diameter = 2.0f * c.radiusOfHeight * kReferenceHeight;
  ui::Placement at = ui::Placement::At(c.centerScreen, {0, 0}, {diameter, diameter}, {0.5f, 0.5f});
  Object* pad = ui::CreateImage(parent, name, at, color, ui::ImageShape::Circle);
  auto* image = pad->GetComponent<ui::Image>();
  image->borderColor = {1, 1, 1, 0.5f};
  image->borderWidth = 3;
  if (!label.empty()) {
    ui::TextOptions opts;
    opts.bold = true;
    opts.color = {1, 1, 1, 0.85f};
    ui::CreateText(pad, "Label", label, diameter * 0.28f, ui::Placement::Fill(), opts);
  }
  return pad;
}

// References for pads the chosen set did not build are empty and are skipped, so Update need not
// ask which set is in use.
void Tint(const ObjectRef& pad, bool held, glm::vec4 normal, glm::vec4 heldColor) {
  if (Object* o = pad.Get())
    if (auto* image = o->GetComponent<ui::Image>()) image->color = held ? heldColor : normal;
}

}  // namespace

void OnScreenControls::Awake() { Build(); }

void OnScreenControls::Build() {
  if (!object().GetComponent<ui::RectTransform>()) object().AddComponent<ui::RectTransform>()->Stretch();
  const OnScreenLayout layout;  // the default layout; a custom one only moves the hit circles
  Object* root = ui::CreateRect(&object(), "Visuals", ui::Placement::Fill());
  visuals_ = root;
  // The set is read once, at build time; changing it later does not swap the drawn pads.
  if (set == OnScreenSet::Buttons) {
    left_ = Pad(root, "LeftPad", layout.left, "\xE2\x97\x80", padColor);     // ◀
    right_ = Pad(root, "RightPad", layout.right, "\xE2\x96\xB6", padColor);  // ▶
  } else {
    Object* wheel = Pad(root, "WheelPad", layout.wheel, "", padColor);
    wheel_ = wheel;
    const float knob = layout.wheel.radiusOfHeight * kReferenceHeight * 0.35f;
    wheelKnob_ = ui::CreateImage(wheel, "Knob", ui::Placement::At(ui::anchor::Center, {0, 0}, {knob, knob}),
                                 {1, 1, 1, 0.7f}, ui::ImageShape::Circle);
  }
  throttle_ = Pad(root, "ThrottlePad", layout.throttle, "GAS", padColor);
  brake_ = Pad(root, "BrakePad", layout.brake, "BRAKE", padColor);
  handbrake_ = Pad(root, "HandbrakePad", layout.handbrake, "HB", padColor);
  nitro_ = Pad(root, "NitroPad", layout.nitro, "NOS", padColor);
  // Hidden until Update learns that the controls are wanted.
  root->SetActive(false);
}

void OnScreenControls::Update() {
  TouchControls* touch = TouchControls::Of(engine());
  const bool show = touch && touch->ShowOnScreen();
  if (Object* v = visuals_.Get(); v && v->activeSelf() != show) v->SetActive(show);
  if (!show) return;
  // Reached only while the pads are shown, so hidden controls offer no set.
  touch->OfferOnScreenSet(set);
  const auto& held = touch->padsHeld();
  Tint(left_, held.left, padColor, heldColor);
  Tint(right_, held.right, padColor, heldColor);
  Tint(wheel_, held.wheel, padColor, heldColor);
  Tint(throttle_, held.throttle, padColor, heldColor);
  Tint(brake_, held.brake, padColor, heldColor);
  Tint(handbrake_, held.handbrake, padColor, heldColor);
  Tint(nitro_, held.nitro, padColor, heldColor);
  // The knob rides round the rim with the wheel's turn, so the player sees how far it is turned.
  if (Object* knob = wheelKnob_.Get())
    if (auto* rect = knob->GetComponent<ui::RectTransform>()) {
      const float r = touch->layout().wheel.radiusOfHeight * kReferenceHeight * 0.62f;
      // Since y grows downwards, subtracting 90 degrees puts the knob at the top for no turn; a
      // turn of 90 gives angle 0, the right side.
      const float a = glm::radians(touch->wheelTurnDegrees() - 90.0f);
      rect->anchoredPosition = {r * std::cos(a), r * std::sin(a)};
    }
}

// The visuals are a child object with its own active state, so they are switched off here; Update
// shows them again when it next finds them wanted.
void OnScreenControls::OnDisable() {
  if (Object* v = visuals_.Get()) v->SetActive(false);
}

}  // namespace mud::touch
