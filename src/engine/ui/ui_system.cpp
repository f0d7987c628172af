// Sections: 1 node tree and layout · 2 animation effects · 3 hit testing · 4 pointer routing ·
// 5 keyboard and gamepad · 6 drawing (images, sliders, toggles, fields, texts, icons, focus ring)
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/render/font.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/ui_theme.h"
#include "engine/ui/utf8_text.h"
#include "engine/ui/widgets.h"

namespace mud::ui {

namespace {

// What a text widget shows: the text itself, or its first Text::kMaxShownCharacters characters. A UTF-8
// character is at most four bytes, so text within four bytes a character is counted only when it is long.
std::string_view ShownText(const std::string& text, std::string& cut) {
  if (text.size() <= Text::kMaxShownCharacters || utf8::Length(text) <= Text::kMaxShownCharacters) return text;
  cut = utf8::Truncate(std::string_view(text).substr(0, 4 * Text::kMaxShownCharacters), Text::kMaxShownCharacters);
  return cut;
}

}  // namespace

namespace {

constexpr float kPi = 3.14159265f;

uint64_t Key(Id id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

glm::vec4 WithAlpha(glm::vec4 c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
glm::vec4 Tint(glm::vec4 c, glm::vec4 tint) {
  return glm::clamp(c * tint, glm::vec4(0.0f), glm::vec4(1.0f));
}
glm::vec4 Lighten(glm::vec4 c, float amount) { return {glm::mix(glm::vec3(c), glm::vec3(1.0f), amount), c.a}; }
glm::vec4 Darken(glm::vec4 c, float amount) { return {glm::vec3(c) * (1.0f - amount), c.a}; }

UiRect ToRect(glm::vec4 r) { return {r.x, r.y, r.z, r.w}; }
UiRect Inset(const UiRect& r, float d) {
  return {r.x + d, r.y + d, std::max(0.0f, r.w - 2 * d), std::max(0.0f, r.h - 2 * d)};
}
bool Contains(glm::vec4 r, glm::vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w; }
// A rect no larger than the parent less the margin on each side, kept at its pivot when it fits, moved in from
// an edge it would cross otherwise.
float KeepInside(float start, float length, float lo, float hi) {
  if (length >= hi - lo) return lo + (hi - lo - length) * 0.5f;
  return std::clamp(start, lo, hi - length);
}

glm::vec4 ResizedInto(glm::vec4 r, glm::vec4 parent, float margin) {
  const float w = std::min(r.z, std::max(0.0f, parent.z - 2 * margin));
  const float h = std::min(r.w, std::max(0.0f, parent.w - 2 * margin));
  const glm::vec2 centre{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
  return {KeepInside(centre.x - w * 0.5f, w, parent.x + margin, parent.x + parent.z - margin),
          KeepInside(centre.y - h * 0.5f, h, parent.y + margin, parent.y + parent.w - margin), w, h};
}

// A rect at least `least` in each direction, grown about its centre.
glm::vec4 GrownTo(glm::vec4 r, glm::vec2 least) {
  const float w = std::max(r.z, least.x), h = std::max(r.w, least.y);
  return {r.x + (r.z - w) * 0.5f, r.y + (r.w - h) * 0.5f, w, h};
}

// The scale (about the pivot point) and the move that bring a rect inside the parent less the margin.
struct FitShrink {
  float scale = 1;
  glm::vec2 offset{0, 0};
};
FitShrink ShrinkInto(glm::vec4 r, glm::vec2 pivot, glm::vec4 parent, float margin) {
  FitShrink f;
  const float roomW = std::max(1.0f, parent.z - 2 * margin), roomH = std::max(1.0f, parent.w - 2 * margin);
  if (r.z > 0 && r.w > 0) f.scale = std::min({1.0f, roomW / r.z, roomH / r.w});
  const glm::vec2 lo = pivot + f.scale * (glm::vec2(r.x, r.y) - pivot);
  const glm::vec2 size = f.scale * glm::vec2(r.z, r.w);
  f.offset = {KeepInside(lo.x, size.x, parent.x + margin, parent.x + parent.z - margin) - lo.x,
              KeepInside(lo.y, size.y, parent.y + margin, parent.y + parent.w - margin) - lo.y};
  return f;
}

glm::vec4 Intersect(glm::vec4 a, glm::vec4 b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
glm::vec2 Center(glm::vec4 r) { return {r.x + r.z * 0.5f, r.y + r.w * 0.5f}; }

float EaseOutCubic(float u) { return 1 - std::pow(1 - u, 3.0f); }
float EaseOutBack(float u) {
  const float c1 = 1.70158f, c3 = c1 + 1;
  return 1 + c3 * std::pow(u - 1, 3.0f) + c1 * std::pow(u - 1, 2.0f);
}
float SmoothStep(float u) { return u * u * (3 - 2 * u); }
float Approach(float current, float target, float rate, float dt) {
  return target + (current - target) * std::exp(-rate * dt);
}

// Scale and offset applied to a subtree at draw time: p -> s * p + t (canvas reference units).
struct Xform {
  glm::vec2 s{1, 1};
  glm::vec2 t{0, 0};
  glm::vec2 Apply(glm::vec2 p) const { return s * p + t; }
};

struct Effect {
  float scale = 1;
  glm::vec2 offset{0, 0};
  float alpha = 1;
};

// What a clip does at its normalised time; a clip never played has no effect, a finished one holds
// its end pose (a floated notice stays faded out until its owner removes it).
Effect Evaluate(const AnimationPlayer& player, glm::vec4 rect) {
  Effect e;
  if (!player.isActiveAndEnabled()) return e;
  const AnimationPlayer::Clip* clip = player.currentClip();
  if (!clip) return e;
  if (!player.isPlaying() && player.clipTime() <= 0) return e;
  const float u = clip->lengthSeconds > 0 ? std::clamp(player.clipTime() / clip->lengthSeconds, 0.0f, 1.0f) : 1.0f;
  switch (clip->effect) {
    case AnimationPlayer::Effect::PopIn:
      e.scale = std::max(0.0f, EaseOutBack(u));
      e.alpha = std::clamp(u * 4, 0.0f, 1.0f);
      break;
    case AnimationPlayer::Effect::FadeIn: e.alpha = SmoothStep(u); break;
    case AnimationPlayer::Effect::SlideUp:
      e.offset.y = (1 - EaseOutCubic(u)) * std::max(60.0f, rect.w * 0.35f);
      e.alpha = std::clamp(u * 2.5f, 0.0f, 1.0f);
      break;
    case AnimationPlayer::Effect::Pulse: e.scale = 1 + 0.14f * std::sin(kPi * u); break;
    case AnimationPlayer::Effect::FloatUpFade:
      e.offset.y = -EaseOutCubic(u) * 90;
      e.alpha = u < 0.45f ? 1.0f : 1.0f - SmoothStep((u - 0.45f) / 0.55f);
      break;
  }
  return e;
}

// Named icons drawn as glyphs of the UI font; a few are drawn from shapes where the font has none.
const char* IconGlyph(std::string_view name) {
  struct Entry {
    std::string_view name;
    const char* glyph;
  };
  static constexpr Entry kIcons[] = {
      {"play", "\u25B6"},    {"next", "\u25B6\u25B6"}, {"back", "\u25C0"},    {"left", "\u25C0"},
      {"right", "\u25B6"},   {"close", "\u2716"},      {"check", "\u2714"},   {"star", "\u2605"},
      {"star-empty", "\u2606"}, {"settings", "\u2699"}, {"music", "\u266B"},  {"sound", "\u266A"},
      {"home", "\u2302"},    {"restart", "\u21BB"},     {"info", "i"},         {"question", "?"},
      {"plus", "+"},         {"video", "\u25B6"},       {"trophy", "\u2605"},  {"exit", "\u2716"},
      {"edit", "\u270E"},
  };
  for (const auto& e : kIcons)
    if (e.name == name) return e.glyph;
  return nullptr;
}

}  // namespace

float CanvasScaleFor(glm::vec2 size, glm::vec2 reference, float match) {
  if (size.x <= 0 || size.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
  const float logW = std::log2(size.x / reference.x);
  const float logH = std::log2(size.y / reference.y);
  return std::exp2(glm::mix(logW, logH, std::clamp(match, 0.0f, 1.0f)));
}

// ---------------------------------------------------------------- state

struct UiSystem::Impl {
  struct Node {
    Object* object = nullptr;
    int parent = -1;  // node index
    int canvas = -1;
    int subtreeEnd = 0;  // one past the last node under this one
    bool masks = false;  // a RectMask clips this subtree
    int scroller = -1;   // the nearest ScrollView node above this one
    // Where pointer hits reach it: the masks above it, drawable pixels (everywhere when none).
    glm::vec4 clip{-1e9f, -1e9f, 3e9f, 3e9f};
    glm::vec4 rect{0};    // layout, canvas reference units
    glm::vec4 screen{0};  // drawn, drawable pixels
    glm::vec2 pixelScale{1, 1};
    float alpha = 1;
    Image* image = nullptr;
    Text* text = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    Toggle* toggle = nullptr;
    InputField* field = nullptr;
    VectorGraphic* vector = nullptr;
    ScrollView* scroll = nullptr;
  };
  struct CanvasEntry {
    Object* object;
    Canvas* canvas;
    int sceneRank;
    size_t order;
    float scale = 1;
    int firstNode = 0, endNode = 0;
  };

  Engine* engine = nullptr;
  glm::vec2 sizePx{0, 0};
  std::vector<Node> nodes;
  std::vector<CanvasEntry> canvases;
  std::unordered_map<uint64_t, int> nodeOf;
  struct Backdrop {
    int sortOrder;
    glm::vec4 color;
  };
  std::vector<Backdrop> backdrops;  // shown dialog backdrops, in draw order

  ObjectRef hovered, pressed, dragging, focused, editing;
  glm::vec2 lastPointer{-1, -1};
  std::unordered_map<uint64_t, float> pressScale;  // eased hover / press feedback per button object
  std::unordered_map<uint64_t, float> toggleKnob;  // eased knob position per toggle object
  float backspaceHeld = 0, backspaceRepeat = 0;
  bool escapeEndedEntry = false;
  glm::vec2 focusedCenter{0, 0};  // where the focused widget was last drawn
  // The focus was put where the player clicked: the next arrow moves on from there at once, as the player
  // knows where they are even though the ring is hidden.
  bool focusFromClick = false;
  // What had the focus on a screen the last time a frame was routed without a modal layer up, and whether
  // one was up: when the last modal layer goes (an ad closed), the focus goes back there.
  ObjectRef screenFocus;
  bool modalWasShown = false;
  float stickHeld = 0, stickRepeat = 0;
  glm::ivec2 stickDir{0, 0};
  bool revealed = false;  // a view scrolled to the focus this frame: the layout is laid again

  // ---- 1 layout

  static bool IsHandler(const Node& n) {
    return (n.button && n.button->isActiveAndEnabled()) || (n.toggle && n.toggle->isActiveAndEnabled()) ||
           (n.field && n.field->isActiveAndEnabled()) ||
           (n.slider && n.slider->isActiveAndEnabled() && n.slider->interactable);
  }

  // The widget components an object carries, first of each kind.
  static void FindWidgets(Object* o, Node& n) {
    for (const auto& c : o->components()) {
      Component* comp = c.get();
      if (!n.image) n.image = dynamic_cast<Image*>(comp);
      if (!n.text) n.text = dynamic_cast<Text*>(comp);
      if (!n.button) n.button = dynamic_cast<Button*>(comp);
      if (!n.slider) n.slider = dynamic_cast<Slider*>(comp);
      if (!n.toggle) n.toggle = dynamic_cast<Toggle*>(comp);
      if (!n.field) n.field = dynamic_cast<InputField*>(comp);
      if (!n.vector) n.vector = dynamic_cast<VectorGraphic*>(comp);
      if (!n.scroll) n.scroll = dynamic_cast<ScrollView*>(comp);
    }
    if (n.scroll && !n.scroll->isActiveAndEnabled()) n.scroll = nullptr;
  }

  // The object's rect in its canvas's reference units, from its anchors in the parent's rect; a content
  // fitter first sizes it to its text, a resizing fit keeps it inside the parent.
  static glm::vec4 LaidRect(UiSystem& self, Object* o, RectTransform& rt, const Node& n, glm::vec4 parentRect) {
    if (auto* fitter = o->GetComponent<ContentFitter>(); fitter && fitter->isActiveAndEnabled()) {
      const Text* t = n.text ? n.text : o->GetComponentInChildren<Text>();
      if (t) {
        std::string cut;
        const float width =
            std::clamp(self.MeasureText(ShownText(t->text, cut), t->fontSize, t->bold).x + fitter->paddingX, fitter->minWidth,
                       fitter->maxWidth);
        rt.sizeDelta.x = width - (rt.anchorMax.x - rt.anchorMin.x) * parentRect.z;
      }
    }
    const float x0 = parentRect.x + rt.anchorMin.x * parentRect.z;
    const float x1 = parentRect.x + rt.anchorMax.x * parentRect.z;
    const float y0 = parentRect.y + rt.anchorMin.y * parentRect.w;
    const float y1 = parentRect.y + rt.anchorMax.y * parentRect.w;
    const glm::vec2 size{std::max(0.0f, x1 - x0 + rt.sizeDelta.x), std::max(0.0f, y1 - y0 + rt.sizeDelta.y)};
    const glm::vec2 pivotAt{x0 + (x1 - x0) * rt.pivot.x + rt.anchoredPosition.x,
                            y0 + (y1 - y0) * rt.pivot.y + rt.anchoredPosition.y};
    glm::vec4 rect{pivotAt.x - size.x * rt.pivot.x, pivotAt.y - size.y * rt.pivot.y, size.x, size.y};
    if (auto* fit = o->GetComponent<FitInParent>(); fit && fit->isActiveAndEnabled()) {
      if (fit->mode == FitInParent::Mode::Resize) rect = ResizedInto(rect, parentRect, fit->marginPx);
      if (fit->mode == FitInParent::Mode::Frame) rect = GrownTo(rect, fit->minSizePx);
    }
    return rect;
  }

  // A text that shrinks to fit is drawn at the size that fits its rect on one line.
  static void FitText(UiSystem& self, Text& t, glm::vec4 rect) {
    float shown = t.fontSize;
    if (t.shrinkToFit && !t.wordWrap && !t.text.empty() && rect.z > 0) {
      std::string cut;
      const float width = self.MeasureText(ShownText(t.text, cut), t.fontSize, t.bold).x;
      if (width > rect.z) shown = t.fontSize * rect.z / width;
    }
    t.SetShownFontSize(shown);
  }

  // Draw-time effects about the pivot: object scale, a shrinking fit, the animation clip, press feedback;
  // sets the node's alpha and returns its transform composed with its parent's.
  Xform DrawTransform(Object* o, const RectTransform* rt, Node& n, glm::vec4 parentRect, Xform parentXf,
                      float parentAlpha, bool isCanvasRoot) {
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
    const glm::vec2 c{n.rect.x + n.rect.z * pivot.x, n.rect.y + n.rect.w * pivot.y};
    glm::vec2 s{o->transform().localScale.x, o->transform().localScale.y};
    Effect e;
    if (auto* fit = o->GetComponent<FitInParent>(); rt && !isCanvasRoot && fit && fit->isActiveAndEnabled() &&
                                                    fit->mode != FitInParent::Mode::Resize) {
      const float margin = fit->mode == FitInParent::Mode::Frame ? 0.0f : fit->marginPx;
      const glm::vec4 drawn{n.rect.x, n.rect.y, n.rect.z, n.rect.w + std::max(0.0f, fit->reserveBelowPx)};
      const FitShrink f = ShrinkInto(drawn, c, parentRect, margin);
      s *= f.scale;
      e.offset += f.offset;
    }
    if (auto* anim = o->GetComponent<AnimationPlayer>()) {
      const Effect clip = Evaluate(*anim, n.rect);
      e.scale = clip.scale;
      e.offset += clip.offset;
      e.alpha = clip.alpha;
    }
    s *= e.scale;
    if (n.button) {
      auto it = pressScale.find(Key(o->id()));
      if (it != pressScale.end()) s *= it->second;
    }
    Xform local{s, c - s * c + e.offset};
    n.alpha = parentAlpha * e.alpha;
    return Xform{parentXf.s * local.s, parentXf.s * local.t + parentXf.t};
  }

  // A scroll view's content height from the children laid out under it, and its scroll kept within it.
  void MeasureScrolledContent(int index, glm::vec4 childRect) {
    ScrollView* sv = nodes[index].scroll;
    if (!sv) return;
    float bottom = 0.0f;
    for (int i = index + 1; i < nodes[index].subtreeEnd; ++i) bottom = std::max(bottom, nodes[i].rect.y + nodes[i].rect.w - childRect.y);
    sv->contentHeight = bottom + sv->bottomPaddingPx;
    sv->scrollY = std::clamp(sv->scrollY, 0.0f, std::max(0.0f, sv->contentHeight - sv->viewHeight));
  }

  // A dialog (a subtree under a backdrop) waiting to be walked once the rest of its canvas is.
  struct LiftedDialog {
    Object* object;
    int parent, canvas;
    glm::vec4 parentRect;
    Xform parentXf;
    float parentAlpha;
  };
  std::vector<LiftedDialog> liftedDialogs;

  static bool IsDialog(const Object* o) {
    const auto* image = o->GetComponent<Image>();
    return image && image->backdrop && image->isActiveAndEnabled();
  }

  void Walk(UiSystem& self, Object* o, int parent, int canvas, glm::vec4 parentRect, Xform parentXf, float parentAlpha,
            bool isCanvasRoot, bool lifted = false) {
    // A dialog goes over everything else on its canvas, whatever was built after it (a page or tabs added to
    // a screen later): it is laid out, drawn and hit last, so nothing that shares its screen pokes through its
    // backdrop or takes a click meant for it.
    if (!lifted && !isCanvasRoot && IsDialog(o)) {
      liftedDialogs.push_back({o, parent, canvas, parentRect, parentXf, parentAlpha});
      return;
    }
    Node n;
    n.object = o;
    n.parent = parent;
    n.canvas = canvas;
    // Lifted over the whole canvas, a dialog is out of every scroll view and mask of the screen it sits on.
    if (parent >= 0 && !lifted) {
      const Node& p = nodes[parent];
      n.scroller = p.scroll ? parent : p.scroller;
      n.clip = p.masks ? Intersect(p.clip, p.screen) : p.clip;
    }
    FindWidgets(o, n);
    auto* rt = o->GetComponent<RectTransform>();
    n.rect = rt && !isCanvasRoot ? LaidRect(self, o, *rt, n, parentRect) : parentRect;
    if (rt) rt->computedRect = n.rect;
    if (Text* t = n.text) FitText(self, *t, n.rect);

    const Xform xf = DrawTransform(o, rt, n, parentRect, parentXf, parentAlpha, isCanvasRoot);
    const float k = canvases[canvas].scale;
    const glm::vec2 p0 = k * xf.Apply({n.rect.x, n.rect.y});
    n.pixelScale = k * xf.s;
    n.screen = {p0.x, p0.y, n.rect.z * n.pixelScale.x, n.rect.w * n.pixelScale.y};

    if (auto* mask = o->GetComponent<RectMask>()) n.masks = mask->isActiveAndEnabled();
    if (n.image && n.image->backdrop && n.image->isActiveAndEnabled())
      backdrops.push_back({canvases[canvas].canvas->sortOrder, {glm::vec3(n.image->color), n.image->color.a * n.alpha}});
    const int index = static_cast<int>(nodes.size());
    nodeOf[Key(o->id())] = index;
    nodes.push_back(n);
    // A disabled button dims its label and icon with it.
    const float childAlpha = (n.button && !n.button->interactable) ? n.alpha * 0.6f : n.alpha;
    glm::vec4 childRect = n.rect;
    if (ScrollView* sv = n.scroll) {
      // Kept within what the content measured last time; the children are laid out scrolled.
      sv->viewHeight = n.rect.w;
      sv->scrollY = std::clamp(sv->scrollY, 0.0f, std::max(0.0f, sv->contentHeight - sv->viewHeight));
      childRect.y -= sv->scrollY;
    }
    for (Object* child : o->children())
      if (child->activeSelf() && !child->destroyed())
        Walk(self, child, index, canvas, childRect, xf, childAlpha, false);
    nodes[index].subtreeEnd = static_cast<int>(nodes.size());
    MeasureScrolledContent(index, childRect);
  }

  void Layout(UiSystem& self, Engine& e, glm::vec2 size) {
    engine = &e;
    sizePx = size;
    nodes.clear();
    canvases.clear();
    nodeOf.clear();
    backdrops.clear();
    // Canvases come from the engine's by-type index (in creation order), not from a walk over every object.
    size_t order = 0;
    for (Canvas* canvas : e.ComponentsOfType<Canvas>()) {
      ++order;
      Object* o = &canvas->object();
      Scene* scene = &o->scene();
      const int rank = scene == e.activeScene() ? 1 : (scene == &e.survivingScene() ? 2 : 0);
      if (rank == 0 || !scene->live() || o->destroyed() || !o->activeInHierarchy() || !canvas->isActiveAndEnabled())
        continue;
      bool nested = false;
      for (Object* p = o->parent(); p && !nested; p = p->parent()) nested = p->GetComponent<Canvas>() != nullptr;
      if (!nested) canvases.push_back({o, canvas, rank, order});
    }
    // Higher sort order on top; ties keep the active scene under the surviving one, then creation order.
    std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
      if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
      if (a.sceneRank != b.sceneRank) return a.sceneRank < b.sceneRank;
      return a.order < b.order;
    });
    for (size_t i = 0; i < canvases.size(); ++i) {
      CanvasEntry& ce = canvases[i];
      const glm::vec2 ref = ce.canvas->referenceResolution;
      ce.scale = ce.canvas->fitReference && ref.x > 0 && ref.y > 0 && size.x > 0 && size.y > 0
                     ? std::min(size.x / ref.x, size.y / ref.y)
                     : CanvasScaleFor(size, ref, ce.canvas->matchWidthOrHeight);
      if (ce.canvas->followsUiScale) ce.scale *= self.uiScale_;
      const glm::vec4 canvasRect{0, 0, size.x / ce.scale, size.y / ce.scale};
      ce.firstNode = static_cast<int>(nodes.size());
      Walk(self, ce.object, -1, static_cast<int>(i), canvasRect, Xform{}, 1.0f, true);
      // In the order they were met; one inside another is met while walking it, so goes over it.
      for (size_t d = 0; d < liftedDialogs.size(); ++d) {
        const LiftedDialog dialog = liftedDialogs[d];
        Walk(self, dialog.object, dialog.parent, dialog.canvas, dialog.parentRect, dialog.parentXf, dialog.parentAlpha,
             false, true);
      }
      liftedDialogs.clear();
      ce.endNode = static_cast<int>(nodes.size());
    }
    self.modalShown_ = TopModal() != nullptr;
  }

  // The topmost shown modal canvas, or null.
  const CanvasEntry* TopModal() const {
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
      if (it->canvas->modal) return &*it;
    return nullptr;
  }

  const Node* NodeFor(const Object* o) const {
    if (!o) return nullptr;
    auto it = nodeOf.find(Key(o->id()));
    return it == nodeOf.end() ? nullptr : &nodes[it->second];
  }
  int IndexOf(const Object* o) const {
    if (!o) return -1;
    auto it = nodeOf.find(Key(o->id()));
    return it == nodeOf.end() ? -1 : it->second;
  }

  // ---- 3 hit testing: topmost first; the first raycast target decides, passing the hit up to the
  // nearest widget that handles it. A plain image that handles nothing blocks everything below it.
  int HitIndex(glm::vec2 p) const {
    for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
      const Node& n = nodes[i];
      if (!Contains(n.screen, p) || !Contains(n.clip, p)) continue;
      const bool target = IsHandler(n) || (n.image && n.image->isActiveAndEnabled() && n.image->raycastTarget);
      if (!target) continue;
      for (int j = i; j >= 0; j = nodes[j].parent)
        if (IsHandler(nodes[j])) return j;
      return -1;
    }
    return -1;
  }

  // The topmost node over the centre of node `i` that takes the pointer there and is not part of it (its label,
  // its highlight), or -1. Unlike a hit, it needs no size: a dialog's button still popping in from nothing is
  // not covered.
  int CoverOf(int i) const {
    const glm::vec2 p = Center(nodes[i].screen);
    for (int k = static_cast<int>(nodes.size()) - 1; k > i; --k) {
      if (k < nodes[i].subtreeEnd) continue;
      const Node& n = nodes[k];
      if (!Contains(n.screen, p) || !Contains(n.clip, p)) continue;
      if (IsHandler(n) || (n.image && n.image->isActiveAndEnabled() && n.image->raycastTarget)) return k;
    }
    return -1;
  }
  // The node a player reaches node `i` through: itself, or for one scrolled out of its view, the view it
  // scrolls into sight with.
  int ReachedThrough(int i) const {
    while (nodes[i].scroller >= 0 && !Contains(nodes[i].clip, Center(nodes[i].screen))) i = nodes[i].scroller;
    return i;
  }
  // What a player would say covers a widget: the dialog or modal layer the covering node belongs to, else itself.
  std::string CoverName(int k) const {
    for (int j = k; j >= 0; j = nodes[j].parent)
      if (IsDialog(nodes[j].object)) return nodes[j].object->name();
    const CanvasEntry& canvas = canvases[nodes[k].canvas];
    return canvas.canvas->modal ? canvas.object->name() : nodes[k].object->name();
  }

  // ---- 5 navigation candidates: shown, interactable and not covered where they would be clicked.
  bool IsNavigable(int i) const {
    const Node& n = nodes[i];
    const bool kind = (n.button && n.button->isActiveAndEnabled() && n.button->interactable && n.button->navigable) ||
                      (n.toggle && n.toggle->isActiveAndEnabled() && n.toggle->interactable) ||
                      (n.field && n.field->isActiveAndEnabled());
    if (!kind || n.screen.z < 1 || n.screen.w < 1 || n.alpha < 0.05f) return false;
    // Scrolled out of its view: still a step away, the view scrolls to it when it takes the focus, as long
    // as nothing covers the view.
    if (n.scroller >= 0 && !Contains(n.clip, Center(n.screen))) return CoverOf(ReachedThrough(i)) < 0;
    return HitIndex(Center(n.screen)) == i;
  }

  // The innermost scroll view under the pointer that has somewhere to scroll, or -1.
  int ScrollerAt(glm::vec2 p) const {
    for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
      const Node& n = nodes[i];
      if (n.scroll && n.scroll->CanScroll() && Contains(n.screen, p) && Contains(n.clip, p)) return i;
    }
    return -1;
  }

  // Scrolls the views around a node so that it shows, with the views' margins (reference pixels). True when
  // a view moved.
  bool Reveal(int index) {
    bool moved = false;
    for (int s = index >= 0 ? nodes[index].scroller : -1; s >= 0; s = nodes[s].scroller) {
      ScrollView& sv = *nodes[s].scroll;
      const float before = sv.scrollY;
      const glm::vec4 view = nodes[s].rect, r = nodes[index].rect;
      const float margin = std::min(sv.revealMarginPx, std::max(0.0f, (view.w - r.w) * 0.5f));
      if (r.y < view.y + margin)
        sv.scrollY -= view.y + margin - r.y;
      else if (r.y + r.w > view.y + view.w - margin)
        sv.scrollY += std::min(r.y + r.w - (view.y + view.w - margin), r.y - (view.y + margin));
      sv.scrollY = std::clamp(sv.scrollY, 0.0f, std::max(0.0f, sv.contentHeight - sv.viewHeight));
      moved = moved || sv.scrollY != before;
    }
    return moved;
  }

  std::vector<int> Candidates() const {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
      if (IsNavigable(i)) out.push_back(i);
    return out;
  }

  // The next widget from `from` in direction `dir` (unit, y down). Widgets "that way" are those whose
  // centre lies within 45° of the direction or whose rect shares a row (or column) with the current one;
  // among them the smallest edge gap wins, with sideways offset counting double. A grid with locked cells
  // thus moves to the next row down rather than to a widget off to the side that is barely lower. Only
  // when nothing lies that way does any widget further along the direction do.
  int Nearest(int from, glm::vec2 dir, const std::vector<int>& candidates) const {
    const glm::vec4 fr = nodes[from].screen;
    const glm::vec2 fc = Center(fr);
    const glm::vec2 side{std::abs(dir.y), std::abs(dir.x)};  // the axis across the direction
    // Extent of a rect along an axis: [low, high].
    auto span = [](glm::vec4 r, glm::vec2 axis) {
      const float lo = glm::dot(glm::vec2(r.x, r.y), axis);
      return glm::vec2(lo, lo + glm::dot(glm::vec2(r.z, r.w), axis));
    };
    auto gap = [](glm::vec2 a, glm::vec2 b) { return std::max(0.0f, std::max(a.x, b.x) - std::min(a.y, b.y)); };
    const glm::vec2 fromAcross = span(fr, side);
    const glm::vec2 fromAlong = span(fr, glm::abs(dir));
    const bool positive = dir.x + dir.y > 0;
    int best = -1, fallback = -1;
    float bestScore = 1e30f, fallbackScore = 1e30f;
    for (int c : candidates) {
      if (c == from) continue;
      const glm::vec4 cr = nodes[c].screen;
      const glm::vec2 d = Center(cr) - fc;
      const float along = glm::dot(d, dir);
      if (along <= 1.0f) continue;
      const float across = std::abs(d.x * dir.y - d.y * dir.x);
      const float centreScore = along + 2.0f * across;  // straight ahead beats nearer but off to the side
      if (centreScore < fallbackScore) fallbackScore = centreScore, fallback = c;
      const float sideGap = gap(fromAcross, span(cr, side));
      if (across > along && sideGap > 0.0f) continue;  // off to the side: not that way
      const glm::vec2 ca = span(cr, glm::abs(dir));
      const float edgeGap = std::max(0.0f, positive ? ca.x - fromAlong.y : fromAlong.x - ca.y);
      // The centre distance only breaks ties between equally placed widgets.
      const float score = edgeGap + 2.0f * sideGap + 0.001f * centreScore;
      if (score < bestScore) bestScore = score, best = c;
    }
    return best >= 0 ? best : fallback;
  }

  // ---- 4 + 5 routing, a stage each, in the order Update runs them
  struct Routing;
  void QueueClick(UiSystem& self, Routing& r, Object* target);
  void QueueDrag(Routing& r, Object* target);
  void BeginEditing(Object* target);
  void RoutePointer(UiSystem& self, Routing& r);
  void LeaveEntryToNavigate(UiSystem& self, const input::InputState& input);
  void RouteTextEntry(Routing& r);
  glm::ivec2 NavigationDirection(Routing& r);
  bool PressArrowButton(UiSystem& self, Routing& r, int side, const std::vector<int>& candidates);
  // A widget other than a browse arrow on the same row as `from`, toward `side` (-1 left, 1 right).
  bool RowNeighbour(int from, int side, const std::vector<int>& candidates) const;
  void RouteNavigation(UiSystem& self, Routing& r);
  void RestoreFocusAfterModal(UiSystem& self);
  void KeepFocusOnScreen(UiSystem& self);
  void RouteBackKey(UiSystem& self, Routing& r);
  void UpdateWidgetLooks(const UiSystem& self, const Routing& r);
};

// ---------------------------------------------------------------- public

UiSystem::UiSystem() : impl_(std::make_unique<Impl>()) {}
UiSystem::~UiSystem() = default;

UiSystem* UiSystem::Of(const Engine& engine) { return engine.service<UiSystem>(); }

void UiSystem::SetUiScale(float scale) {
  uiScale_ = std::isfinite(scale) ? std::clamp(scale, kMinUiScale, kMaxUiScale) : 1.0f;
}

void UiSystem::Layout(Engine& engine, glm::vec2 drawableSizePx) { impl_->Layout(*this, engine, drawableSizePx); }

Object* UiSystem::FocusedObject() const { return impl_->focused.Get(); }
Object* UiSystem::EditingObject() const { return impl_->editing.Get(); }
void UiSystem::SetFocus(Object* object, bool showRing) {
  impl_->focused = ObjectRef(object);
  impl_->focusFromClick = false;
  showRing_ = showRing && object != nullptr;
}

std::optional<glm::vec4> UiSystem::ScreenRectOf(const Object& object) const {
  const auto* n = impl_->NodeFor(&object);
  if (!n) return std::nullopt;
  return n->screen;
}

std::optional<glm::vec2> UiSystem::ScreenCenterOf(const Object& object) const {
  auto r = ScreenRectOf(object);
  if (!r) return std::nullopt;
  return Center(*r);
}

Object* UiSystem::HitTest(glm::vec2 positionPx) const {
  const int i = impl_->HitIndex(positionPx);
  return i < 0 ? nullptr : impl_->nodes[i].object;
}

float UiSystem::CanvasScaleOf(const Object& object) const {
  const auto* n = impl_->NodeFor(&object);
  return n ? impl_->canvases[n->canvas].scale : 0.0f;
}

float UiSystem::PixelScaleOf(const Object& object) const {
  const auto* n = impl_->NodeFor(&object);
  return n ? std::min(n->pixelScale.x, n->pixelScale.y) : 0.0f;
}

size_t UiSystem::ShownNodeCount() const { return impl_->nodes.size(); }

glm::vec4 UiSystem::BackdropUnder(int sortOrder) const {
  for (auto it = impl_->backdrops.rbegin(); it != impl_->backdrops.rend(); ++it)
    if (it->sortOrder < sortOrder) return it->color;
  return glm::vec4(0);
}

glm::vec2 UiSystem::MeasureText(std::string_view text, float fontSize, bool bold) const {
  if (fonts_) return fonts_->MeasureText(fontSize, text, bold);
  // Without fonts: DejaVu Sans averages a little over half an em per character.
  size_t lines = 1, longest = 0, current = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++lines;
      longest = std::max(longest, current);
      current = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++current;  // count code points, not bytes
    }
  }
  longest = std::max(longest, current);
  return {static_cast<float>(longest) * fontSize * (bold ? 0.62f : 0.56f), static_cast<float>(lines) * fontSize * 1.17f};
}

