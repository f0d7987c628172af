#include "packages/ads/house_ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8_text.h"
#include "engine/ui/widgets.h"

namespace mud::ads {

using ui::Placement;
namespace anchor = ui::anchor;

namespace {

constexpr glm::vec2 kReference{HouseAdOverlay::kReferenceWidth, HouseAdOverlay::kReferenceHeight};
const glm::vec4 kCardColor{0.07f, 0.09f, 0.12f, 0.97f};
const glm::vec4 kText{1, 1, 1, 1};
const glm::vec4 kTextMuted{0.80f, 0.76f, 0.68f, 1};
const glm::vec4 kBadgeColor{0.98f, 0.80f, 0.22f, 1};  // the "Ad" mark every ad carries

// Blends the alpha along with the colour; t of 0 gives a and t of 1 gives b.
glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float t) { return a + (b - a) * t; }
// Scales the colour but keeps the alpha. Factors above 1 lighten, and the clamp stops a bright
// channel at full: 0.95 shaded by 1.12 would be 1.064 and becomes 1.
glm::vec4 Shade(glm::vec4 c, float k) { return glm::vec4(glm::clamp(glm::vec3(c) * k, 0.0f, 1.0f), c.a); }

Object* Shape(Object* parent, const std::string& name, const Placement& placement, glm::vec4 color,
              ui::ImageShape shape = ui::ImageShape::Rect) {
  return ui::CreateImage(parent, name, placement, color, shape, false);
}

// Starts as a plain rectangle in the top colour; callers that want a pill or a car body change
// shape and cornerRadius on the returned object's Image.
Object* Gradient(Object* parent, const std::string& name, const Placement& placement, glm::vec4 top, glm::vec4 bottom) {
  Object* o = Shape(parent, name, placement, top);
  auto* img = o->GetComponent<ui::Image>();
  img->gradient = true;
  img->gradientBottom = bottom;
  return o;
}

// Wrapped text is pinned to the top of its box, so a short paragraph starts at the same height as
// a long one; single lines keep the default vertical alignment.
Object* Label(Object* parent, const std::string& name, const std::string& text, float size, const Placement& placement,
              glm::vec4 color, bool bold, ui::TextAlign align = ui::TextAlign::Left, bool wrap = false) {
  ui::TextOptions options;
  options.color = color;
  options.bold = bold;
  options.align = align;
  options.shadow = false;
  options.wordWrap = wrap;
  if (wrap) options.verticalAlign = ui::TextVAlign::Top;
  return ui::CreateText(parent, name, text, size, placement, options);
}

// A line that must stay on one line in a small space: smaller type first (down to two thirds), then cut
// with an ellipsis.
void FitLine(Object* label, float widthPx) {
  auto* text = label ? label->GetComponent<ui::Text>() : nullptr;
  const ui::UiSystem* ui = label ? ui::UiSystem::Of(label->scene().engine()) : nullptr;
  if (!text || !ui || text->text.empty()) return;
  auto width = [&] { return ui->MeasureText(text->text, text->fontSize, text->bold).x; };
  // The floor is taken from the starting size, before the loop shrinks it. Steps of 0.94 allow at
  // most six, as 0.94 to the sixth is about 0.69 and a seventh would fall to 0.65: a 21 pixel
  // title goes no lower than about 14.5.
  const float smallest = text->fontSize * 0.67f;
  while (width() > widthPx && text->fontSize * 0.94f >= smallest) text->fontSize *= 0.94f;
  // The width is measured again because the loop also stops at the smallest size with the line
  // still too long.
  if (width() <= widthPx) return;
  std::string cut = text->text;
  // The ellipsis is written into the label on each pass, so the next measurement counts it. If
  // nothing fits, even with a zero or negative width, the loop ends on an empty cut and leaves the
  // ellipsis alone.
  while (!cut.empty() && width() > widthPx) {
    cut.pop_back();
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();  // whole characters
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    text->text = cut + "\xE2\x80\xA6";
  }
}

// The small yellow "Ad" tag in a corner, so no house ad passes for part of the game.
void AdBadge(Object* parent, glm::vec2 position, float height) {
  // Sizes follow the height: a badge 20 high is 32 wide with a corner radius of 6.
  Object* badge = Shape(parent, "AdBadge", Placement::At(anchor::TopLeft, position, {height * 1.6f, height}), kBadgeColor,
                        ui::ImageShape::Rounded);
  badge->GetComponent<ui::Image>()->cornerRadius = height * 0.3f;
  Label(badge, "Text", "Ad", height * 0.72f, Placement::Fill(), {0.1f, 0.08f, 0.02f, 1}, true, ui::TextAlign::Center);
}

// A call-to-action pill: a button that hands its card to the game. Without `press` there is none at all,
// as a card must not offer what leads nowhere.
void CallToAction(Object* parent, const std::string& text, const Placement& placement, glm::vec4 color, float fontSize,
                  const std::function<void()>& press, bool navigable) {
  if (!press) return;
  Object* pill = Gradient(parent, HouseAdOverlay::kCallToActionName, placement, color, Shade(color, 0.8f));
  auto* img = pill->GetComponent<ui::Image>();
  img->shape = ui::ImageShape::Rounded;
  img->cornerRadius = placement.size.y * 0.5f - 1;
  img->raycastTarget = true;
  Label(pill, "Text", text, fontSize, Placement::Fill(), kText, true, ui::TextAlign::Center);
  auto* button = pill->AddComponent<ui::Button>();
  button->navigable = navigable;
  button->Bind("HouseAdOverlay.CallToAction", press);
}

// A tip leads nowhere: it has no call to action.
std::string CallToActionText(const HouseAdCard& card) {
  switch (card.kind) {
    case HouseAdCard::Kind::Level: return "RACE IT";
    case HouseAdCard::Kind::Car: return "SEE IT";
    case HouseAdCard::Kind::Tip: return "";
  }
  return "";
}

// A side view of an off-road car whose wheels stand on the rect's bottom edge; returns the car's root.
// Wheel hubs are named "Hub0"/"Hub1" under "Wheel0"/"Wheel1", for the clip to turn.
Object* PaintCar(Object* parent, const std::string& name, const Placement& placement, const HouseAdCard& card) {
  Object* car = ui::CreateRect(parent, name, placement);
  // Taken from the placement before any layout, so the caller must pass a fixed size. Width and
  // height scale separately; a box twice as wide as high, as both callers pass, keeps the wheels
  // round. In a 300 by 150 box all parts grow by 1.5.
  const glm::vec2 s = placement.size;  // a car is drawn in a 200 x 100 box
  auto at = [&](float x, float y, float w, float h) {
    return Placement::At(anchor::TopLeft, {x * s.x / 200, y * s.y / 100}, {w * s.x / 200, h * s.y / 100});
  };
  Object* roof = Shape(car, "Cabin", at(52, 14, 92, 40), Shade(card.carBody, 0.85f), ui::ImageShape::Rounded);
  roof->GetComponent<ui::Image>()->cornerRadius = 12 * s.y / 100;
  Object* window = Shape(car, "Window", at(64, 21, 68, 24), Mix(card.skyHorizon, glm::vec4(1), 0.35f),
                         ui::ImageShape::Rounded);
  window->GetComponent<ui::Image>()->cornerRadius = 7 * s.y / 100;
  Object* body = Gradient(car, "Body", at(8, 44, 184, 34), card.carBody, Shade(card.carBody, 0.7f));
  body->GetComponent<ui::Image>()->shape = ui::ImageShape::Rounded;
  body->GetComponent<ui::Image>()->cornerRadius = 12 * s.y / 100;
  Shape(car, "Stripe", at(14, 56, 172, 6), card.carAccent);
  Shape(car, "Lamp", at(180, 50, 10, 8), {1, 0.95f, 0.7f, 1}, ui::ImageShape::Rounded);
  for (int i = 0; i < 2; ++i) {
    // Wheel centres in the 200 wide box. With a width of 48 the wheels span 22 to 70 and 130 to
    // 178, and a top of 52 plus 48 puts them on the bottom edge at 100. The lamp at 180 makes the
    // right side the front, so wheel 0 is the rear one.
    const float cx = i == 0 ? 46 : 154;
    Object* wheel = Shape(car, "Wheel" + std::to_string(i), at(cx - 24, 52, 48, 48), {0.09f, 0.09f, 0.10f, 1},
                          ui::ImageShape::Circle);
    Shape(wheel, "Rim", Placement::Centered({24 * s.x / 200, 24 * s.y / 100}),
          Mix(card.carAccent, {0.62f, 0.63f, 0.66f, 1}, 0.7f), ui::ImageShape::Circle);
    // A bolt off the centre, so a turning wheel reads as turning.
    Shape(wheel, "Hub" + std::to_string(i), Placement::Centered({7 * s.x / 200, 7 * s.y / 100}, {0, -13 * s.y / 100}),
          {0.93f, 0.80f, 0.30f, 1}, ui::ImageShape::Circle);
  }
  return car;
}

// A still of the card's level: sky, sun, two ranges of hills, the ground and the track, and the car.
// Painted into `size` (the picture's own rect), under a mask so the hills stay inside it.
void PaintScene(Object* parent, const HouseAdCard& card, glm::vec2 size, bool withCar) {
  // Children are painted in the order they are made, from the sky forward, so the calls below must
  // keep their order: the ground hides the lower halves of the hills, and the track and the car
  // lie over the ground.
  parent->AddComponent<ui::RectMask>();
  const float horizon = size.y * 0.62f;
  Gradient(parent, "Sky", Placement::Fill(), card.skyTop, card.skyHorizon);
  Shape(parent, "Sun", Placement::At(anchor::TopLeft, {size.x * 0.74f, size.y * 0.12f}, glm::vec2(size.y * 0.22f)),
        {1, 0.96f, 0.82f, 0.95f}, ui::ImageShape::Circle);
  const glm::vec4 far = Mix(card.ground, card.skyHorizon, 0.45f);
  // Four circles 0.55 of the width across, starting 0.33 apart, overlap into one ridge that runs
  // past both sides. Every second one stands 0.06 of the height taller.
  for (int i = 0; i < 4; ++i) {
    const float d = size.x * 0.55f;
    Shape(parent, "FarHill" + std::to_string(i),
          Placement::At(anchor::TopLeft, {size.x * (i * 0.33f - 0.2f), horizon - size.y * 0.2f - (i % 2) * size.y * 0.06f},
                        {d, d}),
          far, ui::ImageShape::Circle);
  }
  // These circles are 0.42 wide and 0.42 apart, so they meet edge to edge. Their tops lie at 0.57
  // of the height and the ground begins at 0.70, which leaves only the caps in view.
  for (int i = 0; i < 3; ++i) {
    const float d = size.x * 0.42f;
    Shape(parent, "NearHill" + std::to_string(i),
          Placement::At(anchor::TopLeft, {size.x * (i * 0.42f - 0.1f), horizon - size.y * 0.05f}, {d, d}),
          Shade(card.ground, 1.12f), ui::ImageShape::Circle);
  }
  // As tall as the whole picture although it starts at 0.70 of it; the mask cuts the overhang.
  Gradient(parent, "Ground", Placement::At(anchor::TopLeft, {0, horizon + size.y * 0.08f}, {size.x, size.y}),
           card.ground, Shade(card.ground, 0.7f));
  const float trackTop = horizon + size.y * 0.2f;
  Gradient(parent, "Track", Placement::At(anchor::TopLeft, {0, trackTop}, {size.x, size.y * 0.11f}), card.track,
           Shade(card.track, 0.8f));
  if (withCar) {
    // The car's bottom edge comes to 0.91 of the height, inside the track's 0.82 to 0.93. In a
    // picture 330 high the car is 165 by 82.5 and its wheels stand at about 300, on a track from
    // 271 to 307.
    const glm::vec2 carSize{size.y * 0.5f, size.y * 0.25f};
    PaintCar(parent, "Car", Placement::At(anchor::TopLeft, {size.x * 0.36f, trackTop + size.y * 0.09f - carSize.y}, carSize),
             card);
  }
}

// Offsets run right and down from the anchor, so the margin is negative at the right and bottom
// edges. The ad's width and height are used directly as reference pixels of the canvas.
Placement BannerPlacement(AdSize size, AdPosition position) {
  const glm::vec2 s{static_cast<float>(size.width), static_cast<float>(size.height)};
  constexpr float m = 4;  // off the very edge, as the window frame would clip a flush one
  switch (position) {
    case AdPosition::Top: return Placement::At(anchor::Top, {0, m}, s);
    case AdPosition::Bottom: return Placement::At(anchor::Bottom, {0, -m}, s);
    case AdPosition::TopLeft: return Placement::At(anchor::TopLeft, {m, m}, s);
    case AdPosition::TopRight: return Placement::At(anchor::TopRight, {-m, m}, s);
    case AdPosition::BottomLeft: return Placement::At(anchor::BottomLeft, {m, -m}, s);
    case AdPosition::BottomRight: return Placement::At(anchor::BottomRight, {-m, -m}, s);
    case AdPosition::Center: return Placement::Centered(s);
  }
  return Placement::Centered(s);
}

void BuildBannerBody(Object* root, AdSize size, const HouseAdCard& card, const std::function<void()>& press) {
  const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
  if (size == kMediumRectangleSize) {
    const float pictureH = h * 0.56f;
    Object* picture = ui::CreateRect(root, "Picture", Placement::At(anchor::Top, {0, 0}, {w, pictureH}));
    PaintScene(picture, card, {w, pictureH}, card.kind != HouseAdCard::Kind::Tip);
    AdBadge(root, {8, 8}, 16);
    Label(root, "Badge", card.badge, 12, Placement::At(anchor::TopLeft, {12, pictureH + 8}, {w - 24, 16}), card.accent,
          true);
    FitLine(Label(root, "Title", card.title, 21, Placement::At(anchor::TopLeft, {12, pictureH + 24}, {w - 24, 26}), kText,
                  true),
            w - 24);
    Label(root, "Body", card.body, 11, Placement::At(anchor::TopLeft, {12, pictureH + 52}, {w - (press ? 112 : 24), 50}),
          kTextMuted,
          false, ui::TextAlign::Left, true);
    CallToAction(root, CallToActionText(card), Placement::At(anchor::BottomRight, {-12, -12}, {84, 28}), card.accent, 13,
                 press, false);
    return;
  }
  // A strip: a small picture on the left, the words, and the call to action on the right.
  const float pictureW = h * 1.5f;
  Object* picture = ui::CreateRect(root, "Picture", Placement::At(anchor::Left, {0, 0}, {pictureW, h}, {0, 0.5f}));
  PaintScene(picture, card, {pictureW, h}, false);
  AdBadge(root, {3, 3}, 12);
  const float textW = w - pictureW - (press ? 84 : 16);
  FitLine(Label(root, "Title", card.title, h * 0.34f,
                Placement::At(anchor::TopLeft, {pictureW + 8, h * 0.1f}, {textW, h * 0.42f}), kText, true),
          textW);
  // A strip has room for one short line under the title: what the card is.
  FitLine(Label(root, "Body", card.badge.empty() ? "MUDLARK" : card.badge, h * 0.22f,
                Placement::At(anchor::TopLeft, {pictureW + 8, h * 0.54f}, {textW, h * 0.36f}), card.accent, true),
          textW);
  CallToAction(root, CallToActionText(card), Placement::At(anchor::Right, {-7, 0}, {62, h * 0.52f}, {1, 0.5f}),
               card.accent, h * 0.22f, press, false);
}

}  // namespace

