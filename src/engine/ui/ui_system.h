// The UI system: lays out every canvas of the active and the surviving scene, routes pointer,
// keyboard and gamepad input to the widgets, and emits each frame's draw commands into the
// renderer's UiDrawList. Layout and routing need no GL, so headless runs and tests drive the same
// code the window does. Knows no game rules; widgets (widgets.h) hold the state it reads and writes.
//
// Per frame, from the app:
//   input.BeginFrame(); backend pumps events;
//   ui.Update(engine, input, drawableSizePx);   // layout + routing; clicks run their handlers here
//   engine.Frame(dt);
//   drawList.Clear(drawableSizePx); ui.Emit(drawList);  // re-layout with the frame's changes, draw
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/handle.h"

namespace mud {
class Engine;
class Object;
class Scene;
class UiDrawList;
class FontSet;
namespace input {
class InputState;
}
}  // namespace mud

namespace mud::ui {

class UiSystem {
public:
  UiSystem();
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The UI system the app registered as an engine service, or null (headless tools without one).
  static UiSystem* Of(const Engine& engine);

  // Fonts for measuring (word wrap, content fitters, caret). Optional: without them sizes are estimated,
  // which is all headless runs need. Emit uses the draw list's fonts when none were given.
  void SetFonts(const FontSet* fonts) { fonts_ = fonts; }
  // Drawable pixels per window pixel of the pointer (HiDPI); 1 by default.
  void SetPointerScale(glm::vec2 drawablePerWindowPixel) { pointerScale_ = drawablePerWindowPixel; }

  // The player's UI size: 1 as designed, up to 1.5 larger, down to 0.75. Every canvas that follows it
  // (Canvas::followsUiScale) draws its reference pixels this much larger, so its full-screen rects still
  // fill the screen while what sits in them grows or shrinks.
  void SetUiScale(float scale);
  float uiScale() const { return uiScale_; }
  static constexpr float kMinUiScale = 0.75f, kMaxUiScale = 1.5f;

  // Lays out and routes this frame's input. Handlers of clicks, toggles, slider drags and submits run
  // inside this call, after routing, so they may show, hide or destroy widgets freely.
  void Update(Engine& engine, const input::InputState& input, glm::vec2 drawableSizePx);
  // Layout only: fills RectTransform::computedRect for every shown widget. Update and Emit call it.
  void Layout(Engine& engine, glm::vec2 drawableSizePx);
  // Re-lays out the engine and size of the last Update and appends the widgets in draw order.
  void Emit(UiDrawList& drawList);
  // For a scene still loading: rasterises, a few per call until about `budgetSeconds` have gone, the glyphs its
  // texts need and those any text may change to (the printable ASCII of both faces), so its first frame makes
  // none. True once they are all in the atlas (at once without fonts).
  bool PrepareGlyphs(const Scene& loading, double budgetSeconds);

  // The device back key (Escape, gamepad B) went down this frame / is held. Escape that ends text entry
  // in an input field is not a back press.
  // While a modal canvas is shown both read false: the back key is the modal layer's.
  bool BackPressedThisFrame() const { return backPressed_; }
  // A replay, which never routes input, gives the frame's back press as the recorded run saw it.
  void SetBackPressedThisFrame(bool pressed) { backPressed_ = pressed; }
  bool BackHeld() const { return backHeld_; }
  // A canvas marked modal is shown (as of the last layout).
  bool ModalShown() const { return modalShown_; }
  // The colour (alpha as drawn, fading in included) of the topmost dialog backdrop shown on a canvas below
  // `sortOrder`, as of the last layout; fully transparent when none is.
  glm::vec4 BackdropUnder(int sortOrder) const;
  // The game under the UI takes no controls: a modal layer is up, or the back key that closed one is still
  // held (so the press that closed a dialog does not also pause a race or ask to quit).
  bool HoldsControls() const { return modalShown_ || backSwallowed_; }

  // Played on every click the UI routes (pointer or keyboard), not on automation's direct clicks.
  std::function<void()> clickSound;

  // Keyboard / gamepad focus: a button, toggle or input field, or null. Setting it shows the ring there
  // (a screen opened by a key or pad puts the focus on its safe answer).
  Object* FocusedObject() const;
  // With showRing false the focus moves quietly: a mouse player sees nothing, and the next key or pad
  // press shows the ring there (a screen that opens on its own puts the focus on its first answer).
  void SetFocus(Object* object, bool showRing = true);
  // True while the player navigates with keys or a pad. The ring hides again when the mouse moves or the
  // focused widget is hidden; the next key or pad press then only shows it again, without moving or clicking.
  bool ShowingFocusRing() const { return showRing_; }
  // True from the last key or pad press that navigated, clicked or went back, until the mouse moves or
  // presses: a screen opened now shows its focus ring at once.
  bool UsingKeysOrPad() const { return usingKeys_; }
  // The input field taking typed text, or null.
  Object* EditingObject() const;

  // What a player's click on the object does, for automation: a button clicks (with the click sound),
  // a toggle flips, an input field starts taking typed text. False, with the reason, when the object
  // is hidden, not interactable, covered (CanReach) or no such widget.
  bool Activate(Object& object, std::string* reason = nullptr);
  // Whether a player's pointer could reach the object now: false, naming what covers it, when something over
  // its centre takes the pointer there (a dialog's backdrop, a full-screen ad, a card). Laid out afresh
  // first, so a dialog shown earlier in the frame counts. One scrolled out of its view is reachable if its
  // view is (the player scrolls to it); one on no shown canvas is left to the caller's own checks.
  bool CanReach(Object& object, std::string* coveredBy = nullptr);

  // ---- queries, valid after the last Layout/Update/Emit (drawable pixels, y down)
  // The object's drawn rect (animations and press feedback included); nullopt when not shown.
  std::optional<glm::vec4> ScreenRectOf(const Object& object) const;
  // Centre of the drawn rect, where a synthetic click on the object lands.
  std::optional<glm::vec2> ScreenCenterOf(const Object& object) const;
  // The widget a pointer at this position reaches: a button, toggle, slider or input field, or null
  // when nothing or a blocking image is there.
  Object* HitTest(glm::vec2 positionPx) const;
  // Reference-to-pixel scale of the canvas the object is on (0 when not shown).
  float CanvasScaleOf(const Object& object) const;
  // Reference-to-pixel scale the object is drawn at: its canvas's, times every scale above it (a panel shrunk
  // to fit, an animation) (0 when not shown).
  float PixelScaleOf(const Object& object) const;
  size_t ShownNodeCount() const;

  // Text size in reference pixels at the given font size, with fonts when set and estimated otherwise.
  glm::vec2 MeasureText(std::string_view text, float fontSize, bool bold) const;

  struct Impl;  // opaque: node tree, pointer and focus state

private:
  std::unique_ptr<Impl> impl_;
  const FontSet* fonts_ = nullptr;
  glm::vec2 pointerScale_{1, 1};
  float uiScale_ = 1.0f;
  bool backPressed_ = false;
  bool backHeld_ = false;
  bool modalShown_ = false;
  bool backSwallowed_ = false;  // the back key went to a modal layer and has not been released since
  bool showRing_ = false;
  bool usingKeys_ = false;
};

// Canvas scale for a drawable size: reference pixels to drawable pixels, blending width and height
// matches in log space so the UI keeps its proportions across aspect ratios.
float CanvasScaleFor(glm::vec2 drawableSizePx, glm::vec2 referenceResolution, float matchWidthOrHeight);

}  // namespace mud::ui
