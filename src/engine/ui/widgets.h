// The UI widget components as the game rules see them: rect layout, images, texts, buttons, sliders,
// input fields, toggles and animation players. They hold state only; layout, drawing and pointer/keyboard
// routing live in the UI system (ui_system.h), so headless runs keep every value observable.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"

namespace mud::ui {

// Canvas root: its rect is the screen, scaled from a reference resolution.
class Canvas : public Component {
public:
  std::string_view TypeName() const override { return "Canvas"; }
  glm::vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;  // 0 matches width, 1 height, as canvases usually blend them
  // Instead of the blend: the whole reference rect always fits on the screen (the smaller of the
  // width and height scales), so a screen laid out edge to edge at 16:9 never overlaps itself on
  // 4:3 or 16:10; the spare room shows up between the edges and the middle.
  bool fitReference = false;
  int sortOrder = 0;                // higher draws on top
  // A modal layer (a full-screen ad, a dialog): while it is shown the back key and the driving controls
  // belong to it, and the back key clicks `cancelButton` when that is shown and interactable. Pointer
  // input is blocked by the layer's own full-screen image, as for any panel.
  bool modal = false;
  ObjectRef cancelButton;
  // The player's UI size (UiSystem::SetUiScale) grows or shrinks this canvas's content. Off for layers whose
  // pixel sizes are fixed by what they stand for (the house ads keep the sizes an ad network serves).
  bool followsUiScale = true;
};

// Clips its object's children (and itself) to its rect when drawn: cards that paint a scene bigger than
// themselves. Hit testing is not clipped.
class RectMask : public Component {
public:
  std::string_view TypeName() const override { return "RectMask"; }
};

// Keeps its object inside its parent's rect, less a margin, however large the player's UI size makes it.
// Shrink scales the object and everything on it down as one, about its pivot, and moves it in from an edge
// it would cross: a dialog laid out at one size that would otherwise run off the screen. Resize clamps
// the rect's own size instead, for a card whose rows stretch with it (its children keep their size). Frame
// is for a whole screen laid out edge to edge: the rect is never smaller than minSizePx, so the screen's
// parts, anchored to its edges, keep the room they need, and a frame larger than its parent is shrunk into
// it as one: a large UI size grows such a screen only as far as its layout allows.
class FitInParent : public Component {
public:
  std::string_view TypeName() const override { return "FitInParent"; }
  enum class Mode { Shrink, Resize, Frame };
  Mode mode = Mode::Shrink;
  float marginPx = 16;          // reference pixels kept free on every side (Shrink, Resize)
  float reserveBelowPx = 0;     // Shrink: room kept under the rect too, for a part hung below it
  glm::vec2 minSizePx{0, 0};    // Frame: the least room the screen's layout needs
};

// Scrolls its object's children up and down inside its rect: they are laid out as if the rect began scrollY
// reference pixels higher. The UI system measures how tall they are at each layout (contentHeight) and
// keeps scrollY within what they need; the mouse wheel over the rect scrolls it, a widget the keys or pad
// focus inside it is scrolled into view, and a thin bar at its right edge shows where the view is. Hit
// tests and the pointer leave out what is scrolled outside the rect. Pair it with a RectMask on the same
// object so what is scrolled out is not drawn either.
class ScrollView : public Component {
public:
  std::string_view TypeName() const override { return "ScrollView"; }
  float scrollY = 0;          // reference pixels the children are moved up by
  float wheelStepPx = 110;    // one notch of the mouse wheel
  float revealMarginPx = 24;  // room kept above and below a widget scrolled into view
  float bottomPaddingPx = 20;  // room under the last child when scrolled to the end (a focused button grows)
  // Filled by the UI system: the children's extent below the rect's top edge, unscrolled, and the padding.
  float contentHeight = 0;
  float viewHeight = 0;
  bool CanScroll() const { return contentHeight > viewHeight + 0.5f; }
};

// Anchored rectangle in the parent's rect (reference pixels, y down from the top-left).
class RectTransform : public Component {
public:
  std::string_view TypeName() const override { return "RectTransform"; }
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0, 0};  // pivot offset from the anchor reference point
  glm::vec2 sizeDelta{100, 100};     // size beyond the anchors' span
  // Filled by the UI system each frame: the rect in canvas reference pixels.
  glm::vec4 computedRect{0, 0, 0, 0};  // x, y, width, height