// ---------------------------------------------------------------- the rewarded clip

// The moving parts of the drive: layers that scroll past at their own speed (wrapping round), the car
// bouncing on its springs with turning wheels, dust from the rear wheel, and the countdown and progress.
struct HouseAdOverlay::Clip {
  // One object that moves left for ever. AnimateClip works its place out afresh from x, speed and
  // the time, and does not write back here, so x stays the starting point.
  struct Scroller {
    ObjectRef object;
    float x;          // position at t = 0, reference pixels from the left
    float y;
    float speed;      // pixels per second to the left
    float width;      // the object's own width, for wrapping
  };
  std::vector<Scroller> scrollers;
  ObjectRef car;
  // Top left corner of the car without sway or bounce; AnimateClip adds both to it each frame and
  // never stores the sum.
  glm::vec2 carRest{0, 0};
  std::vector<ObjectRef> hubs;
  // Has to match the hub offset that PaintCar draws, or the bolt would jump when the first frame
  // places it.
  float hubOrbit = 0;       // reference pixels from the wheel centre
  float wheelRadius = 0;
  std::vector<ObjectRef> dust;
  // Where a puff is born, near the rear wheel; the puffs are centred on it.
  glm::vec2 dustOrigin{0, 0};
  Ref<ui::Text> countdown;
  Ref<ui::Slider> progress;
  ObjectRef endCard;
  ObjectRef caption;
  // Pixels per second of the track surface. Ruts, trees, posts, dust and the turning of the wheels
  // are all derived from it, so they stay in step when it changes.
  float groundSpeed = 0;
};