bool UiSystem::CanReach(Object& object, std::string* coveredBy) {
  Impl& m = *impl_;
  if (!m.engine) return true;  // never laid out: nothing is known to cover it
  Layout(*m.engine, m.sizePx);
  const int i = m.IndexOf(&object);
  if (i < 0) return true;
  const int cover = m.CoverOf(m.ReachedThrough(i));
  if (cover < 0) return true;
  if (coveredBy) *coveredBy = m.CoverName(cover);
  return false;
}

bool UiSystem::Activate(Object& object, std::string* reason) {
  auto fail = [reason, &object](const char* why) {
    if (reason) *reason = "'" + object.name() + "' " + why;
    return false;
  };
  if (!object.activeInHierarchy()) return fail("is hidden");
  if (std::string cover; !CanReach(object, &cover)) {
    if (reason) *reason = "'" + object.name() + "' is covered by '" + cover + "'";
    return false;
  }
  if (auto* button = object.GetComponent<Button>(); button && button->isActiveAndEnabled()) {
    if (!button->interactable) return fail("is not interactable");
    if (clickSound) clickSound();
    button->Click();
    return true;
  }
  if (auto* toggle = object.GetComponent<Toggle>(); toggle && toggle->isActiveAndEnabled()) {
    if (!toggle->interactable) return fail("is not interactable");
    if (clickSound) clickSound();
    toggle->Set(!toggle->isOn);
    return true;
  }
  if (auto* field = object.GetComponent<InputField>(); field && field->isActiveAndEnabled()) {
    if (Object* old = impl_->editing.Get(); old && old != &object)
      if (auto* f = old->GetComponent<InputField>()) f->focused = false;
    impl_->editing = ObjectRef(&object);
    impl_->focused = ObjectRef(&object);
    field->focused = true;
    return true;
  }
  return fail("has no button, toggle or input field");
}

