// Helpers for scene builders: create canvases, panels, texts, buttons, bars, fields and toggles as
// named scene objects with the game's look (ui_theme.h). Each returns the created object; its widget
// is on it (GetComponent<Button>() etc.), a button's label is its child "Label". Builds objects only:
// no layout, no drawing, no game rules.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/ui/ui_theme.h"
#include "engine/ui/widgets.h"

namespace mud {
class Scene;
class Object;
}  // namespace mud

namespace mud::ui {

// Anchor points in the parent's rect (y down): Top is the top edge's middle, and so on.
namespace anchor {
inline constexpr glm::vec2 TopLeft{0, 0}, Top{0.5f, 0}, TopRight{1, 0};
inline constexpr glm::vec2 Left{0, 0.5f}, Center{0.5f, 0.5f}, Right{1, 0.5f};
inline constexpr glm::vec2 BottomLeft{0, 1}, Bottom{0.5f, 1}, BottomRight{1, 1};
}  // namespace anchor

// Where a widget sits in its parent: RectTransform values in one value.
struct Placement {
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 position{0, 0};  // pivot offset from the anchor point, reference pixels, y down
  glm::vec2 size{100, 100};  // beyond the anchors' span

  // Fills the parent, less a margin on every side.
  static Placement Fill(float margin = 0);
  // A fixed-size rect whose pivot sits `position` away from one anchor point; the pivot defaults to
  // the anchor itself, so At(anchor::TopLeft, {40, 40}, ...) is 40 px in from the top-left corner.
  static Placement At(glm::vec2 anchorPoint, glm::vec2 position, glm::vec2 size);
  static Placement At(glm::vec2 anchorPoint, glm::vec2 position, glm::vec2 size, glm::vec2 pivot);
  static Placement Centered(glm::vec2 size, glm::vec2 offset = {0, 0});
  // Stretches between two anchor points (fractions of the parent), then grows by sizeDelta.
  static Placement Span(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 sizeDelta = {0, 0},
                        glm::vec2 position = {0, 0}, glm::vec2 pivot = {0.5f, 0.5f});
  void ApplyTo(RectTransform& rect) const;
};

enum class ButtonStyle { Primary, Secondary, Danger, Success, Ghost };

struct TextOptions {
  TextAlign align = TextAlign::Center;
  TextVAlign verticalAlign = TextVAlign::Middle;
  glm::vec4 color{1, 1, 1, 1};
  bool bold = false;
  bool shadow = true;
  float outlineWidth = 0;
  bool wordWrap = false;
};

// The root of a screen layer: a Canvas scaled from 1920x1080, blending width and height matches.
Object* CreateCanvas(Scene& scene, std::string name, int sortOrder = 0, glm::vec2 referenceResolution = {1920, 1080});
// A bare rect (layout container, anchor for children).
Object* CreateRect(Object* parent, std::string name, const Placement& placement);
// A rounded card with a rim and a soft shadow; it blocks pointer input to what lies under it.
Object* CreatePanel(Object* parent, std::string name, const Placement& placement, glm::vec4 color,
                    const Theme& theme = DefaultTheme());
Object* CreatePanel(Object* parent, std::string name, const Placement& placement, const Theme& theme = DefaultTheme());
// A full-screen dimmer with a centred panel (child "Panel", popping in when shown) and an optional
// title (child "Panel/Title"). Everything under the dimmer is blocked while it is shown. Returns the dimmer.
Object* CreateModal(Object* parent, std::string name, glm::vec2 panelSize, const std::string& title = "",
                    const Theme& theme = DefaultTheme());
Object* CreateImage(Object* parent, std::string name, const Placement& placement, glm::vec4 color,
                    ImageShape shape = ImageShape::Rect, bool raycastTarget = false);
Object* CreateIcon(Object* parent, std::string name, const std::string& icon, const Placement& placement,
                   glm::vec4 color = {1, 1, 1, 1});
Object* CreateText(Object* parent, std::string name, const std::string& text, float fontSize,
                   const Placement& placement, const TextOptions& options = {});
Object* CreateButton(Object* parent, std::string name, const std::string& label, const Placement& placement,
                     ButtonStyle style = ButtonStyle::Primary, const Theme& theme = DefaultTheme());
// A round button showing a named icon (UiSystem's icon set: pause, play, back, home, restart, settings,
// sound, sound-off, slash, vibrate, music, lock, coin, star, close, check, next, left, right, edit, web).
Object* CreateIconButton(Object* parent, std::string name, const std::string& icon, const Placement& placement,
                         ButtonStyle style = ButtonStyle::Secondary, const Theme& theme = DefaultTheme());
// A display bar by default (progress, nitro, car stats); interactable makes it a draggable slider.
Object* CreateSlider(Object* parent, std::string name, float minValue, float maxValue, float value,
                     const Placement& placement, glm::vec4 fillColor, bool interactable = false,
                     const Theme& theme = DefaultTheme());
Object* CreateSlider(Object* parent, std::string name, float minValue, float maxValue, float value,
                     const Placement& placement, bool interactable = false, const Theme& theme = DefaultTheme());
// A loading bar: a whole-number slider from 0 to maxValue styled as a progress bar.
Object* CreateLoadingBar(Object* parent, std::string name, float maxValue, const Placement& placement,
                         const Theme& theme = DefaultTheme());
Object* CreateInputField(Object* parent, std::string name, const std::string& placeholder, int characterLimit,
                         const Placement& placement, const Theme& theme = DefaultTheme());
// A row with its label on the left and a switch on the right (a square rect gives a check box).
Object* CreateToggle(Object* parent, std::string name, const std::string& label, bool isOn,
                     const Placement& placement, const Theme& theme = DefaultTheme());

// Keys on screen for a field, for players with only a pad or a mouse: a digit row, three letter rows with
// backspace, and a space bar, each a navigable button ("Key_Q", "KeySpace", "KeyBackspace"). Letters go in
// as capitals at the start of a word and small letters after, as names are written. Returns the key block.
Object* CreateOnScreenKeyboard(Object* parent, std::string name, InputField* field, const Placement& placement,
                               const Theme& theme = DefaultTheme());

// Styles an existing button's image and label the way CreateButton does.
void StyleButton(Object* button, ButtonStyle style, const Theme& theme = DefaultTheme());

// The widget these helpers put on an object they made (a button's label is its child "Label"). Scene
// builders use them on their own objects, so a missing widget is a mistake in the builder: debug builds
// stop there instead of the builder skipping the part.
Text* TextOn(Object* made);
Button* ButtonOn(Object* made);
Image* ImageOn(Object* made);
Text* LabelOf(Object* button);
// The child a helper made under `parent` ("Panel" of a modal, "Label" of a button), asserted like the above.
Object* PartOf(Object* parent, const char* path);

// The one way a scene builder binds a button to a component: a click runs the operation `operation` (the
// button's own name when empty) that `target` lists for automation (Component::ListOperations), with
// `argument` for an operation that takes one. The handler is named "Class.Operation" or
// "Class.Operation(argument)", as `click Class.Operation` names it, so an operation's name is written once,
// where its component lists it, and a button and a script reach the same code. A name the target does not
// list, or an argument it refuses, is a wiring mistake (debug builds stop; release builds log it and bind
// nothing). The button holds the target by a generation-checked reference: once the target is gone, a
// click does nothing.
void BindOperation(Object* button, Component& target, std::string_view operation = {},
                   const std::optional<std::string>& argument = std::nullopt);

}  // namespace mud::ui
