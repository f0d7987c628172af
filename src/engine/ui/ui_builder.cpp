/*
 * Builds UI widgets as scene objects. A Placement holds the anchor, pivot, offset and size values,
 * and Child creates the object under its parent and copies them onto its RectTransform before a
 * widget component is added and filled from the Theme. Larger helpers are assembled from smaller
 * ones and find their pieces again by child names such as "Label" and "Panel", so renaming a child
 * breaks styling and lookups. Styling has an order: StyleButton overwrites the image and colours
 * whatever label exists by then. BindOperation finally ties a finished button to a named operation
 * of a component.
 */
#include "engine/ui/ui_builder.h"

#include "engine/core/assert.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <functional>
#include <string_view>

namespace mud::ui {

// The theme is built on the first call and lives until the program ends, so the reference can
// serve as a default argument and be kept.
const Theme& DefaultTheme() {
  static const Theme theme;
  return theme;
}

// ---------------------------------------------------------------- placement

Placement Placement::Fill(float margin) {
  Placement p;
  p.anchorMin = {0, 0};
  p.anchorMax = {1, 1};
  // The size is added to the anchors' span, so the margin is taken off twice, once for each side:
  // a margin of 8 in a parent 200 wide gives -16 and a rect 184 wide. The centre pivot and zero
  // position keep the gap equal on both sides.
  p.size = {-2 * margin, -2 * margin};
  return p;
}

Placement Placement::At(glm::vec2 anchorPoint, glm::vec2 position, glm::vec2 size) {
  // The anchor doubles as the pivot, so offsets from the right or bottom edge must be negative to
  // move inward: BottomRight with {-20, -20} keeps the rect's corner 20 px inside the parent's.
  return At(anchorPoint, position, size, anchorPoint);
}

Placement Placement::At(glm::vec2 anchorPoint, glm::vec2 position, glm::vec2 size, glm::vec2 pivot) {
  Placement p;
  // Equal anchors span nothing, which makes size the full width and height of the rect instead of
  // an addition to the parent's.
  p.anchorMin = p.anchorMax = anchorPoint;
  p.position = position;
  p.size = size;
  p.pivot = pivot;
  return p;
}

Placement Placement::Centered(glm::vec2 size, glm::vec2 offset) { return At(anchor::Center, offset, size); }

Placement Placement::Span(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 sizeDelta, glm::vec2 position,
                          glm::vec2 pivot) {
  Placement p;
  p.anchorMin = anchorMin;
  p.anchorMax = anchorMax;
  p.size = sizeDelta;
  p.position = position;
  p.pivot = pivot;
  return p;
}

// All five values are overwritten, so a Placement can also reposition a rect that was set up
// earlier.
void Placement::ApplyTo(RectTransform& rect) const {
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.pivot = pivot;
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
}

// ---------------------------------------------------------------- helpers

namespace {

Object* NewRect(Scene& scene, Object* parent, std::string name, const Placement& placement) {
  Object* o = scene.CreateObject(std::move(name), parent);
  placement.ApplyTo(*o->AddComponent<RectTransform>());
  return o;
}

// The scene is taken from the parent, so the parent must not be null.
Object* Child(Object* parent, std::string name, const Placement& placement) {
  return NewRect(parent->scene(), parent, std::move(name), placement);
}

struct ButtonLook {
  glm::vec4 top, bottom, border, label;
};

// The first two colours are the ends of the button's vertical gradient. Ghost has an almost clear
// fill and puts the accent colour in the rim instead, which StyleButton draws thicker and without
// a shadow.
ButtonLook LookFor(ButtonStyle style, const Theme& t) {
  switch (style) {
    case ButtonStyle::Primary: return {t.accent, t.accentDark, {1, 0.86f, 0.6f, 0.45f}, t.textOnAccent};
    case ButtonStyle::Secondary: return {t.secondary, t.secondaryDark, {1, 1, 1, 0.16f}, t.text};
    case ButtonStyle::Danger: return {t.danger, t.dangerDark, {1, 0.7f, 0.7f, 0.35f}, t.text};
    case ButtonStyle::Success: return {t.success, t.successDark, {0.8f, 1, 0.8f, 0.35f}, t.text};
    case ButtonStyle::Ghost: return {{1, 1, 1, 0.05f}, {1, 1, 1, 0.02f}, t.accent, t.text};
  }
  // Reached when the value matches no enumerator, as a cast integer might; it gives a usable
  // accent look instead of running off the end.
  return {t.accent, t.accentDark, {1, 1, 1, 0.3f}, t.text};
}

}  // namespace

// ---------------------------------------------------------------- widgets

Object* CreateCanvas(Scene& scene, std::string name, int sortOrder, glm::vec2 referenceResolution) {
  // No parent is passed, so the canvas is a root object of the scene.
  Object* o = scene.CreateObject(std::move(name));
  auto* canvas = o->AddComponent<Canvas>();
  canvas->sortOrder = sortOrder;
  canvas->referenceResolution = referenceResolution;
  o->AddComponent<RectTransform>()->Stretch();
  return o;
}

Object* CreateRect(Object* parent, std::string name, const Placement& placement) {
  return Child(parent, std::move(name), placement);
}

Object* CreatePanel(Object* parent, std::string name, const Placement& placement, glm::vec4 color, const Theme& theme) {
  Object* o = Child(parent, std::move(name), placement);
  auto* img = o->AddComponent<Image>();
  img->shape = ImageShape::Rounded;
  img->cornerRadius = theme.cornerRadius;
  // A faint vertical sheen keeps large dark cards from looking flat.
  img->gradient = true;
  // The caller's colour is the bottom of the gradient and the top is derived from it: a channel of
  // 0.4 becomes 0.4 * 1.25 + 0.02 = 0.52, while 0.9 would reach 1.145 and is capped at 1. Alpha
  // stays out of the sum so both ends are equally see-through.
  img->color = glm::vec4(glm::min(glm::vec3(color) * 1.25f + 0.02f, glm::vec3(1.0f)), color.a);
  img->gradientBottom = color;
  img->borderColor = theme.panelBorder;
  img->borderWidth = 2;
  img->dropShadow = theme.panelShadow;
  img->raycastTarget = true;
  return o;
}

Object* CreatePanel(Object* parent, std::string name, const Placement& placement, const Theme& theme) {
  return CreatePanel(parent, std::move(name), placement, theme.panel, theme);
}

Object* CreateModal(Object* parent, std::string name, glm::vec2 panelSize, const std::string& title,
                    const Theme& theme) {
  // The dimmer fills its parent, not the screen as such, so the parent has to span the screen for
  // all of it to be covered.
  Object* dim = Child(parent, std::move(name), Placement::Fill());
  auto* img = dim->AddComponent<Image>();
  img->color = theme.backdrop;
  img->raycastTarget = true;
  img->backdrop = true;
  auto* fade = dim->AddComponent<AnimationPlayer>();
  fade->clips.push_back({"Show", 0.18f, AnimationPlayer::Effect::FadeIn});
  // The default clip is given by name and must match the name of the clip pushed above.
  fade->defaultClip = "Show";
  fade->unscaledTime = true;  // dialogs open over a paused race

  // The card is a child of the dimmer, so hiding or destroying the returned object takes the whole
  // dialog with it.
  Object* panel = CreatePanel(dim, "Panel", Placement::Centered(panelSize), theme);
  // However large the player's UI size, the card stays on the screen, drawn smaller as one if need be.
  panel->AddComponent<FitInParent>()->marginPx = 20;
  // A dialog's own card is solid: texts and buttons of the screen below would read through a
  // see-through card and compete with the question.
  if (auto* card = panel->GetComponent<Image>()) card->color.a = card->gradientBottom.a = 1.0f;
  auto* pop = panel->AddComponent<AnimationPlayer>();
  pop->clips.push_back({"Show", 0.32f, AnimationPlayer::Effect::PopIn});
  pop->defaultClip = "Show";
  pop->unscaledTime = true;
  if (!title.empty()) {
    // The accent bar's position depends on this height too. With a heading size of 40 the title is
    // 64 high, starts 30 below the card's top, and the bar follows at 94.
    const float titleHeight = theme.headingFontSize * 1.6f;
    // Both anchors lie on the card's top edge, so the width follows the card less 40 on each side,
    // and the top pivot makes the height extend downward.
    CreateText(panel, "Title", title, theme.headingFontSize,
               Placement::Span({0, 0}, {1, 0}, {-80, titleHeight}, {0, 30}, {0.5f, 0}),
               {.color = theme.text, .bold = true});
    // A short accent bar under the title gives every dialog the same header.
    CreateImage(panel, "Accent", Placement::At(anchor::Top, {0, 30 + titleHeight}, {140, 7}), theme.accent,
                ImageShape::Rounded);
  }
  return dim;
}

Object* CreateImage(Object* parent, std::string name, const Placement& placement, glm::vec4 color, ImageShape shape,
                    bool raycastTarget) {
  Object* o = Child(parent, std::move(name), placement);
  auto* img = o->AddComponent<Image>();
  img->color = color;
  img->shape = shape;
  img->raycastTarget = raycastTarget;
  return o;
}

Object* CreateIcon(Object* parent, std::string name, const std::string& icon, const Placement& placement,
                   glm::vec4 color) {
  // The fill is fully transparent so that just the icon shows, and the image is left out of
  // raycasts by default, so an icon laid over a button does not take its clicks.
  Object* o = CreateImage(parent, std::move(name), placement, {0, 0, 0, 0});
  auto* img = o->GetComponent<Image>();
  img->icon = icon;
  img->iconColor = color;
  return o;
}

// TextOptions has no shrink-to-fit setting; callers that need it set it on the Text component
// afterwards, as CreateButton and CreateToggle do.
Object* CreateText(Object* parent, std::string name, const std::string& text, float fontSize,
                   const Placement& placement, const TextOptions& options) {
  Object* o = Child(parent, std::move(name), placement);
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->align = options.align;
  t->verticalAlign = options.verticalAlign;
  t->color = options.color;
  t->bold = options.bold;
  t->shadow = options.shadow;
  t->outlineWidth = options.outlineWidth;
  t->wordWrap = options.wordWrap;
  return o;
}

// Can be called again to change a button's style. It also resets the shape to a rounded rectangle,
// so a round button has to have its circle set again afterwards. A missing Image is added, while a
// missing Button or label is skipped.
void StyleButton(Object* button, ButtonStyle style, const Theme& theme) {
  if (!button) return;
  const ButtonLook look = LookFor(style, theme);
  auto* img = button->GetComponent<Image>();
  if (!img) img = button->AddComponent<Image>();
  img->shape = ImageShape::Rounded;
  img->cornerRadius = theme.buttonCornerRadius;
  img->gradient = true;
  img->color = look.top;
  img->gradientBottom = look.bottom;
  img->borderColor = look.border;
  img->borderWidth = style == ButtonStyle::Ghost ? 3 : 2;
  img->dropShadow = style == ButtonStyle::Ghost ? 0 : theme.buttonShadow;
  img->raycastTarget = true;
  if (auto* b = button->GetComponent<Button>()) {
    // Tints above 1 brighten: hover lifts the colour, press darkens it.
    b->normalColor = {1, 1, 1, 1};
    b->hoverColor = {1.15f, 1.15f, 1.15f, 1};
    b->pressedColor = {0.82f, 0.82f, 0.82f, 1};
    b->disabledColor = {0.55f, 0.55f, 0.58f, 0.75f};
  }
  if (Object* label = button->Find("Label"))
    if (auto* t = label->GetComponent<Text>()) t->color = look.label;
}

Object* CreateButton(Object* parent, std::string name, const std::string& label, const Placement& placement,
                     ButtonStyle style, const Theme& theme) {
  Object* o = Child(parent, std::move(name), placement);
  o->AddComponent<Image>();
  o->AddComponent<Button>();
  // Text takes 42% of the button's height, at least 18, and the theme's size caps the result. A
  // height of 60 gives 25.2; a height of 30 gives 12.6, raised to 18.
  const float fontSize = std::min(theme.buttonFontSize, std::max(18.0f, placement.size.y * 0.42f));
  // A height of zero or less means the anchors decide the real height, which is not known here, so
  // the theme's size is used as it is.
  Object* text = CreateText(o, "Label", label, placement.size.y > 0 ? fontSize : theme.buttonFontSize, Placement::Fill(8),
                            {.bold = true, .shadow = true});
  // A label never runs out of its button, whatever size the player gives the UI.
  text->GetComponent<Text>()->shrinkToFit = true;
  // Styling comes after the label is made; done earlier, it would find no label to colour and the
  // text would stay at the white default of TextOptions.
  StyleButton(o, style, theme);
  return o;
}

Object* CreateIconButton(Object* parent, std::string name, const std::string& icon, const Placement& placement,
                         ButtonStyle style, const Theme& theme) {
  Object* o = Child(parent, std::move(name), placement);
  o->AddComponent<Image>();
  o->AddComponent<Button>();
  StyleButton(o, style, theme);
  auto* img = o->GetComponent<Image>();
  // Must follow StyleButton, which sets the rounded shape.
  img->shape = ImageShape::Circle;
  CreateIcon(o, "Icon", icon, Placement::Fill(), theme.text);
  return o;
}

Object* CreateSlider(Object* parent, std::string name, float minValue, float maxValue, float value,
                     const Placement& placement, glm::vec4 fillColor, bool interactable, const Theme& theme) {
  Object* o = Child(parent, std::move(name), placement);
  auto* s = o->AddComponent<Slider>();
  s->minValue = minValue;
  s->maxValue = maxValue;
  s->interactable = interactable;
  s->backgroundColor = theme.trackBackground;
  s->fillColor = fillColor;
  s->SetValue(value);
  return o;
}

Object* CreateSlider(Object* parent, std::string name, float minValue, float maxValue, float value,
                     const Placement& placement, bool interactable, const Theme& theme) {
  // The argument after placement selects the overload: a colour picks the fill, while a bool or
  // nothing at all lands here and uses the accent colour.
  return CreateSlider(parent, std::move(name), minValue, maxValue, value, placement, theme.accent, interactable, theme);
}

Object* CreateLoadingBar(Object* parent, std::string name, float maxValue, const Placement& placement,
                         const Theme& theme) {
  Object* o = CreateSlider(parent, std::move(name), 0, maxValue, 0, placement, theme.accent, false, theme);
  // Set after the slider has its value, which does no harm because the starting 0 is already
  // whole.
  o->GetComponent<Slider>()->wholeNumbers = true;
  return o;
}

Object* CreateInputField(Object* parent, std::string name, const std::string& placeholder, int characterLimit,
                         const Placement& placement, const Theme& theme) {
  Object* o = Child(parent, std::move(name), placement);
  auto* img = o->AddComponent<Image>();
  img->shape = ImageShape::Rounded;
  img->cornerRadius = theme.buttonCornerRadius;
  img->color = theme.fieldBackground;
  img->borderColor = {1, 1, 1, 0.18f};
  img->borderWidth = 2;
  img->raycastTarget = true;
  auto* f = o->AddComponent<InputField>();
  f->placeholder = placeholder;
  f->characterLimit = characterLimit;
  // The same rule as for button labels with a 45% share, but without a special case for stretched
  // placements: a height of zero or less ends at the floor of 18, or at the theme's size if that
  // is smaller.
  f->fontSize = std::min(theme.bodyFontSize, std::max(18.0f, placement.size.y * 0.45f));
  f->textColor = theme.text;
  // The fixed alpha replaces the muted colour's own, so a theme can change the hint's hue but not
  // its opacity.
  f->placeholderColor = {theme.textMuted.r, theme.textMuted.g, theme.textMuted.b, 0.55f};
  return o;
}

Object* CreateToggle(Object* parent, std::string name, const std::string& label, bool isOn,
                     const Placement& placement, const Theme& theme) {
  Object* o = Child(parent, std::move(name), placement);
  auto* t = o->AddComponent<Toggle>();
  t->isOn = isOn;
  t->onColor = theme.accent;
  t->offColor = theme.secondary;
  // Making the label 160 narrower and moving its centre 80 left keeps its left edge on the row's
  // and frees 160 at the right for the switch. In a row 600 wide it covers 0 to 440. With no label
  // text there is no "Label" child, so LabelOf must not be used on such a toggle.
  if (!label.empty())
    CreateText(o, "Label", label, theme.bodyFontSize, Placement::Span({0, 0}, {1, 1}, {-160, 0}, {-80, 0}),
               {.align = TextAlign::Left, .color = theme.text})
        ->GetComponent<Text>()
        ->shrinkToFit = true;
  return o;
}

Object* CreateOnScreenKeyboard(Object* parent, std::string name, InputField* field, const Placement& placement,
                               const Theme& theme) {
  Object* block = Child(parent, std::move(name), placement);
  // The key handlers can outlive the field, so they hold this reference and look it up on each
  // press; once the field is gone a press does nothing.
  const Ref<InputField> target(field);
  static constexpr std::string_view kRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr float kKeyW = 88, kKeyH = 76, kGap = 10;
  // This helper captures locals by reference because it runs just during the build. The handler it
  // binds stays with the button and therefore copies target and press.
  auto key = [&](std::string keyName, const std::string& label, glm::vec2 topLeft, float width,
                 std::function<void(InputField&)> press) {
    Object* k = CreateButton(block, std::move(keyName), label,
                             Placement::At(anchor::TopLeft, topLeft, {width, kKeyH}, {0, 0}), ButtonStyle::Secondary, theme);
    // The name is read back from the object because keyName has been moved from; the Q key's
    // handler is "OnScreenKeyboard.Key_Q".
    k->GetComponent<Button>()->Bind("OnScreenKeyboard." + k->name(), [target, press] {
      if (InputField* f = target.Get()) press(*f);
    });
  };
  // Ten keys and nine gaps make 970. Keys are laid out in fixed pixels from the block's top-left
  // corner and do not scale with placement, so a block that is to contain them needs 970 by 420:
  // four row steps of 86 plus a last key of 76.
  const float fullWidth = 10 * kKeyW + 9 * kGap;
  for (int row = 0; row < 4; ++row) {
    const std::string_view letters = kRows[row];
    const float rowWidth = letters.size() * kKeyW + (letters.size() - 1) * kGap + (row == 3 ? kGap + 2 * kKeyW : 0);
    // Shorter rows are inset from the left: the nine letters of the third row take 872, so they
    // start at 49.
    const float x0 = (fullWidth - rowWidth) * 0.5f, y = row * (kKeyH + kGap);
    for (size_t i = 0; i < letters.size(); ++i) {
      const char upper = letters[i];
      key(std::string("Key_") + upper, std::string(1, upper), {x0 + i * (kKeyW + kGap), y}, kKeyW,
          [upper](InputField& f) {
            // A capital starts each word; the rest of a word is small letters.
            const bool wordStart = f.text.empty() || f.text.back() == ' ' || f.text.back() == '-';
            // The last character is read at press time, so text entered or erased by other means
            // counts too. Pressing A, N, N, A in an empty field gives "Anna"; digits lie outside A
            // to Z and go in unchanged.
            const char c = (upper >= 'A' && upper <= 'Z' && !wordStart) ? static_cast<char>(upper - 'A' + 'a') : upper;
            f.Append(std::string(1, c));
          });
    }
    if (row == 3)
      key("KeyBackspace", "\u232B", {x0 + letters.size() * (kKeyW + kGap), y}, 2 * kKeyW + kGap,
          [](InputField& f) { f.Backspace(); });
  }
  key("KeySpace", "SPACE", {(fullWidth - 6 * kKeyW) * 0.5f, 4 * (kKeyH + kGap)}, 6 * kKeyW, [](InputField& f) {
    // A space is ignored in an empty field or after another space, so this key cannot produce a
    // leading or doubled one.
    if (!f.text.empty() && f.text.back() != ' ') f.Append(" ");
  });
  return block;
}

// ---------------------------------------------------------------- what the helpers made

Object* PartOf(Object* parent, const char* path) {
  MUD_ASSERT(parent, "a builder asked for a part of an object it did not make");
  // The path is relative to parent and may go deeper, as in "Panel/Title". Where the assert does
  // not stop the program, a part that was not found comes back as null.
  Object* part = parent->Find(path);
  MUD_ASSERT(part, "the UI helpers make this part on every such object");
  return part;
}

namespace {
template <class Widget>
Widget* WidgetOn(Object* made) {
  // Null is accepted here so that a failed PartOf lookup passes through LabelOf as a null result;
  // callers that run on past the assert have to check for it, as BindOperation does.
  Widget* widget = made ? made->GetComponent<Widget>() : nullptr;
  MUD_ASSERT(widget, "the UI helpers make this widget on every object of its kind");
  return widget;
}
}  // namespace

Text* TextOn(Object* made) { return WidgetOn<Text>(made); }
Button* ButtonOn(Object* made) { return WidgetOn<Button>(made); }
Image* ImageOn(Object* made) { return WidgetOn<Image>(made); }

Text* LabelOf(Object* button) { return TextOn(PartOf(button, "Label")); }

void BindOperation(Object* button, Component& target, std::string_view operation, const std::optional<std::string>& argument) {
  Button* b = ButtonOn(button);
  if (!b) return;
  const std::string name = operation.empty() ? button->name() : std::string(operation);
  const std::string handler = std::string(target.TypeName()) + "." + name + (argument ? "(" + *argument + ")" : "");
  // The list is local to this call, so the handler below must copy what it needs from an entry and
  // not refer to it.
  OperationList ops;
  target.ListOperations(ops);
  for (const OperationList::Entry& entry : ops.entries()) {
    if (entry.name != name) continue;
    // An argument must be present exactly when the operation takes one. The check is optional and
    // reports acceptance by returning an empty text; anything else is a refusal.
    const bool fits = entry.takesArgument == argument.has_value() &&
                      (!entry.check || entry.check(argument.value_or("")).empty());
    MUD_ASSERT(fits, "a button passes the argument its operation takes, and one it accepts");
    // Leaving the loop joins the path of an unknown name, so a refused argument is logged as well
    // and the button gets no handler.
    if (!fits) break;
    Ref<Component> ref(&target);
    // The reference is tested before the call because the copied function may depend on the
    // component still existing. The argument is stored by value, so the caller's string may go
    // away after binding.
    b->Bind(handler, [ref, call = entry.call, argument] {
      if (ref.Get()) call(argument);
    });
    return;
  }
  MUD_ASSERT(false, "a button is bound to an operation its component lists");
  // The button's full path and the handler name are logged together, so the wiring mistake can be
  // found from the log alone.
  Log::Line("ui: '" + button->Path() + "' is not bound: " + handler + " is not an operation it can run");
}

}  // namespace mud::ui