namespace {

constexpr float kDustSeconds = 1.1f;

// The clip's scene is drawn back to front, stage by stage; what scrolls goes into clip.scrollers.
struct ClipStage {
  Object* root;
  const HouseAdCard& card;
  HouseAdOverlay::Clip& clip;
  float W = kReference.x, H = kReference.y;
  float horizon = kReference.y * 0.6f;
  float trackTop = kReference.y * 0.79f, trackH = 78;
  void Scroll(Object* o, float x, float y, float speed, float width) const {
    clip.scrollers.push_back({ObjectRef(o), x, y, speed, width});
  }
};

// The sky with its sun, and clouds drifting slowly, each a few overlapping puffs.
void BuildClipSky(const ClipStage& c) {
  Gradient(c.root, "Sky", Placement::Fill(), c.card.skyTop, c.card.skyHorizon)->GetComponent<ui::Image>()->raycastTarget = true;
  Shape(c.root, "Sun", Placement::At(anchor::TopLeft, {c.W * 0.72f, c.H * 0.1f}, {120, 120}), {1, 0.96f, 0.82f, 0.95f},
        ui::ImageShape::Circle);
  for (int i = 0; i < 4; ++i) {
    Object* cloud = ui::CreateRect(c.root, "Cloud" + std::to_string(i), Placement::At(anchor::TopLeft, {0, 0}, {180, 70}));
    const glm::vec4 white{1, 1, 1, 0.85f};
    Shape(cloud, "A", Placement::At(anchor::TopLeft, {0, 28}, {90, 42}), white, ui::ImageShape::Circle);
    Shape(cloud, "B", Placement::At(anchor::TopLeft, {40, 6}, {76, 64}), white, ui::ImageShape::Circle);
    Shape(cloud, "C", Placement::At(anchor::TopLeft, {90, 24}, {90, 46}), white, ui::ImageShape::Circle);
    c.Scroll(cloud, 120.0f + i * 380.0f, 40.0f + (i % 3) * 46.0f, 14.0f + i * 3.0f, 180);
  }
}

// Two rows of hills, the far ones hazed towards the sky, the near ones going by faster.
void BuildClipHills(const ClipStage& c) {
  const glm::vec4 far = Mix(c.card.ground, c.card.skyHorizon, 0.5f);
  for (int i = 0; i < 5; ++i) {
    const float d = 620;
    Object* hill = Shape(c.root, "FarHill" + std::to_string(i), Placement::At(anchor::TopLeft, {0, 0}, {d, d}), far,
                         ui::ImageShape::Circle);
    c.Scroll(hill, i * 380.0f - 200.0f, c.horizon - 150 - (i % 2) * 40.0f, 24.0f, d);
  }
  const glm::vec4 near = Shade(c.card.ground, 1.12f);
  for (int i = 0; i < 5; ++i) {
    const float d = 460;
    Object* hill = Shape(c.root, "NearHill" + std::to_string(i), Placement::At(anchor::TopLeft, {0, 0}, {d, d}), near,
                         ui::ImageShape::Circle);
    c.Scroll(hill, i * 330.0f - 120.0f, c.horizon - 40 - (i % 3) * 18.0f, 70.0f, d);
  }
}

// The ground and the track; ruts in the dirt, and trees and fence posts on the near verge, go by at the
// car's speed.
void BuildClipTrack(const ClipStage& c) {
  const HouseAdCard& card = c.card;
  Gradient(c.root, "Ground", Placement::Span({0, 0}, {1, 1}, {0, -(c.horizon + 50)}, {0, (c.horizon + 50) * 0.5f}),
           card.ground, Shade(card.ground, 0.62f));
  Gradient(c.root, "Track", Placement::Span({0, 0}, {1, 0}, {0, c.trackH}, {0, c.trackTop + c.trackH * 0.5f}), card.track,
           Shade(card.track, 0.78f));
  c.clip.groundSpeed = 520;
  const float speed = c.clip.groundSpeed;
  for (int i = 0; i < 9; ++i) {
    Object* rut = Shape(c.root, "Rut" + std::to_string(i), Placement::At(anchor::TopLeft, {0, 0}, {70, 6}),
                        Shade(card.track, 1.25f), ui::ImageShape::Rounded);
    c.Scroll(rut, i * 160.0f, c.trackTop + 22 + (i % 2) * 30.0f, speed, 70);
  }
  for (int i = 0; i < 6; ++i) {
    Object* tree = ui::CreateRect(c.root, "Tree" + std::to_string(i), Placement::At(anchor::TopLeft, {0, 0}, {90, 170}));
    Shape(tree, "Trunk", Placement::At(anchor::TopLeft, {38, 100}, {14, 70}), {0.36f, 0.25f, 0.16f, 1});
    Shape(tree, "Crown", Placement::At(anchor::TopLeft, {0, 0}, {90, 120}), Shade(card.ground, 0.72f),
          ui::ImageShape::Circle);
    c.Scroll(tree, i * 260.0f + 40, c.trackTop - 170 + 6, speed * 0.8f, 90);
  }
  for (int i = 0; i < 10; ++i) {
    Object* post = Shape(c.root, "Post" + std::to_string(i), Placement::At(anchor::TopLeft, {0, 0}, {10, 46}),
                         {0.92f, 0.92f, 0.9f, 1}, ui::ImageShape::Rounded);
    post->GetComponent<ui::Image>()->cornerRadius = 3;
    c.Scroll(post, i * 150.0f, c.trackTop + c.trackH - 8, speed * 1.25f, 10);
  }
}

// The car with its turning hubs, and the dust it kicks up (made first, so it billows behind the car).
void BuildClipCar(const ClipStage& c) {
  HouseAdOverlay::Clip& clip = c.clip;
  for (int i = 0; i < 10; ++i) {
    Object* puff = Shape(c.root, "Dust" + std::to_string(i), Placement::At(anchor::TopLeft, {0, 0}, {40, 40}),
                         Mix(c.card.track, glm::vec4(1), 0.35f), ui::ImageShape::Circle);
    clip.dust.push_back(ObjectRef(puff));
  }
  const glm::vec2 carSize{300, 150};
  clip.carRest = {c.W * 0.38f, c.trackTop + 52 - carSize.y};
  Object* car = PaintCar(c.root, "Car", Placement::At(anchor::TopLeft, clip.carRest, carSize), c.card);
  clip.car = ObjectRef(car);
  for (int i = 0; i < 2; ++i)
    if (Object* hub = car->Find("Wheel" + std::to_string(i) + "/Hub" + std::to_string(i))) clip.hubs.push_back(ObjectRef(hub));
  clip.wheelRadius = 24 * carSize.y / 100;
  clip.hubOrbit = 13 * carSize.y / 100;
  clip.dustOrigin = clip.carRest + glm::vec2(30, carSize.y - 30);
}

// What the viewer reads: the countdown to the reward, the level, the progress; and the card shown once the
// clip has played to its end.
void BuildClipReadouts(const ClipStage& c, double videoSeconds, const std::string& rewardText) {
  HouseAdOverlay::Clip& clip = c.clip;
  const HouseAdCard& card = c.card;
  Object* pill = Shape(c.root, "CountdownPill", Placement::At(anchor::TopLeft, {24, 24}, {250, 44}), {0, 0, 0, 0.55f},
                       ui::ImageShape::Rounded);
  pill->GetComponent<ui::Image>()->cornerRadius = 21;
  AdBadge(pill, {10, 11}, 22);
  clip.countdown = Label(pill, "Countdown", "", 19, Placement::At(anchor::TopLeft, {56, 0}, {190, 44}), kText, true)
                       ->GetComponent<ui::Text>();
  Object* caption = Shape(c.root, "Caption", Placement::At(anchor::BottomLeft, {24, -40}, {560, 86}), {0.03f, 0.04f, 0.06f, 0.78f},
                          ui::ImageShape::Rounded);
  clip.caption = ObjectRef(caption);
  Label(caption, "Badge", card.badge, 15, Placement::At(anchor::TopLeft, {18, 10}, {520, 20}), card.accent, true);
  Label(caption, "Title", card.title, 26, Placement::At(anchor::TopLeft, {18, 28}, {520, 32}), kText, true);
  Label(caption, "Body", card.body, 14, Placement::At(anchor::TopLeft, {18, 60}, {520, 20}), kTextMuted, false);
  Object* bar = ui::CreateSlider(c.root, "Progress", 0, static_cast<float>(videoSeconds), 0,
                                 Placement::Span({0, 1}, {1, 1}, {-48, 10}, {0, -16}), kBadgeColor);
  clip.progress = bar->GetComponent<ui::Slider>();
  // The line on what was earned takes the card's width: a short "+1 coin" large, a game's longer line smaller.
  constexpr float kEndCardWidth = 620, kAmountWidth = kEndCardWidth - 60, kAmountMaxFont = 44;
  const float characters = static_cast<float>(std::max<size_t>(ui::utf8::Length(rewardText), 1));
  const float amountFont = std::min(kAmountMaxFont, kAmountWidth / (characters * 0.64f));
  Object* end = ui::CreatePanel(c.root, "EndCard", Placement::Centered({kEndCardWidth, 210}), kCardColor);
  Label(end, "Title", "Reward earned", 34, Placement::At(anchor::Top, {0, 30}, {kAmountWidth, 44}), kText, true,
        ui::TextAlign::Center);
  Label(end, "Amount", rewardText, amountFont, Placement::At(anchor::Top, {0, 82}, {kAmountWidth, 56}), kBadgeColor, true,
        ui::TextAlign::Center);
  Label(end, "Hint", "Close the video to collect it", 17, Placement::At(anchor::Top, {0, 150}, {kAmountWidth, 26}),
        kTextMuted, false, ui::TextAlign::Center);
  end->SetActive(false);
  clip.endCard = ObjectRef(end);
}

void BuildClip(Object* root, const HouseAdCard& card, double videoSeconds, const std::string& rewardText,
               HouseAdOverlay::Clip& clip) {
  const ClipStage stage{root, card, clip};
  BuildClipSky(stage);
  BuildClipHills(stage);
  BuildClipTrack(stage);
  BuildClipCar(stage);
  BuildClipReadouts(stage, videoSeconds, rewardText);
}

// Does nothing when the object is gone, so animation can go on over a partly destroyed tree.
void Move(const ObjectRef& ref, glm::vec2 topLeft) {
  if (Object* o = ref.Get())
    if (auto* rt = o->GetComponent<ui::RectTransform>()) rt->anchoredPosition = topLeft;
}

}  // namespace