  // Convenience for builders: stretch to fill the parent with a margin.
  void Stretch(float margin = 0) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {-2 * margin, -2 * margin};
    anchoredPosition = {0, 0};
  }
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivotPoint = {0.5f, 0.5f}) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    pivot = pivotPoint;
  }
};

enum class ImageShape { Rect, Rounded, Circle };

class Image : public Component {
public:
  std::string_view TypeName() const override { return "Image"; }
  glm::vec4 color{1, 1, 1, 1};
  bool gradient = false;
  glm::vec4 gradientBottom{1, 1, 1, 1};  // bottom colour when gradient is on; color is the top
  ImageShape shape = ImageShape::Rect;
  float cornerRadius = 12;
  glm::vec4 borderColor{0, 0, 0, 0};
  float borderWidth = 0;
  // Fill amount for bars drawn as images (0..1, left to right).
  float fillAmount = 1.0f;
  bool raycastTarget = true;  // blocks pointer input below it when true
  std::string icon;           // optional named vector icon drawn on top (UI system's icon set)
  glm::vec4 iconColor{1, 1, 1, 1};
  // Soft shadow under the shape, in reference pixels (0 = none); lifts panels and buttons off the scene.
  float dropShadow = 0;
  // A dialog's full-screen dimmer: layers drawn above the screen that belong with it (the house-ad
  // banners) dim with it while it shows (UiSystem::BackdropUnder).
  bool backdrop = false;
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

class Text : public Component {
public:
  std::string_view TypeName() const override { return "Text"; }
  // The most characters a text widget lays out and draws; the rest is cut (ending in "…"). No screen holds
  // more, and a string from outside (a name from a damaged store) must not stall every frame.
  static constexpr size_t kMaxShownCharacters = 400;
  std::string text;
  float fontSize = 36;
  bool bold = false;
  glm::vec4 color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
  TextVAlign verticalAlign = TextVAlign::Middle;
  float outlineWidth = 0;
  glm::vec4 outlineColor{0, 0, 0, 0.8f};
  bool shadow = false;
  // Breaks lines at blanks to fit the rect's width (dialog bodies); otherwise only '\n' starts a line.
  bool wordWrap = false;
  // Drawn smaller than fontSize where the line would run past the rect's width (a button's label in a row
  // a large UI size has squeezed); never larger.
  bool shrinkToFit = false;
  // The size it is drawn at, as of the last layout: fontSize, or less for a shrunk line.
  float ShownFontSize() const { return shownFontSize_ > 0 ? shownFontSize_ : fontSize; }
  void SetShownFontSize(float size) { shownFontSize_ = size; }

private:
  float shownFontSize_ = 0;
};

class Button : public Component {
public:
  std::string_view TypeName() const override { return "Button"; }
  bool interactable = true;
  Event<> onClick;
  // Names of the handlers bound to onClick ("GameManager.PauseButton"), so automation and logs can say what a click does.
  std::vector<std::string> handlerNames;
  glm::vec4 normalColor{1, 1, 1, 1};
  glm::vec4 hoverColor{0.92f, 0.92f, 0.92f, 1};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  glm::vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
  enum class State { Normal, Hover, Pressed, Disabled } state = State::Normal;
  // Reachable with arrow keys / D-pad. HUD buttons shown while driving turn this off, so steering
  // with the arrow keys never moves a focus ring over the race.
  bool navigable = true;
  // A browse arrow: ← (or →), and the D-pad's and the left stick's push that way, press it while it shows
  // and nothing covers it; while a screen shows one, those keys browse instead of moving the focus.
  enum class ArrowKey { None, Left, Right } arrowKey = ArrowKey::None;