// ---------------------------------------------------------------- 4 + 5 routing

// One frame's routing: where the pointer is, what it hit, and the handlers queued to run after it, when no
// node pointer is used any more.
struct UiSystem::Impl::Routing {
  explicit Routing(const input::InputState& in) : input(in) {}
  const input::InputState& input;
  float dt = 0;
  glm::vec2 pointer{0, 0};
  int hit = -1;
  Object* hitObject = nullptr;
  bool escapeConsumed = false;  // the Escape ended a text entry, so it is no back press
  std::vector<std::function<void()>> actions;
};

void UiSystem::Impl::QueueClick(UiSystem& self, Routing& r, Object* target) {
  if (!target) return;
  ObjectRef ref(target);
  if (auto* button = target->GetComponent<Button>()) {
    if (!button->interactable) return;
    r.actions.push_back([&self, ref] {
      if (self.clickSound) self.clickSound();
      if (Object* o = ref.Get())
        if (auto* b = o->GetComponent<Button>()) b->Click();
    });
  } else if (auto* toggle = target->GetComponent<Toggle>()) {
    if (!toggle->interactable) return;
    r.actions.push_back([&self, ref] {
      if (self.clickSound) self.clickSound();
      if (Object* o = ref.Get())
        if (auto* t = o->GetComponent<Toggle>()) t->Set(!t->isOn);
    });
  }
}