// Computes the whole picture from the time since the start and adds nothing up from frame to
// frame, so a slow or uneven frame rate does not shift the parts against each other.
void HouseAdOverlay::AnimateClip(double seconds) {
  if (!clip_) return;
  Clip& c = *clip_;
  // The drive goes on behind the end card; only the progress stops at the end.
  const float t = static_cast<float>(seconds);
  // The root may be wider than the reference size, and wrapping at the narrower width would make
  // objects appear inside the picture. Until the root has a computed width, the reference width
  // stands in.
  float width = kReference.x;
  if (Object* root = fullScreenRoot_.Get())
    if (auto* rt = root->GetComponent<ui::RectTransform>(); rt && rt->computedRect.z > 0) width = rt->computedRect.z;
  for (const auto& s : c.scrollers) {
    // Wraps round a strip one screen plus the object wide, so each layer loops without a gap or a jump.
    const float span = width + s.width + 200;
    // For a post 10 wide starting at 0 with speed 650, on a screen 1280 wide, the span is 1490.
    // After one second fmod gets -540 and returns it as it is, the next line makes it 950, and the
    // post is moved to 840, which is -650 plus one span.
    float x = std::fmod(s.x - s.speed * t + s.width + 100, span);
    // fmod keeps the sign of its first argument, so once the object has travelled far enough the
    // result is negative and needs one span added.
    if (x < 0) x += span;
    Move(s.object, {x - s.width - 100, s.y});
  }
  // A bumpy track: two bounces of different pitch, a little pitch of the body would need rotation.
  const float bounce = 3.5f * std::sin(t * 9.0f) + 2.0f * std::sin(t * 23.0f + 1.3f);
  Move(c.car, c.carRest + glm::vec2(6 * std::sin(t * 0.7f), bounce));
  // Distance rolled divided by the radius gives radians, so the wheels grip the track: 520 over 36
  // is about 14.4 per second, or 2.3 turns. The lower bound of 1 keeps a radius of zero from
  // dividing.
  const float angle = c.groundSpeed * t / std::max(1.0f, c.wheelRadius);
  // At angle 0 the bolt is straight above the centre, as PaintCar drew it. As y grows downward, a
  // growing angle turns it clockwise, which suits a car driving to the right.
  for (const auto& hub : c.hubs)
    if (Object* o = hub.Get())
      if (auto* rt = o->GetComponent<ui::RectTransform>())
        rt->anchoredPosition = c.hubOrbit * glm::vec2(std::sin(angle), -std::cos(angle));
  for (size_t i = 0; i < c.dust.size(); ++i) {
    Object* puff = c.dust[i].Get();
    if (!puff) continue;
    // Spreads the puffs evenly over one lifetime, 0.11 seconds apart for ten puffs, and the modulo
    // starts each again at the wheel when its time is up. At t = 1 puff 5 has an age of 1.55
    // modulo 1.1, or 0.45 seconds.
    const float age = std::fmod(t + kDustSeconds * static_cast<float>(i) / static_cast<float>(c.dust.size()), kDustSeconds);
    const float u = age / kDustSeconds;
    const float size = 26 + 90 * u;
    if (auto* rt = puff->GetComponent<ui::RectTransform>()) {
      rt->sizeDelta = {size, size};
      // Half the size is taken off because the position is the top left corner; without it a
      // growing puff would swell down and to the right instead of round its centre.
      rt->anchoredPosition = c.dustOrigin + glm::vec2(-c.groundSpeed * 0.55f * age - size * 0.5f, -40 * u - size * 0.5f + bounce);
    }
    // Fades each puff as it ages. The last factor brings all of them in over the first quarter
    // second, as most start in the middle of their life and would otherwise pop up at once.
    if (auto* img = puff->GetComponent<ui::Image>()) img->color.a = 0.55f * (1 - u) * std::min(1.0f, t * 4);
  }
  if (ui::Slider* bar = c.progress.Get()) bar->SetValue(static_cast<float>(std::min(seconds, videoSeconds_)));
  if (ui::Text* text = c.countdown.Get()) {
    // Rounded up, so a 30 second clip at 12.3 seconds still reads 18. The text changes by
    // finished_ and not by this number, so it agrees with the moment the reward is reported.
    const int left = static_cast<int>(std::ceil(videoSeconds_ - seconds));
    text->text = finished_ ? "Reward earned" : "Reward in " + std::to_string(std::max(left, 0)) + " s";
  }
}