  // Binds a handler with its name.
  void Bind(std::string name, std::function<void()> handler) {
    handlerNames.push_back(std::move(name));
    onClick.Add(std::move(handler));
  }
  // What a pointer release, Enter on the focused button or automation's click does. The engine hears of
  // each named handler first (Engine::operationCalled), so a replay can call it again.
  void Click();
};

class Slider : public Component {
public:
  std::string_view TypeName() const override { return "Slider"; }
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  bool interactable = false;  // the game's sliders are displays (progress, nitro), not inputs
  glm::vec4 backgroundColor{0, 0, 0, 0.5f};
  glm::vec4 fillColor{1, 0.7f, 0.1f, 1};
  glm::vec4 handleColor{1, 1, 1, 1};  // drawn only on interactable sliders
  float cornerRadius = -1;            // reference pixels; negative rounds the ends fully
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Keeps the value inside the range (rounded when wholeNumbers), as a slider does.
  void SetValue(float v) {
    float clamped = v < minValue ? minValue : (v > maxValue ? maxValue : v);
    if (wholeNumbers) clamped = static_cast<float>(static_cast<long long>(clamped + (clamped >= 0 ? 0.5f : -0.5f)));
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.Invoke(value_);
  }
  float normalizedValue() const { return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0; }

private:
  float value_ = 0;
};

class InputField : public Component {
public:
  std::string_view TypeName() const override { return "InputField"; }
  std::string text;  // UTF-8
  int characterLimit = 20;  // characters, not bytes
  std::string placeholder;
  bool focused = false;
  float fontSize = 36;  // used when the field has no Text child to show its text
  glm::vec4 textColor{1, 1, 1, 1};
  glm::vec4 placeholderColor{1, 1, 1, 0.45f};
  Event<const std::string&> onSubmit;
  Event<const std::string&> onValueChanged;
  // Accepts well-formed UTF-8, printable characters only (utf8_text.h), up to the limit; returns how many
  // characters were taken.
  size_t Append(std::string_view typed);
  void Backspace();
};

class Toggle : public Component {
public:
  std::string_view TypeName() const override { return "Toggle"; }
  bool isOn = false;
  bool interactable = true;
  glm::vec4 onColor{1, 0.55f, 0.1f, 1};       // track colour when on
  glm::vec4 offColor{0.3f, 0.33f, 0.38f, 1};  // track colour when off
  Event<bool> onValueChanged;
  void Set(bool on) {
    if (on == isOn) return;
    isOn = on;
    onValueChanged.Invoke(isOn);
  }
};

// Lines, dots and filled shapes drawn inside the widget's rect, in the rect's own reference pixels ((0, 0) at
// its top-left, y down): maps, dials, markers. Drawn in list order, clipped to the rect, faded with the
// widget. The owner rewrites the list as often as it likes (keeping the vector's memory).
class VectorGraphic : public Component {
public:
  std::string_view TypeName() const override { return "VectorGraphic"; }
  enum class ShapeKind { Line, ClosedLine, Polygon, Dot };
  struct Shape {
    ShapeKind kind = ShapeKind::Line;
    std::vector<glm::vec2> points;  // Line/ClosedLine: the path; Polygon: a convex outline; Dot: the centre
    float size = 2.0f;              // Line: width; Dot: radius (reference pixels)
    glm::vec4 color{1, 1, 1, 1};
  };
  std::vector<Shape> shapes;
};

// Sizes its RectTransform's width to the Text on it or its first Text child plus padding, clamped,
// before each layout (toasts, tags whose text changes).
class ContentFitter : public Component {
public:
  std::string_view TypeName() const override { return "ContentFitter"; }
  float paddingX = 48;  // reference pixels added to the text width (both sides together)
  float minWidth = 0;
  float maxWidth = 1e9f;
};

// Named clips with lengths; playing a clip animates the object's RectTransform/Image/Text (scale, fade, slide).
class AnimationPlayer : public Component {
public:
  std::string_view TypeName() const override { return "AnimationPlayer"; }
  enum class Effect { PopIn, FadeIn, SlideUp, Pulse, FloatUpFade };
  struct Clip {
    std::string name;
    float lengthSeconds;
    Effect effect;
  };
  std::vector<Clip> clips;
  std::string defaultClip;
  bool playOnEnable = true;
  bool unscaledTime = false;

  void Play(const std::string& name);
  // Length of the clip playing (or the default one): the floating notices live exactly that long.
  float currentClipLength() const;
  bool isPlaying() const { return playing_; }
  float clipTime() const { return time_; }
  const Clip* currentClip() const;

protected:
  void OnEnable() override;
  void Update() override;

private:
  std::string current_;
  float time_ = 0;
  bool playing_ = false;
};

}  // namespace mud::ui