void UiSystem::Impl::BeginEditing(Object* target) {
  if (Object* old = editing.Get(); old && old != target)
    if (auto* f = old->GetComponent<InputField>()) f->focused = false;
  editing = ObjectRef(target);
  if (target)
    if (auto* f = target->GetComponent<InputField>()) f->focused = true;
}

void UiSystem::Impl::QueueDrag(Routing& r, Object* target) {
  const Node* n = NodeFor(target);
  if (!n || !n->slider || !n->slider->interactable) return;
  const Slider& s = *n->slider;
  const float t = n->screen.z > 0 ? std::clamp((r.pointer.x - n->screen.x) / n->screen.z, 0.0f, 1.0f) : 0.0f;
  const float value = s.minValue + t * (s.maxValue - s.minValue);
  ObjectRef ref(target);
  r.actions.push_back([ref, value] {
    if (Object* o = ref.Get())
      if (auto* slider = o->GetComponent<Slider>()) slider->SetValue(value);
  });
}

void UiSystem::Impl::RoutePointer(UiSystem& self, Routing& r) {
  const input::InputState& input = r.input;
  r.hit = HitIndex(r.pointer);
  r.hitObject = r.hit >= 0 ? nodes[r.hit].object : nullptr;
  if (glm::distance(r.pointer, lastPointer) > 2.0f && lastPointer.x >= 0) self.showRing_ = self.usingKeys_ = false;
  if (const float notches = input.Wheel(); notches != 0.0f)
    if (const int s = ScrollerAt(r.pointer); s >= 0) {
      ScrollView& sv = *nodes[s].scroll;
      sv.scrollY = std::clamp(sv.scrollY - notches * sv.wheelStepPx, 0.0f, std::max(0.0f, sv.contentHeight - sv.viewHeight));
    }
  if (input.PointerDown()) self.usingKeys_ = false;
  lastPointer = r.pointer;
  hovered = ObjectRef(r.hitObject);

  if (input.PointerDown()) {
    pressed = ObjectRef(r.hitObject);
    dragging = ObjectRef();
    if (r.hit >= 0 && nodes[r.hit].field) {
      BeginEditing(r.hitObject);
      focused = ObjectRef(r.hitObject);
    } else {
      BeginEditing(nullptr);
    }
    if (r.hit >= 0 && nodes[r.hit].slider && nodes[r.hit].slider->interactable) {
      dragging = ObjectRef(r.hitObject);
      QueueDrag(r, r.hitObject);
    }
  } else if (input.PointerHeld() && dragging) {
    QueueDrag(r, dragging.Get());
  }
  if (input.PointerUp()) {
    // A click is a press and a release on the same widget; sliding off cancels it.
    if (Object* p = pressed.Get(); p && p == r.hitObject && !dragging) {
      QueueClick(self, r, p);
      // Keys and pads carry on from what was clicked (a mode button, then the arrow into its level grid).
      if (r.hit >= 0 && IsNavigable(r.hit) && !nodes[r.hit].field) {
        focused = ObjectRef(p);
        focusFromClick = true;
      }
    }
    pressed = ObjectRef();
    dragging = ObjectRef();
  }
}