// ---------------------------------------------------------------- overlay

HouseAdOverlay* HouseAdOverlay::Create(Engine& engine) {
  Object* o = engine.survivingScene().CreateObject(kObjectName);
  auto* overlay = o->AddComponent<HouseAdOverlay>();
  overlay->BuildCanvases();
  return overlay;
}

void HouseAdOverlay::BuildCanvases() {
  Scene& scene = object().scene();
  // An ad keeps the size it is served at, whatever size the player gives the game's own text and controls.
  Object* banners = ui::CreateCanvas(scene, "HouseAdBanners", kBannerSortOrder, kReference);
  banners->GetComponent<ui::Canvas>()->followsUiScale = false;
  bannerCanvas_ = ObjectRef(banners);
  Object* full = ui::CreateCanvas(scene, "HouseAdFullScreen", kFullScreenSortOrder, kReference);
  full->GetComponent<ui::Canvas>()->modal = true;
  full->GetComponent<ui::Canvas>()->followsUiScale = false;
  full->SetActive(false);
  fullScreenCanvas_ = ObjectRef(full);
}

void HouseAdOverlay::ShowBanner(uint64_t adId, AdSize size, AdPosition position, const HouseAdCard& card) {
  RemoveBanner(adId);
  Banner banner{adId, size, position, card, {}, {}, {}};
  if (BuildBanner(banner)) banners_.push_back(std::move(banner));
}