// A pad cannot type, and Up/Down have no use in a one-line field: either leaves the entry and navigates
// from the field (to the on-screen keys under it, or the answer buttons).
void UiSystem::Impl::LeaveEntryToNavigate(UiSystem& self, const input::InputState& input) {
  if (!editing) return;
  using GB = input::GamepadButton;
  const bool pad = input.GamepadButtonDown(GB::DpadUp) || input.GamepadButtonDown(GB::DpadDown) ||
                   input.GamepadButtonDown(GB::DpadLeft) || input.GamepadButtonDown(GB::DpadRight) ||
                   std::max(std::abs(input.GamepadAxisValue(input::GamepadAxis::LeftX)),
                            std::abs(input.GamepadAxisValue(input::GamepadAxis::LeftY))) > 0.5f;
  if (pad || input.KeyDown("Up") || input.KeyDown("Down")) {
    focused = editing;
    self.showRing_ = true;
    BeginEditing(nullptr);
  }
}

void UiSystem::Impl::RouteTextEntry(Routing& r) {
  const input::InputState& input = r.input;
  Object* e = editing.Get();
  auto* field = e->GetComponent<InputField>();
  if (field && !input.Text().empty()) field->Append(input.Text());
  if (field && input.Key("Backspace")) {
    // One delete on the press, then a steady repeat while held, as text boxes do.
    if (input.KeyDown("Backspace")) {
      field->Backspace();
      backspaceHeld = 0;
      backspaceRepeat = 0;
    } else {
      backspaceHeld += r.dt;
      if (backspaceHeld > 0.45f) {
        backspaceRepeat += r.dt;
        while (backspaceRepeat >= 0.045f && !field->text.empty()) {
          backspaceRepeat -= 0.045f;
          field->Backspace();
        }
      }
    }
  }
  if (field && (input.KeyDown("Return") || input.KeyDown("Keypad Enter"))) {
    const std::string submitted = field->text;
    ObjectRef ref(e);
    r.actions.push_back([ref, submitted] {
      if (Object* o = ref.Get())
        if (auto* f = o->GetComponent<InputField>()) f->onSubmit.Invoke(submitted);
    });
    BeginEditing(nullptr);
  } else if (input.KeyDown("Escape")) {
    BeginEditing(nullptr);
    r.escapeConsumed = true;
  }
}

// Arrows, D-pad and the left stick: a move on the push, then a repeat while the stick is held over.
glm::ivec2 UiSystem::Impl::NavigationDirection(Routing& r) {
  const input::InputState& input = r.input;
  glm::ivec2 dir{0, 0};
  if (input.KeyDown("Up") || input.GamepadButtonDown(input::GamepadButton::DpadUp)) dir = {0, -1};
  if (input.KeyDown("Down") || input.GamepadButtonDown(input::GamepadButton::DpadDown)) dir = {0, 1};
  if (input.KeyDown("Left") || input.GamepadButtonDown(input::GamepadButton::DpadLeft)) dir = {-1, 0};
  if (input.KeyDown("Right") || input.GamepadButtonDown(input::GamepadButton::DpadRight)) dir = {1, 0};
  const float sx = input.GamepadAxisValue(input::GamepadAxis::LeftX);
  const float sy = input.GamepadAxisValue(input::GamepadAxis::LeftY);
  glm::ivec2 stick{0, 0};
  if (std::max(std::abs(sx), std::abs(sy)) > 0.5f)
    stick = std::abs(sx) > std::abs(sy) ? glm::ivec2(sx > 0 ? 1 : -1, 0) : glm::ivec2(0, sy > 0 ? 1 : -1);
  if (stick != glm::ivec2(0)) {
    if (stick != stickDir) {
      dir = stick;
      stickHeld = 0;
      stickRepeat = 0;
    } else if ((stickHeld += r.dt) > 0.4f && (stickRepeat += r.dt) > 0.18f) {
      stickRepeat = 0;
      dir = stick;
    }
  }
  stickDir = stick;
  return dir;
}

void UiSystem::Impl::RouteNavigation(UiSystem& self, Routing& r) {
  const input::InputState& input = r.input;
  const glm::ivec2 dir = NavigationDirection(r);
  const bool activate =
      input.KeyDown("Return") || input.KeyDown("Keypad Enter") || input.GamepadButtonDown(input::GamepadButton::A);
  if (dir == glm::ivec2(0) && !activate) return;
  const std::vector<int> candidates = Candidates();
  if (candidates.empty()) return;
  const int current = IndexOf(focused.Get());
  const bool currentValid = current >= 0 && std::find(candidates.begin(), candidates.end(), current) != candidates.end();
  bool& showRing = self.showRing_;
  // A browsing screen's arrows take the sideways keys, unless the focus has a widget beside it on its own
  // row that way: that one takes the focus first, so a row of buttons stays reachable (the garage's WATCH
  // beside its SELECT); from the end of the row the keys browse again.
  const bool besideThatWay = dir.x != 0 && dir.y == 0 && currentValid && showRing && RowNeighbour(current, dir.x, candidates);
  if (dir.x != 0 && dir.y == 0 && !besideThatWay && PressArrowButton(self, r, dir.x, candidates)) return;
  // After a click the player knows where they are: an arrow moves on from the clicked widget at once.
  const bool moveAtOnce = std::exchange(focusFromClick, false) && dir != glm::ivec2(0);
  if (!currentValid) {
    // The first key press only shows where the focus is; the topmost canvas's first widget takes it.
    int first = candidates.front();
    for (int c : candidates)
      if (nodes[c].canvas > nodes[first].canvas) first = c;
    focused = ObjectRef(nodes[first].object);
    showRing = true;
  } else if (!showRing && !moveAtOnce) {
    // Back from the mouse (or a screen that set the focus quietly): again, first show where it is.
    showRing = true;
  } else if (dir != glm::ivec2(0)) {
    const int next = Nearest(current, glm::vec2(dir), candidates);
    if (next >= 0) focused = ObjectRef(nodes[next].object);
    showRing = true;
  } else {
    Object* f = nodes[current].object;
    showRing = true;
    if (nodes[current].field)
      BeginEditing(f);
    else
      QueueClick(self, r, f);
  }
}

// A screen that browses (the garage's cars) takes ← and → for its arrow buttons: the one that way is pressed
// when it shows, and while either shows and nothing covers it, the sideways keys never move the focus (at
// the first car the hidden left arrow does nothing rather than send the focus off to the side).
bool UiSystem::Impl::RowNeighbour(int from, int side, const std::vector<int>& candidates) const {
  const glm::vec4 fr = nodes[from].screen;
  for (int c : candidates) {
    if (c == from || (nodes[c].button && nodes[c].button->arrowKey != Button::ArrowKey::None)) continue;
    const glm::vec4 cr = nodes[c].screen;
    const bool sameRow = cr.y < fr.y + fr.w - 1.0f && fr.y < cr.y + cr.w - 1.0f;
    const float along = (Center(cr).x - Center(fr).x) * static_cast<float>(side);
    if (sameRow && along > 1.0f) return true;
  }
  return false;
}

bool UiSystem::Impl::PressArrowButton(UiSystem& self, Routing& r, int side, const std::vector<int>& candidates) {
  const Button::ArrowKey wanted = side < 0 ? Button::ArrowKey::Left : Button::ArrowKey::Right;
  bool browsing = false;
  for (int c : candidates) {
    const Button* b = nodes[c].button;
    if (!b || b->arrowKey == Button::ArrowKey::None) continue;
    browsing = true;
    if (b->arrowKey == wanted) {
      QueueClick(self, r, nodes[c].object);
      return true;
    }
  }
  return browsing;
}

// The last modal layer went (an ad or a dialog over every screen closed): the focus it took goes back to
// the widget that had it on the screen below, unless something on a screen took the focus meanwhile (a
// panel that opened under the ad).
void UiSystem::Impl::RestoreFocusAfterModal(UiSystem& self) {
  if (const Node* n = NodeFor(focused.Get()); n && !canvases[n->canvas].canvas->modal) return;
  const Node* back = NodeFor(screenFocus.Get());
  if (!back || canvases[back->canvas].canvas->modal) return;
  focused = screenFocus;
  focusFromClick = false;
  self.showRing_ = self.usingKeys_;
}

// A focused widget that went away while the player steers the focus by keys or pad hands it to the
// widget nearest where it was (a browse arrow that hides at the end of the list); with none left, the
// ring goes with it, so it never outlives its screen (the pause panel's RESUME while the race runs on).
void UiSystem::Impl::KeepFocusOnScreen(UiSystem& self) {
  if (const Node* n = NodeFor(focused.Get())) {
    focusedCenter = Center(n->screen);
    // Keys and pad never leave the focus scrolled out of sight; the mouse scrolls on its own.
    if (self.showRing_) revealed = Reveal(IndexOf(focused.Get())) || revealed;
  } else if (self.showRing_ && focused) {
    self.showRing_ = false;
    int nearest = -1;
    float best = 1e30f;
    for (int c : Candidates())
      if (const float d = glm::distance(Center(nodes[c].screen), focusedCenter); d < best) best = d, nearest = c;
    if (nearest >= 0) {
      focused = ObjectRef(nodes[nearest].object);
      self.showRing_ = true;
    }
  } else {
    self.showRing_ = false;
  }
}

void UiSystem::Impl::RouteBackKey(UiSystem& self, Routing& r) {
  const input::InputState& input = r.input;
  // The Escape that ended a text entry stays that for as long as it is held: it never turns into a back
  // press a few frames later.
  if (r.escapeConsumed) escapeEndedEntry = true;
  if (!input.Key("Escape")) escapeEndedEntry = false;
  self.backPressed_ = (input.KeyDown("Escape") && !r.escapeConsumed) || input.GamepadButtonDown(input::GamepadButton::B);
  if (self.showRing_ || self.backPressed_) self.usingKeys_ = true;
  self.backHeld_ = (input.Key("Escape") && !escapeEndedEntry && !editing) || input.GamepadButtonHeld(input::GamepadButton::B);
  const bool backDown = input.Key("Escape") || input.GamepadButtonHeld(input::GamepadButton::B);
  if (const CanvasEntry* modal = TopModal()) {
    // The back key answers the modal layer (its cancel button), never the screen under it.
    if (self.backPressed_)
      if (Object* cancel = modal->canvas->cancelButton.Get(); cancel && NodeFor(cancel)) QueueClick(self, r, cancel);
    if (backDown) self.backSwallowed_ = true;
  }
  if (self.backSwallowed_ && !backDown && !TopModal()) self.backSwallowed_ = false;
  if (TopModal() || self.backSwallowed_) {
    self.backPressed_ = false;
    self.backHeld_ = false;
  }
}

// Button states and their eased feedback, toggle knobs, and the text a field shows.
void UiSystem::Impl::UpdateWidgetLooks(const UiSystem& self, const Routing& r) {
  Object* focusedObject = self.showRing_ ? focused.Get() : nullptr;
  Object* pressedObject = pressed.Get();
  for (auto& n : nodes) {
    if (n.button) {
      Button& b = *n.button;
      if (!b.interactable)
        b.state = Button::State::Disabled;
      else if (pressedObject == n.object && r.hitObject == n.object)
        b.state = Button::State::Pressed;
      else if (r.hitObject == n.object || focusedObject == n.object)
        b.state = Button::State::Hover;
      else
        b.state = Button::State::Normal;
      const float target = b.state == Button::State::Pressed ? 0.95f : b.state == Button::State::Hover ? 1.03f : 1.0f;
      auto [it, fresh] = pressScale.try_emplace(Key(n.object->id()), 1.0f);
      it->second = Approach(it->second, target, 22.0f, r.dt);
    }
    if (n.toggle) {
      auto [it, fresh] = toggleKnob.try_emplace(Key(n.object->id()), n.toggle->isOn ? 1.0f : 0.0f);
      it->second = Approach(it->second, n.toggle->isOn ? 1.0f : 0.0f, 18.0f, r.dt);
    }
    if (n.field) {
      // A Text child shows the field's text: what is typed is what the player sees.
      if (Text* shown = n.object->GetComponentInChildren<Text>()) shown->text = n.field->text;
    }
  }
  // Feedback of widgets no longer shown is forgotten, so the maps stay the size of the screen.
  std::erase_if(pressScale, [this](const auto& kv) { return !nodeOf.count(kv.first); });
  std::erase_if(toggleKnob, [this](const auto& kv) { return !nodeOf.count(kv.first); });
}

void UiSystem::Update(Engine& engine, const input::InputState& input, glm::vec2 drawableSizePx) {
  Impl& m = *impl_;
  Layout(engine, drawableSizePx);
  if (m.modalWasShown && !modalShown_) m.RestoreFocusAfterModal(*this);
  Impl::Routing r(input);
  r.dt = static_cast<float>(engine.time().unscaledDeltaTime());
  r.pointer = input.PointerPosition() * pointerScale_;
  // An input field hidden or gone stops taking text.
  if (Object* e = m.editing.Get(); e && !m.NodeFor(e)) m.BeginEditing(nullptr);
  m.RoutePointer(*this, r);
  m.LeaveEntryToNavigate(*this, input);
  if (m.editing.Get())
    m.RouteTextEntry(r);
  else
    m.RouteNavigation(*this, r);
  m.revealed = false;
  m.KeepFocusOnScreen(*this);
  m.RouteBackKey(*this, r);
  m.UpdateWidgetLooks(*this, r);
  m.modalWasShown = modalShown_;
  if (!modalShown_ && m.NodeFor(m.focused.Get())) m.screenFocus = m.focused;
  for (auto& action : r.actions) action();
  // What the frame reads of the layout (the screen rects) shows the view where it scrolled to.
  if (m.revealed) Layout(engine, drawableSizePx);
}

// ---------------------------------------------------------------- 6 drawing

namespace {

// A radius of exactly half the short side (a full pill) makes the draw list's outline meet itself,
// which shows as bright specks on translucent shapes; half a pixel less looks the same and stays clean.
float SafeRadius(const UiRect& r, float radius) {
  return std::min(radius, std::max(0.0f, std::min(r.w, r.h) * 0.5f - 0.5f));
}
void FillRounded(UiDrawList& list, const UiRect& r, float radius, glm::vec4 color) {
  list.RoundedRect(r, SafeRadius(r, radius), color);
}
void FillGradient(UiDrawList& list, const UiRect& r, glm::vec4 top, glm::vec4 bottom, float radius) {
  list.GradientRect(r, top, bottom, SafeRadius(r, radius));
}

void Outline(UiDrawList& list, const UiRect& r, float radius, float thickness, glm::vec4 color) {
  list.RectOutline(r, radius, thickness, color);
}

struct Painter {
  UiDrawList& list;
  const UiSystem& ui;
  const FontSet* fonts;
  double now;
  std::vector<glm::vec2> scratch = {};  // a shape's points in pixels, reused shape to shape

  float Measure(std::string_view text, float sizePx, bool bold) const {
    return fonts ? fonts->MeasureText(sizePx, text, bold).x : ui.MeasureText(text, sizePx, bold).x;
  }

  // Greedy line breaking at blanks; a word longer than the line stays whole.
  std::string Wrap(const std::string& text, float widthPx, float sizePx, bool bold) const {
    std::string out, line;
    size_t i = 0;
    while (i <= text.size()) {
      size_t end = text.find_first_of(" \n", i);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(i, end - i);
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && Measure(candidate, sizePx, bold) > widthPx) {
        out += line + "\n";
        line = word;
      } else {
        line = candidate;
      }
      if (end < text.size() && text[end] == '\n') {
        out += line + "\n";
        line.clear();
      }
      i = end + 1;
    }
    return out + line;
  }

  void Shape(const UiRect& r, float radius, glm::vec4 top, glm::vec4 bottom, bool gradient) {
    if (gradient)
      FillGradient(list, r, top, bottom, radius);
    else if (radius > 0.5f)
      FillRounded(list, r, radius, top);
    else
      list.Rect(r, top);
  }

  void Shadow(const UiRect& r, float radius, float sizePx, float alpha) {
    // A soft blur faked by one dark rounded rect whose edge fades out, offset down as if lit from above. It
    // reads as the three stacked 11% layers it replaced (as dark where they all overlapped, the fade running a
    // little past the widest so its faint rim stays seen), at under half their area: a software rasteriser pays
    // for every shadow pixel however faint.
    const float a = 0.11f * alpha;
    const float core = 1.0f - (1.0f - a) * (1.0f - a) * (1.0f - a);
    const float grow = sizePx / 6.0f;
    const UiRect s{r.x - grow, r.y - grow + sizePx * 0.3f, r.w + 2 * grow, r.h + 2 * grow};
    list.SoftRect(s, SafeRadius(s, radius + grow), sizePx * 0.5f, {0, 0, 0, core});
  }