bool HouseAdOverlay::BuildBanner(Banner& banner) {
  Object* canvas = bannerCanvas_.Get();
  if (!canvas) return false;
  const bool rectangle = banner.size == kMediumRectangleSize;
  Object* root = ui::CreatePanel(canvas, rectangle ? kRectangleName : kBannerName,
                                 BannerPlacement(banner.size, banner.position), kCardColor);
  auto* img = root->GetComponent<ui::Image>();
  img->cornerRadius = rectangle ? 12 : 8;
  img->dropShadow = 10;
  root->AddComponent<ui::RectMask>();
  BuildBannerBody(root, banner.size, banner.card, PressFor(banner.card, false));
  // Last, so it lies over everything of the banner: the dialog's backdrop colour, shown while one is up.
  Object* dim = Shape(root, kDimName, Placement::Fill(), {0, 0, 0, 0}, ui::ImageShape::Rounded);
  dim->GetComponent<ui::Image>()->cornerRadius = img->cornerRadius;
  dim->GetComponent<ui::Image>()->raycastTarget = true;
  dim->SetActive(false);
  banner.root = ObjectRef(root);
  banner.dim = ObjectRef(dim);
  banner.callToAction = ObjectRef(root->Find(kCallToActionName));
  return true;
}

void HouseAdOverlay::SetBannerVisible(uint64_t adId, bool visible) {
  for (auto& banner : banners_)
    if (banner.id == adId)
      if (Object* o = banner.root.Get()) o->SetActive(visible);
}