  void Icon(std::string_view name, const UiRect& r, glm::vec4 color, float alpha) {
    const glm::vec4 c = WithAlpha(color, alpha);
    const float size = std::min(r.w, r.h);
    const glm::vec2 mid{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    if (name == "pause") {
      const float bw = size * 0.16f, bh = size * 0.5f;
      FillRounded(list, {mid.x - bw * 1.5f, mid.y - bh * 0.5f, bw, bh}, bw * 0.3f, c);
      FillRounded(list, {mid.x + bw * 0.5f, mid.y - bh * 0.5f, bw, bh}, bw * 0.3f, c);
      return;
    }
    if (name == "lock") {
      const float w = size * 0.5f, h = size * 0.38f;
      const UiRect body{mid.x - w * 0.5f, mid.y - h * 0.15f, w, h};
      const float sw = w * 0.7f, sh = size * 0.42f;
      list.PushClipRect({mid.x - sw, body.y - sh * 0.6f, sw * 2, sh * 0.6f + 1});
      Outline(list, {mid.x - sw * 0.5f, body.y - sh * 0.5f, sw, sh}, sw * 0.5f, size * 0.075f, c);
      list.PopClipRect();
      FillRounded(list, body, size * 0.06f, c);
      FillRounded(list, {mid.x - size * 0.035f, body.y + h * 0.3f, size * 0.07f, h * 0.38f}, size * 0.035f,
                       {0, 0, 0, 0.45f * alpha});
      return;
    }
    if (name == "coin") {
      const UiRect disc{mid.x - size * 0.4f, mid.y - size * 0.4f, size * 0.8f, size * 0.8f};
      // Rim under face: two solid discs keep the coin round at any size.
      FillRounded(list, disc, size * 0.4f, WithAlpha({0.70f, 0.42f, 0.02f, 1}, alpha));
      const UiRect face = Inset(disc, size * 0.06f);
      FillGradient(list, face, WithAlpha({1.0f, 0.86f, 0.30f, 1}, alpha), WithAlpha({0.88f, 0.56f, 0.06f, 1}, alpha),
                   face.w * 0.5f);
      TextStyle st;
      st.sizePx = size * 0.5f;
      st.bold = true;
      st.color = WithAlpha({0.55f, 0.30f, 0.0f, 1}, alpha);
      st.alignH = TextAlignH::Center;
      st.alignV = TextAlignV::Middle;
      list.Text(disc, "$", st);
      return;
    }
    if (name == "sound-off" || name == "mute") {
      Icon("sound", r, color, alpha * 0.45f);
      Icon("slash", r, color, alpha);
      return;
    }
    if (name == "slash") {
      // A red stroke corner to corner: laid over another icon it says "off".
      const float l = size * 0.32f, t = size * 0.07f;
      for (int i = 0; i < 25; ++i) {  // overlapping dots make a solid stroke
        const float u = static_cast<float>(i) / 24.0f;
        FillRounded(list, {mid.x - l + 2 * l * u - t * 0.5f, mid.y - l + 2 * l * u - t * 0.5f, t, t}, t * 0.5f,
                         WithAlpha({0.95f, 0.25f, 0.2f, 1}, alpha));
      }
      return;
    }
    if (name == "web") {
      // A globe: the rim, a meridian and the equator.
      const float d = size * 0.54f, t = std::max(1.5f, size * 0.05f);
      Outline(list, {mid.x - d * 0.5f, mid.y - d * 0.5f, d, d}, d * 0.5f, t, c);
      Outline(list, {mid.x - d * 0.2f, mid.y - d * 0.5f, d * 0.4f, d}, d * 0.2f, t, c);
      FillRounded(list, {mid.x - d * 0.5f, mid.y - t * 0.5f, d, t}, t * 0.5f, c);
      return;
    }
    if (name == "vibrate") {
      // A handset with shake marks either side.
      const float w = size * 0.26f, h = size * 0.44f, t = std::max(1.5f, size * 0.05f);
      Outline(list, {mid.x - w * 0.5f, mid.y - h * 0.5f, w, h}, w * 0.22f, t, c);
      FillRounded(list, {mid.x - w * 0.18f, mid.y + h * 0.30f, w * 0.36f, t}, t * 0.5f, c);
      for (int side = -1; side <= 1; side += 2) {
        const float x0 = mid.x + side * (w * 0.5f + size * 0.06f);
        const float x1 = mid.x + side * (w * 0.5f + size * 0.14f);
        FillRounded(list, {x0 - t * 0.5f, mid.y - h * 0.28f, t, h * 0.56f}, t * 0.5f, c);
        FillRounded(list, {x1 - t * 0.5f, mid.y - h * 0.16f, t, h * 0.32f}, t * 0.5f, c);
      }
      return;
    }
    const char* glyph = IconGlyph(name);
    if (!glyph) return;
    TextStyle st;
    st.sizePx = size * 0.62f;
    st.bold = true;
    st.color = c;
    st.alignH = TextAlignH::Center;
    st.alignV = TextAlignV::Middle;
    list.Text(r, glyph, st);
  }

  void DrawImage(const UiSystem::Impl::Node& n) {
    const Image& img = *n.image;
    const UiRect r = ToRect(n.screen);
    const float k = std::min(n.pixelScale.x, n.pixelScale.y);
    glm::vec4 tint{1, 1, 1, 1};
    if (n.button) {
      const Button& b = *n.button;
      switch (b.state) {
        case Button::State::Normal: tint = b.normalColor; break;
        case Button::State::Hover: tint = b.hoverColor; break;
        case Button::State::Pressed: tint = b.pressedColor; break;
        case Button::State::Disabled: tint = b.disabledColor; break;
      }
      if (!b.interactable) tint = b.disabledColor;
    }
    const glm::vec4 top = WithAlpha(Tint(img.color, tint), n.alpha);
    const glm::vec4 bottom = WithAlpha(Tint(img.gradientBottom, tint), n.alpha);
    float radius = 0;
    if (img.shape == ImageShape::Rounded) radius = std::min(img.cornerRadius * k, std::min(r.w, r.h) * 0.5f);
    if (img.shape == ImageShape::Circle) radius = std::min(r.w, r.h) * 0.5f;
    const bool bordered = img.borderWidth > 0 && img.borderColor.a > 0;
    if (img.dropShadow > 0 && top.a > 0.01f) Shadow(r, radius, img.dropShadow * k, n.alpha * std::min(1.0f, top.a * 1.5f));
    const bool partial = img.fillAmount < 1.0f;
    if (partial) list.PushClipRect({r.x, r.y, r.w * std::max(0.0f, img.fillAmount), r.h});
    if (top.a > 0.001f || (img.gradient && bottom.a > 0.001f)) {
      Shape(r, radius, top, bottom, img.gradient);
    }
    if (bordered)
      Outline(list, r, radius, img.borderWidth * k, WithAlpha(img.borderColor, n.alpha));
    if (partial) list.PopClipRect();
    if (!img.icon.empty()) Icon(img.icon, r, img.iconColor, n.alpha);
  }

  void DrawSlider(const UiSystem::Impl::Node& n) {
    const Slider& s = *n.slider;
    const UiRect r = ToRect(n.screen);
    if (r.w <= 0 || r.h <= 0) return;
    const float k = std::min(n.pixelScale.x, n.pixelScale.y);
    const float radius = s.cornerRadius < 0 ? r.h * 0.5f : std::min(s.cornerRadius * k, r.h * 0.5f);
    const float a = n.alpha;
    // Track: dark well with a faint rim.
    FillRounded(list, r, radius, WithAlpha(s.backgroundColor, a));
    Outline(list, r, radius, std::max(1.0f, 1.5f * k), WithAlpha({1, 1, 1, 0.10f}, a));
    const float pad = std::clamp(r.h * 0.14f, 1.0f, 5.0f * k + 1.0f);
    const UiRect inner = Inset(r, pad);
    const float innerRadius = std::max(0.0f, radius - pad);
    const float t = std::clamp(s.normalizedValue(), 0.0f, 1.0f);
    const float fillW = inner.w * t;
    if (fillW > 0.5f) {
      // The fill keeps its rounded left end however short it is: a short fill is a clipped cap.
      const float capW = 2 * innerRadius;
      const UiRect fill{inner.x, inner.y, std::max(fillW, std::min(capW, inner.w)), inner.h};
      const bool clip = fillW < capW;
      if (clip) list.PushClipRect({inner.x, inner.y, fillW, inner.h});
      const glm::vec4 fc = WithAlpha(s.fillColor, a);
      FillGradient(list, fill, Lighten(fc, 0.28f), Darken(fc, 0.18f), innerRadius);
      // Gloss on the upper half.
      const UiRect gloss{fill.x + innerRadius * 0.5f, fill.y + fill.h * 0.12f,
                         std::max(0.0f, fill.w - innerRadius), fill.h * 0.3f};
      if (gloss.w > 1) FillRounded(list, gloss, gloss.h * 0.5f, WithAlpha({1, 1, 1, 0.22f}, a));
      if (clip) list.PopClipRect();
    }
    if (s.interactable) {
      const float d = r.h * 1.9f;
      const UiRect knob{inner.x + fillW - d * 0.5f, r.y + r.h * 0.5f - d * 0.5f, d, d};
      Shadow(knob, d * 0.5f, d * 0.25f, a);
      FillRounded(list, knob, d * 0.5f, WithAlpha(s.fillColor, a));  // the rim, under the face
      const UiRect face = Inset(knob, std::max(1.5f, 3.5f * k));
      FillGradient(list, face, WithAlpha(s.handleColor, a), WithAlpha(Darken(s.handleColor, 0.12f), a), face.w * 0.5f);
    }
  }

  void DrawToggle(const UiSystem::Impl::Node& n, float knob) {
    const Toggle& t = *n.toggle;
    const UiRect r = ToRect(n.screen);
    const float k = std::min(n.pixelScale.x, n.pixelScale.y);
    const float a = n.alpha * (t.interactable ? 1.0f : 0.5f);
    const float th = std::min(r.h * 0.72f, 56 * k);
    const float tw = th * 1.9f;
    if (r.w >= tw * 1.2f) {
      // A switch at the right end of the row; the row's label sits on its left.
      const UiRect track{r.Right() - tw - 8 * k, r.y + (r.h - th) * 0.5f, tw, th};
      const glm::vec4 tc = glm::mix(t.offColor, t.onColor, knob);
      FillGradient(list, track, WithAlpha(Darken(tc, 0.15f), a), WithAlpha(tc, a), th * 0.5f);
      Outline(list, track, th * 0.5f, std::max(1.0f, 1.5f * k), WithAlpha({1, 1, 1, 0.12f}, a));
      const float pad = th * 0.1f, d = th - 2 * pad;
      const UiRect dot{track.x + pad + (tw - 2 * pad - d) * knob, track.y + pad, d, d};
      Shadow(dot, d * 0.5f, d * 0.18f, a);
      FillGradient(list, dot, WithAlpha({1, 1, 1, 1}, a), WithAlpha({0.86f, 0.86f, 0.88f, 1}, a), d * 0.5f);
    } else {
      // A check box filling a small square rect.
      const float side = std::min(r.w, r.h);
      const UiRect box{r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side};
      FillRounded(list, box, side * 0.2f, WithAlpha({0.03f, 0.04f, 0.06f, 0.8f}, a));
      Outline(list, box, side * 0.2f, std::max(1.5f, side * 0.06f), WithAlpha(t.onColor, a));
      if (knob > 0.02f) {
        const UiRect inner = Inset(box, side * 0.16f);
        FillRounded(list, inner, side * 0.12f, WithAlpha(t.onColor, a * knob));
        Icon("check", inner, {1, 1, 1, 1}, a * knob);
      }
    }
  }

  void DrawField(const UiSystem::Impl::Node& n, bool editing, const glm::vec4& accent, bool hasTextChild) {
    const InputField& f = *n.field;
    const UiRect r = ToRect(n.screen);
    const float k = std::min(n.pixelScale.x, n.pixelScale.y);
    const float a = n.alpha;
    const float radius = n.image && n.image->shape == ImageShape::Rounded ? std::min(n.image->cornerRadius * k, r.h * 0.5f) : 0;
    if (editing) Outline(list, r, radius, std::max(2.0f, 3.0f * k), WithAlpha(accent, a));
    const float pad = 22 * k;
    const float sizePx = f.fontSize * k;
    const UiRect inner{r.x + pad, r.y, std::max(0.0f, r.w - 2 * pad), r.h};
    float caretX = inner.x;
    list.PushClipRect(inner);
    TextStyle st;
    st.sizePx = sizePx;
    st.alignH = TextAlignH::Left;
    st.alignV = TextAlignV::Middle;
    if (f.text.empty()) {
      st.color = WithAlpha(f.placeholderColor, a);
      if (!f.placeholder.empty()) list.Text(inner, f.placeholder, st);
    } else if (!hasTextChild) {
      st.color = WithAlpha(f.textColor, a);
      // Long text scrolls so its end (and the caret) stays in view.
      const float w = Measure(f.text, sizePx, false);
      const float shift = std::max(0.0f, w - (inner.w - 6 * k));
      list.Text({inner.x - shift, inner.y, inner.w + shift, inner.h}, f.text, st);
      caretX = inner.x - shift + w;
    } else {
      caretX = inner.x + Measure(f.text, sizePx, false);
    }
    if (editing && std::fmod(now, 1.0) < 0.55) {
      const float ch = sizePx * 1.05f;
      FillRounded(list, {caretX + 2 * k, r.y + (r.h - ch) * 0.5f, std::max(2.0f, 3 * k), ch}, 1.5f * k,
                       WithAlpha(accent, a));
    }
    list.PopClipRect();
  }

  void DrawVector(const VectorGraphic& g, const UiSystem::Impl::Node& n) {
    if (g.shapes.empty()) return;
    const UiRect r = ToRect(n.screen);
    const float k = std::min(n.pixelScale.x, n.pixelScale.y);
    list.PushClipRect(r);
    std::vector<glm::vec2>& pts = scratch;
    for (const VectorGraphic::Shape& shape : g.shapes) {
      const glm::vec4 c = WithAlpha(shape.color, n.alpha);
      pts.clear();
      for (const glm::vec2& p : shape.points) pts.push_back({r.x + p.x * n.pixelScale.x, r.y + p.y * n.pixelScale.y});
      switch (shape.kind) {
        case VectorGraphic::ShapeKind::Line: list.Polyline(pts, shape.size * k, c, false); break;
        case VectorGraphic::ShapeKind::ClosedLine: list.Polyline(pts, shape.size * k, c, true); break;
        case VectorGraphic::ShapeKind::Polygon: list.ConvexPolygon(pts, c); break;
        case VectorGraphic::ShapeKind::Dot:
          if (!pts.empty()) list.Disc(pts.front(), shape.size * k, c);
          break;
      }
    }
    list.PopClipRect();
  }

  // A thin bar down the view's right edge: the track, and the thumb where the view is.
  void ScrollBar(const UiSystem::Impl::Node& n, const Theme& theme) {
    const ScrollView& sv = *n.scroll;
    const float k = std::min(n.pixelScale.x, n.pixelScale.y);
    const float width = 10.0f * k, inset = 6.0f * k;
    const UiRect track{n.screen.x + n.screen.z - width - inset, n.screen.y + inset, width, n.screen.w - 2 * inset};
    if (track.h <= 0) return;
    const float share = std::clamp(sv.viewHeight / std::max(sv.contentHeight, 1.0f), 0.1f, 1.0f);
    const float travel = std::max(1.0f, sv.contentHeight - sv.viewHeight);
    const float thumbH = track.h * share;
    const UiRect thumb{track.x, track.y + (track.h - thumbH) * std::clamp(sv.scrollY / travel, 0.0f, 1.0f), track.w, thumbH};
    FillRounded(list, track, width * 0.5f, WithAlpha(theme.trackBackground, n.alpha));
    FillRounded(list, thumb, width * 0.5f, WithAlpha(theme.textMuted, 0.85f * n.alpha));
  }

  void DrawText(const UiSystem::Impl::Node& n) {
    const Text& t = *n.text;
    if (t.text.empty()) return;
    const UiRect r = ToRect(n.screen);
    const float k = n.pixelScale.y;
    TextStyle st;
    st.sizePx = t.ShownFontSize() * k;
    if (st.sizePx < 1) return;
    st.bold = t.bold;
    st.color = WithAlpha(t.color, n.alpha);
    st.alignH = t.align == TextAlign::Left ? TextAlignH::Left : t.align == TextAlign::Right ? TextAlignH::Right
                                                                                              : TextAlignH::Center;
    st.alignV = t.verticalAlign == TextVAlign::Top      ? TextAlignV::Top
                : t.verticalAlign == TextVAlign::Bottom ? TextAlignV::Bottom
                                                        : TextAlignV::Middle;
    st.outlinePx = t.outlineWidth * k;
    st.outlineColor = WithAlpha(t.outlineColor, n.alpha);
    if (t.shadow) {
      const float o = std::max(1.5f, t.fontSize * 0.055f * k);
      st.shadowOffsetPx = {o * 0.5f, o};
      st.shadowColor = {0, 0, 0, 0.6f * n.alpha * t.color.a};
    }
    std::string cut;
    const std::string_view shown = ShownText(t.text, cut);
    if (t.wordWrap)
      list.Text(r, Wrap(std::string(shown), r.w, st.sizePx, st.bold), st);
    else
      list.Text(r, shown, st);
  }
};

}  // namespace