void HouseAdOverlay::RemoveBanner(uint64_t adId) {
  for (auto& banner : banners_)
    if (banner.id == adId)
      if (Object* o = banner.root.Get()) engine().Destroy(o);
  std::erase_if(banners_, [adId](const Banner& banner) { return banner.id == adId; });
}

void HouseAdOverlay::ReplaceBannerCards(
    const std::function<std::optional<HouseAdCard>(const HouseAdCard&, bool rectangle)>& replace) {
  for (auto& banner : banners_) {
    std::optional<HouseAdCard> card = replace(banner.card, banner.size == kMediumRectangleSize);
    if (!card) continue;
    Object* old = banner.root.Get();
    const bool visible = !old || old->activeSelf();
    if (old) engine().Destroy(old);
    banner.card = std::move(*card);
    if (BuildBanner(banner)) banner.root.Get()->SetActive(visible);
  }
}

std::function<void()> HouseAdOverlay::PressFor(const HouseAdCard& card, bool fullScreen) {
  if (!callsToAction || CallToActionText(card).empty()) return {};
  return [this, card, fullScreen] {
    auto open = onCallToAction;
    // The ad goes first, as its close button would take it: the game leads the player on from an
    // uncovered screen with its clock running again.
    if (fullScreen) CloseFullScreen();
    if (open) open(card);
  };
}

void HouseAdOverlay::DimBanners() {
  const ui::UiSystem* ui = ui::UiSystem::Of(engine());
  const glm::vec4 backdrop = ui ? ui->BackdropUnder(kBannerSortOrder) : glm::vec4(0);
  const bool dimmed = backdrop.a > 0.001f;
  for (const auto& banner : banners_) {
    if (Object* dim = banner.dim.Get()) {
      if (dim->activeSelf() != dimmed) dim->SetActive(dimmed);
      if (dimmed) dim->GetComponent<ui::Image>()->color = backdrop;
    }
    if (Object* cta = banner.callToAction.Get())
      if (auto* button = cta->GetComponent<ui::Button>()) button->interactable = !dimmed;
  }
}

void HouseAdOverlay::HoldGame(bool hold) {
  if (hold == holding_) return;
  holding_ = hold;
  engine().time().SetHeld(hold);
  // The music and the engine's note stop with the game, and play on from there once the ad has gone.
  if (auto* audio = engine().service<audio::AudioDevice>()) audio->SetHeld(hold);
}

namespace {

// Enter or pad A closes the ad once its button is up; the ring shows only to a player on keys or a pad.
void FocusOn(Engine& engine, Object* button) {
  if (auto* ui = ui::UiSystem::Of(engine)) ui->SetFocus(button, ui->UsingKeysOrPad());
}

Object* CloseButton(Object* root, HouseAdOverlay& overlay) {
  Object* close = ui::CreateIconButton(root, HouseAdOverlay::kCloseButtonName, "close",
                                       Placement::At(anchor::TopRight, {-24, 24}, {52, 52}), ui::ButtonStyle::Secondary);
  // The handler keeps a plain reference to the overlay, so the overlay has to outlive the button.
  close->GetComponent<ui::Button>()->Bind("HouseAdOverlay.CloseFullScreen", [&overlay] { overlay.CloseFullScreen(); });
  close->GetComponent<ui::Button>()->navigable = true;
  return close;
}

}  // namespace

void HouseAdOverlay::ShowInterstitial(uint64_t adId, const HouseAdCard& card, double closeDelaySeconds,
                                      std::function<void()> onClosed) {
  ClearFullScreen();
  Object* canvas = fullScreenCanvas_.Get();
  if (!canvas) return;
  Object* root = Shape(canvas, kInterstitialName, Placement::Fill(), {0.02f, 0.03f, 0.05f, 0.94f});
  root->GetComponent<ui::Image>()->raycastTarget = true;
  const glm::vec2 cardSize{960, 560};
  Object* panel = ui::CreatePanel(root, "Card", Placement::Centered(cardSize, {0, 10}), kCardColor);
  panel->AddComponent<ui::RectMask>();
  const float pictureH = 330;
  Object* picture = ui::CreateRect(panel, "Picture", Placement::At(anchor::Top, {0, 0}, {cardSize.x, pictureH}));
  PaintScene(picture, card, {cardSize.x, pictureH}, card.kind != HouseAdCard::Kind::Tip);
  AdBadge(panel, {18, 16}, 24);
  Label(panel, "Badge", card.badge, 18, Placement::At(anchor::TopLeft, {40, pictureH + 22}, {600, 24}), card.accent, true);
  Label(panel, "Title", card.title, 46, Placement::At(anchor::TopLeft, {40, pictureH + 46}, {880, 60}), kText, true);
  Label(panel, "Body", card.body, 20, Placement::At(anchor::TopLeft, {40, pictureH + 112}, {620, 80}), kTextMuted, false,
        ui::TextAlign::Left, true);
  CallToAction(panel, CallToActionText(card), Placement::At(anchor::BottomRight, {-40, -36}, {200, 56}), card.accent, 22,
               PressFor(card, true), true);
  // The close button waits out the delay behind a countdown in the same spot.
  Object* wait = Shape(root, "CloseCountdown", Placement::At(anchor::TopRight, {-24, 24}, {52, 52}), {0, 0, 0, 0.55f},
                       ui::ImageShape::Circle);
  Label(wait, "Text", "", 22, Placement::Fill(), kText, true, ui::TextAlign::Center);
  Object* close = CloseButton(root, *this);
  close->SetActive(closeDelaySeconds <= 0);
  wait->SetActive(closeDelaySeconds > 0);
  if (closeDelaySeconds <= 0) FocusOn(engine(), close);

  closeDelaySeconds_ = closeDelaySeconds;
  Present(FullScreenKind::Interstitial, adId, root, close, nullptr, std::move(onClosed));
}

void HouseAdOverlay::Present(FullScreenKind kind, uint64_t adId, Object* root, Object* close,
                             std::function<void()> onFinished, std::function<void()> onClosed) {
  Object* canvas = fullScreenCanvas_.Get();
  canvas->GetComponent<ui::Canvas>()->cancelButton = ObjectRef(close);
  canvas->SetActive(true);
  fullScreenKind_ = kind;
  fullScreenId_ = adId;
  fullScreenRoot_ = ObjectRef(root);
  shownSeconds_ = 0;
  finished_ = false;
  onFinished_ = std::move(onFinished);
  onClosed_ = std::move(onClosed);
  // The scene under the ad stands still from this frame: its clock, physics and delayed calls wait.
  if (holdsGameWhileShown) HoldGame(true);
  Refresh();  // the countdown and the clip read right from the first frame
}

void HouseAdOverlay::ShowRewarded(uint64_t adId, const HouseAdCard& card, double videoSeconds,
                                  const std::string& rewardText, std::function<void()> onFinished,
                                  std::function<void()> onClosed) {
  ClearFullScreen();
  Object* canvas = fullScreenCanvas_.Get();
  if (!canvas) return;
  Object* root = ui::CreateRect(canvas, kRewardedName, Placement::Fill());
  root->AddComponent<ui::RectMask>();
  clip_ = std::make_shared<Clip>();
  // The lower bound keeps the progress slider's range from being empty when the length is zero or
  // negative. BuildClip gets the bounded value, so the bar fills just when Update ends the clip.
  videoSeconds_ = std::max(0.1, videoSeconds);
  BuildClip(root, card, videoSeconds_, rewardText, *clip_);
  // Visible from the first frame: closing early is the viewer's choice, and forfeits the reward.
  Object* close = CloseButton(root, *this);
  FocusOn(engine(), close);

  Present(FullScreenKind::Rewarded, adId, root, close, std::move(onFinished), std::move(onClosed));
}

void HouseAdOverlay::RemoveFullScreen(uint64_t adId) {
  // The id 0 stands for no ad, as ClearFullScreen leaves it, so a request for 0 must not match the
  // idle state.
  if (fullScreenId_ == adId && adId != 0) ClearFullScreen();
}

void HouseAdOverlay::ClearFullScreen() {
  if (Object* root = fullScreenRoot_.Get()) engine().Destroy(root);
  if (Object* canvas = fullScreenCanvas_.Get()) {
    canvas->GetComponent<ui::Canvas>()->cancelButton = ObjectRef();
    canvas->SetActive(false);
  }
  fullScreenRoot_ = ObjectRef();
  fullScreenKind_ = FullScreenKind::None;
  fullScreenId_ = 0;
  HoldGame(false);
  clip_.reset();
  onFinished_ = nullptr;
  onClosed_ = nullptr;
}

void HouseAdOverlay::CloseFullScreen() {
  if (fullScreenKind_ == FullScreenKind::None) return;
  // Moved out before the clearing, which would wipe it, and called after, so the callback finds
  // the overlay idle and may show the next ad without having it torn down here.
  auto closed = std::move(onClosed_);
  ClearFullScreen();
  if (closed) closed();
}

void HouseAdOverlay::OnDestroy() { HoldGame(false); }

void HouseAdOverlay::ListOperations(OperationList& ops) {
  ops.Add("CloseFullScreen", [this] { CloseIfItCanBeClosed(); });
}

void HouseAdOverlay::CloseIfItCanBeClosed() {
  const Object* root = fullScreenRoot_.Get();
  const Object* close = root ? root->Find(kCloseButtonName) : nullptr;
  if (close && close->activeInHierarchy()) CloseFullScreen();
}

void HouseAdOverlay::Update() {
  if (onFrame) onFrame();
  DimBanners();
  if (fullScreenKind_ == FullScreenKind::None) return;
  shownSeconds_ += engine().time().unscaledDeltaTime();
  if (fullScreenKind_ == FullScreenKind::Rewarded && !finished_ && shownSeconds_ >= videoSeconds_) {
    finished_ = true;
    if (clip_)
      if (Object* end = clip_->endCard.Get()) end->SetActive(true);
    if (onFinished_) onFinished_();
  }
  Refresh();
}

// Brings the widgets in line with shownSeconds_ and does not advance it, which is why Present can
// call it at time 0.
void HouseAdOverlay::Refresh() {
  Object* root = fullScreenRoot_.Get();
  if (!root) return;
  if (fullScreenKind_ == FullScreenKind::Rewarded) return AnimateClip(shownSeconds_);
  const bool canClose = shownSeconds_ >= closeDelaySeconds_;
  Object* close = root->Find(kCloseButtonName);
  Object* wait = root->Find("CloseCountdown");
  // Acts only when the state changes, so the focus is moved to the button once and not pulled back
  // on every frame.
  if (close && close->activeSelf() != canClose) {
    close->SetActive(canClose);
    if (canClose) FocusOn(engine(), close);
  }
  if (wait) {
    if (wait->activeSelf() == canClose) wait->SetActive(!canClose);
    // Rounded up and held at 1 or more, so the countdown never shows 0 before the button replaces
    // it: a delay of 5 at 3.2 seconds leaves 1.8 and reads 2.
    if (auto* text = wait->GetComponentInChildren<ui::Text>())
      text->text = std::to_string(std::max(1, static_cast<int>(std::ceil(closeDelaySeconds_ - shownSeconds_))));
  }
}

}  // namespace mud::ads