void UiSystem::Emit(UiDrawList& drawList) {
  Impl& m = *impl_;
  if (!m.engine) return;
  Layout(*m.engine, m.sizePx);
  const FontSet* savedFonts = fonts_;
  if (!fonts_) fonts_ = drawList.Fonts();
  Painter p{drawList, *this, fonts_, m.engine->time().unscaledTime()};
  const Theme& theme = DefaultTheme();
  Object* editing = m.editing.Get();
  Object* focus = showRing_ ? m.focused.Get() : nullptr;
  std::vector<int> maskEnds;  // subtree ends of the masks in force, innermost last
  std::vector<int> scrollBars;  // scroll views whose bar goes over their content, innermost last
  auto endScrollViews = [&](int i) {
    while (!scrollBars.empty() && i >= m.nodes[scrollBars.back()].subtreeEnd) {
      p.ScrollBar(m.nodes[scrollBars.back()], theme);
      scrollBars.pop_back();
    }
  };
  for (const auto& canvas : m.canvases) {
    for (int i = canvas.firstNode; i < canvas.endNode; ++i) {
      const Impl::Node& n = m.nodes[i];
      endScrollViews(i);
      while (!maskEnds.empty() && i >= maskEnds.back()) {
        drawList.PopClipRect();
        maskEnds.pop_back();
      }
      if (n.scroll && n.scroll->CanScroll() && n.alpha > 0.002f) scrollBars.push_back(i);
      if (n.masks) {
        drawList.PushClipRect(ToRect(n.screen));
        maskEnds.push_back(n.subtreeEnd);
      }
      if (n.alpha <= 0.002f || n.screen.z <= 0 || n.screen.w <= 0) continue;
      if (n.image && n.image->isActiveAndEnabled()) p.DrawImage(n);
      if (n.slider && n.slider->isActiveAndEnabled()) p.DrawSlider(n);
      if (n.toggle && n.toggle->isActiveAndEnabled()) {
        auto it = m.toggleKnob.find(Key(n.object->id()));
        p.DrawToggle(n, it != m.toggleKnob.end() ? it->second : (n.toggle->isOn ? 1.0f : 0.0f));
      }
      if (n.field && n.field->isActiveAndEnabled())
        p.DrawField(n, n.object == editing, theme.focusRing, n.object->GetComponentInChildren<Text>() != nullptr);
      if (n.vector && n.vector->isActiveAndEnabled()) p.DrawVector(*n.vector, n);
      if (n.text && n.text->isActiveAndEnabled()) p.DrawText(n);
    }
    endScrollViews(canvas.endNode);
    for (; !maskEnds.empty(); maskEnds.pop_back()) drawList.PopClipRect();
    // The focus ring goes over the focused widget and its label, under any later canvas.
    if (const Impl::Node* f = m.NodeFor(focus); f && f->canvas == &canvas - m.canvases.data()) {
      const float k = std::min(f->pixelScale.x, f->pixelScale.y);
      const float grow = 7 * k;
      const UiRect r = Inset(ToRect(f->screen), -grow);
      float radius = grow;
      if (f->image && f->image->shape == ImageShape::Rounded) radius += f->image->cornerRadius * k;
      if (f->image && f->image->shape == ImageShape::Circle) radius = r.h * 0.5f;
      const float pulse = 0.75f + 0.25f * static_cast<float>(std::sin(m.engine->time().unscaledTime() * 5.0));
      Outline(drawList, r, radius, std::max(2.0f, 4.5f * k), WithAlpha(theme.focusRing, pulse * f->alpha));
    }
  }
  fonts_ = savedFonts;
}

bool UiSystem::PrepareGlyphs(const Scene& loading, double budgetSeconds) {
  if (!fonts_) return true;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int made = 0;
  // True while there is time left; at least one glyph is made per call, so warming always moves on.
  auto warm = [&](const Font& font, uint32_t codepoint) {
    if (font.HasGlyph(codepoint)) return true;
    if (made > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= budgetSeconds) return false;
    font.GlyphFor(codepoint);
    ++made;
    return true;
  };
  for (bool bold : {false, true})
    for (uint32_t c = 32; c < 127; ++c)
      if (!warm(fonts_->Get(bold), c)) return false;
  for (const auto& object : loading.objects()) {
    const Text* text = object->GetComponent<Text>();
    if (!text) continue;
    const std::string_view shown = std::string_view(text->text).substr(0, Text::kMaxShownCharacters * 4);
    for (size_t pos = 0; pos < shown.size();)
      if (!warm(fonts_->Get(text->bold), DecodeUtf8(shown, pos))) return false;
  }
  return true;
}

}  // namespace mud::ui
