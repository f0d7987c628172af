/*
 * Checks how canvas size, anchors, pivots and fitting components turn placements into rectangles.
 * Apart from the scale table at the top, the tests build a scene through Build, change the screen
 * size or a component, run ui.Layout or Tick, and then read the outcome. Two results are compared:
 * computedRect, in the canvas's reference pixels, and ui.ScreenRectOf, in drawable pixels after
 * canvas scaling and animation. Rects are x, y, width, height, with y growing downwards from the
 * top left. The order change, lay out, read matters, because a new value reaches the rects through
 * a layout pass.
 */
#include <cmath>

#include "ui_fixture.h"

namespace mud::ui::test {
namespace {

// The scale is the width ratio to the power 1 - match, times the height ratio to the power match.
// For 2560x1080 the ratios are 4/3 and 1, so match 0.5 gives sqrt(4/3), about 1.1547. A plain
// average would give 1.1667, which the 1e-4 tolerance rejects.
TEST(CanvasScale, BlendsWidthAndHeightMatchesInLogSpace) {
  const glm::vec2 ref{1920, 1080};
  struct Case {
    glm::vec2 screen;
    float match;
    float scale;
  };
  const Case cases[] = {
      {{1920, 1080}, 0.5f, 1.0f},
      {{1280, 720}, 0.5f, 2.0f / 3.0f},
      {{3840, 2160}, 0.0f, 2.0f},
      {{2560, 1080}, 1.0f, 1.0f},           // height match ignores the extra width
      {{2560, 1080}, 0.0f, 4.0f / 3.0f},    // width match scales up
      {{2560, 1080}, 0.5f, std::sqrt(4.0f / 3.0f)},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(CanvasScaleFor(c.screen, ref, c.match), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
}

// One rect under the canvas (or under a stretched panel), laid out at two canvas sizes.
struct LayoutCase {
  // Doubles as the suffix of the generated test name, so two cases must still differ once
  // punctuation and spaces have become underscores.
  const char* name;
  Placement placement;
  bool inPanel;            // child of a panel stretched with a 20 px margin
  glm::vec4 at1920;        // canvas 1920x1080
  glm::vec4 at2560;        // canvas 2560x1080 (ultrawide, matching height)
};

// Expected values are worked by hand. Bottom-right corner: x = 1920 - 40 - 200 = 1680 and y = 1080
// - 30 - 80 = 970. Pivot off centre: the anchor plus offset is (1060, 490), and pivot (0, 1) puts
// the bottom left corner there, so y = 490 - 200 = 290. Top bar: a size of -100 on a stretched
// axis means 100 less than the span, 1820, centred at x = 50. Inside the panel, edges count from
// 1900 and 1060, so x = 1900 - 10 - 100 = 1790.
const LayoutCase kLayoutCases[] = {
    {"centred", Placement::Centered({400, 100}), false, {760, 490, 400, 100}, {1080, 490, 400, 100}},
    {"top-left corner", Placement::At(anchor::TopLeft, {40, 30}, {200, 80}), false, {40, 30, 200, 80},
     {40, 30, 200, 80}},
    {"bottom-right corner", Placement::At(anchor::BottomRight, {-40, -30}, {200, 80}), false,
     {1680, 970, 200, 80}, {2320, 970, 200, 80}},
    {"stretch with margin", Placement::Fill(20), false, {20, 20, 1880, 1040}, {20, 20, 2520, 1040}},
    {"top bar stretched across", Placement::Span({0, 0}, {1, 0}, {-100, 120}, {0, 10}, {0.5f, 0}), false,
     {50, 10, 1820, 120}, {50, 10, 2460, 120}},
    {"pivot off centre", Placement::At(anchor::Center, {100, -50}, {300, 200}, {0, 1}), false,
     {1060, 290, 300, 200}, {1380, 290, 300, 200}},
    {"right third of the screen", Placement::Span({2.0f / 3, 0}, {1, 1}), false, {1280, 0, 640, 1080},
     {1706.6667f, 0, 853.3333f, 1080}},
    {"bottom-right inside a panel", Placement::At(anchor::BottomRight, {-10, -10}, {100, 50}), true,
     {1790, 1000, 100, 50}, {2430, 1000, 100, 50}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTable : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

// The same scene is laid out at both sizes in turn, so the second pass also shows that nothing
// from the first one sticks.
TEST_P(LayoutTable, ComputesRectsFromAnchorsPivotAndSize) {
  const LayoutCase c = GetParam();
  Build([&c](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    // Both screens are 1080 high, so matching height gives scale 1 on each. The wider screen then
    // adds 640 reference pixels of canvas width instead of enlarging the content, and the same
    // expected rect serves for layout and drawing.
    canvas->GetComponent<Canvas>()->matchWidthOrHeight = 1.0f;
    Object* parent = c.inPanel ? CreatePanel(canvas, "Panel", Placement::Fill(20)) : canvas;
    CreateRect(parent, "Probe", c.placement);
  });
  struct Screen {
    glm::vec2 size;
    glm::vec4 expected;
  };
  for (const Screen& sc : {Screen{{1920, 1080}, c.at1920}, Screen{{2560, 1080}, c.at2560}}) {
    screen = sc.size;
    ui.Layout(engine, screen);
    const glm::vec4 r = Obj("Probe")->GetComponent<RectTransform>()->computedRect;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], sc.expected[i], 0.01f) << c.name << " at " << sc.size.x << " [" << i << "]";
    // Height matching keeps one reference pixel per drawable pixel on both screens.
    const auto drawn = ui.ScreenRectOf(*Obj("Probe"));
    // ASSERT leaves the test here when there is no rect, because the next line dereferences the
    // result.
    ASSERT_TRUE(drawn);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((*drawn)[i], sc.expected[i], 0.01f) << c.name;
  }
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the readable
// name is rewritten: "top-left corner" becomes "top_left_corner".
INSTANTIATE_TEST_SUITE_P(Placements, LayoutTable, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // The cast to unsigned char below matters because std::isalnum is
                           // undefined for negative char values.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// 1280x720 has the reference's 16:9 shape, so width and height both give 2/3 and the match setting
// has no influence. The probe at 30, 60 sized 300 by 90 is therefore drawn at 20, 40 sized 200 by
// 60, while computedRect keeps the unscaled numbers.
TEST_F(UiFixture, SmallerScreenScalesReferencePixelsDown) {
  Build([](Scene& s) { CreateRect(CreateCanvas(s, "Canvas"), "Probe", Placement::At(anchor::TopLeft, {30, 60}, {300, 90})); });
  screen = {1280, 720};
  ui.Layout(engine, screen);
  const glm::vec4 layout = Obj("Probe")->GetComponent<RectTransform>()->computedRect;
  EXPECT_NEAR(layout.x, 30, 1e-3f) << "layout stays in reference pixels";
  const glm::vec4 drawn = *ui.ScreenRectOf(*Obj("Probe"));
  EXPECT_NEAR(drawn.x, 20, 1e-3f);
  EXPECT_NEAR(drawn.y, 40, 1e-3f);
  EXPECT_NEAR(drawn.z, 200, 1e-3f);
  EXPECT_NEAR(drawn.w, 60, 1e-3f);
  EXPECT_NEAR(ui.CanvasScaleOf(*Obj("Probe")), 2.0f / 3.0f, 1e-5f);
}

// A fitted canvas keeps a row of panels laid out edge to edge at 16:9 apart on narrower and wider
// screens, where the blended scale would push the outer ones over the middle one (4:3) or off it.
TEST_F(UiFixture, FittedCanvasKeepsEdgeAnchoredPanelsApartOnEveryAspect) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    canvas->GetComponent<Canvas>()->fitReference = true;
    // At the reference size West spans 80 to 600, Middle 610 to 1310 and East 1360 to 1840,
    // leaving gaps of 10 and 50. At 800x600 an even blend would scale by about 0.481 and leave
    // some 1663 reference pixels across. Middle would then start near 481, under West's right edge
    // at 600.
    CreateRect(canvas, "West", Placement::At(anchor::Left, {80, 0}, {520, 520}, {0, 0.5f}));
    CreateRect(canvas, "Middle", Placement::Centered({700, 520}));
    CreateRect(canvas, "East", Placement::At(anchor::Right, {-80, 0}, {480, 520}, {1, 0.5f}));
  });
  const glm::vec2 screens[] = {{1920, 1080}, {800, 600}, {1280, 1024}, {800, 500}, {2560, 1080}, {200, 100}};
  for (glm::vec2 size : screens) {
    screen = size;
    ui.Layout(engine, screen);
    const glm::vec4 w = *ui.ScreenRectOf(*Obj("West")), m = *ui.ScreenRectOf(*Obj("Middle")),
                    e = *ui.ScreenRectOf(*Obj("East"));
    EXPECT_LE(w.x + w.z, m.x) << size.x << "x" << size.y;
    EXPECT_LE(m.x + m.z, e.x) << size.x << "x" << size.y;
    EXPECT_GE(w.x, 0.0f) << size.x << "x" << size.y;
    // The small slack absorbs rounding where a scaled edge lands on the screen's border.
    EXPECT_LE(e.x + e.z, size.x + 1e-3f) << size.x << "x" << size.y;
    EXPECT_LE(m.y + m.w, size.y + 1e-3f) << size.x << "x" << size.y;
  }
}

// An empty ScreenRectOf is how the tests see that an object was left out of the layout. Inner and
// OtherProbe keep their own active flags throughout; what hides them is an inactive ancestor.
TEST_F(UiFixture, HiddenSubtreesAndInactiveCanvasesAreNotLaidOut) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    Object* panel = CreatePanel(canvas, "Panel", Placement::Fill());
    CreateButton(panel, "Inner", "Go", Placement::Centered({300, 90}));
    Object* other = CreateCanvas(s, "OtherCanvas");
    CreateRect(other, "OtherProbe", Placement::Fill());
    // Switched off while the scene is still being built, so OtherProbe is inactive from the first
    // layout on.
    other->SetActive(false);
  });
  EXPECT_TRUE(ui.ScreenRectOf(*Obj("Inner")));
  EXPECT_FALSE(ui.ScreenRectOf(*Obj("OtherProbe")));
  Obj("Panel")->SetActive(false);
  // Inner had a rect a moment ago, so this pass also has to drop old results, not merely skip
  // computing new ones.
  ui.Layout(engine, screen);
  EXPECT_FALSE(ui.ScreenRectOf(*Obj("Inner")));
  EXPECT_FALSE(ui.ScreenRectOf(*Obj("Panel")));
}

TEST_F(UiFixture, AnimationsMoveTheDrawnRectButNotTheLayout) {
  Build([](Scene& s) {
    Object* panel = CreatePanel(CreateCanvas(s, "Canvas"), "Panel", Placement::Centered({400, 200}));
    auto* anim = panel->AddComponent<AnimationPlayer>();
    anim->clips.push_back({"Pop", 0.5f, AnimationPlayer::Effect::PopIn});
    anim->clips.push_back({"Rise", 1.0f, AnimationPlayer::Effect::FloatUpFade});
    // The default clip starts by itself, which is why the first rect read below is already
    // shrunken. Rise waits for the explicit Play call.
    anim->defaultClip = "Pop";
  });
  // One frame into the pop the panel is drawn smaller around its centre; the layout is unchanged.
  const glm::vec4 early = *ui.ScreenRectOf(*Obj("Panel"));
  EXPECT_LT(early.z, 400);
  // The width is still changing here, so the check uses the centre: x + width / 2 stays at 960,
  // half of 1920, if the pop scales about the middle.
  EXPECT_NEAR(early.x + early.z / 2, 960, 0.01f);
  EXPECT_NEAR(Obj("Panel")->GetComponent<RectTransform>()->computedRect.z, 400, 1e-4f);
  // These ticks must together outlast the pop's 0.5 seconds. A shorter frame step in the fixture
  // would call for more of them.
  for (int i = 0; i < 40; ++i) Tick();
  const glm::vec4 done = *ui.ScreenRectOf(*Obj("Panel"));
  EXPECT_NEAR(done.z, 400, 0.01f) << "a finished pop holds full size";

  Obj("Panel")->GetComponent<AnimationPlayer>()->Play("Rise");
  for (int i = 0; i < 30; ++i) Tick();
  const glm::vec4 risen = *ui.ScreenRectOf(*Obj("Panel"));
  EXPECT_LT(risen.y, done.y - 40) << "a floating notice rises as it fades";
}

// The tag is placed with a width of 10, which the fitter replaces by one derived from the measured
// text and the padding. A result above 40 therefore cannot come from the placement.
TEST_F(UiFixture, ContentFitterSizesToItsText) {
  Build([](Scene& s) {
    Object* tag = CreatePanel(CreateCanvas(s, "Canvas"), "Tag", Placement::At(anchor::Bottom, {0, -100}, {10, 80}));
    tag->AddComponent<ContentFitter>()->paddingX = 40;
    CreateText(tag, "Text", "short", 36, Placement::Fill());
  });
  const float shortWidth = Obj("Tag")->GetComponent<RectTransform>()->computedRect.z;
  // The string is written straight into the component with no further notice, so the next layout
  // pass has to measure it again.
  Obj("Tag/Text")->GetComponent<Text>()->text = "a much longer message for the player";
  ui.Layout(engine, screen);
  const glm::vec4 longRect = Obj("Tag")->GetComponent<RectTransform>()->computedRect;
  EXPECT_GT(shortWidth, 40);
  EXPECT_GT(longRect.z, shortWidth * 3);
  // Growth has to spread to both sides of the anchor at 960. Widening to the right alone would
  // pass the width check and fail here.
  EXPECT_NEAR(longRect.x + longRect.z / 2, 960, 0.01f) << "stays centred on its anchor";
}

// The player's UI size: a following canvas draws its reference pixels larger or smaller, its full-screen
// rects still fill the screen, and a canvas that keeps its own size (the ads) does not change.
TEST_F(UiFixture, UiScaleGrowsWhatSitsInTheScreenButNotTheScreenItself) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    CreateRect(canvas, "Screen", Placement::Fill());
    CreateRect(canvas, "Corner", Placement::At(anchor::TopRight, {-40, 30}, {300, 100}));
    // This canvas takes the test's screen size as its reference, so its scale is 1 and the 320
    // wide banner covers exactly 320 drawable pixels.
    Object* fixed = CreateCanvas(s, "Fixed", 10, {1280, 720});
    fixed->GetComponent<Canvas>()->followsUiScale = false;
    CreateRect(fixed, "Banner", Placement::At(anchor::TopRight, {0, 0}, {320, 50}));
  });
  screen = {1280, 720};
  struct Case {
    float uiScale;
    float cornerWidthPx;
  } cases[] = {{1.0f, 200}, {1.5f, 300}, {0.75f, 150}, {3.0f, 300} /* at most 1.5 */, {0.1f, 150}};
  for (const Case& c : cases) {
    ui.SetUiScale(c.uiScale);
    ui.Layout(engine, screen);
    const glm::vec4 full = *ui.ScreenRectOf(*Obj("Screen")), corner = *ui.ScreenRectOf(*Obj("Corner"));
    EXPECT_NEAR(full.z, 1280, 1e-2f) << c.uiScale;
    EXPECT_NEAR(full.w, 720, 1e-2f) << c.uiScale;
    EXPECT_NEAR(corner.z, c.cornerWidthPx, 1e-2f) << c.uiScale;
    // The 40 pixel margin scales with the rect. At width 200 it is 40 * 200 / 300, about 26.7, so
    // the right edge lies near 1253.3; at width 300 it lies at 1240.
    EXPECT_NEAR(corner.x + corner.z, 1280 - 40 * c.cornerWidthPx / 300, 1e-2f) << "still in its corner at " << c.uiScale;
    EXPECT_NEAR(ui.ScreenRectOf(*Obj("Banner"))->z, 320, 1e-2f) << "an ad keeps its size at " << c.uiScale;
  }
  // NaN compares false with everything, so an ordinary range limit can let it through. The loop
  // ended on 0.1, held at 0.75, so reading 1.0 shows a real reset and not a leftover value.
  ui.SetUiScale(std::nanf(""));
  EXPECT_EQ(ui.uiScale(), 1.0f);
}

// A panel too big for its parent: Shrink draws it smaller as one, moved in from the edge it crossed;
// Resize narrows its own rect so children anchored to its edges come in with them; either way nothing
// crosses the parent's margin, and one that fits is left as it is.
TEST_F(UiFixture, FitInParentKeepsAPanelInsideItsParent) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    Object* shrink = CreatePanel(canvas, "Shrink", Placement::At(anchor::Left, {100, 0}, {1600, 400}, {0, 0.5f}));
    // No mode is set here or on Small, so both use the default one, which shrinks.
    shrink->AddComponent<FitInParent>()->marginPx = 20;
    CreateButton(shrink, "ShrinkButton", "GO", Placement::At(anchor::BottomRight, {-10, -10}, {300, 90}, {1, 1}));
    Object* resize = CreatePanel(canvas, "Resize", Placement::Centered({1600, 1000}));
    auto* fit = resize->AddComponent<FitInParent>();
    fit->mode = FitInParent::Mode::Resize;
    fit->marginPx = 20;
    CreateButton(resize, "ResizeButton", "GO", Placement::At(anchor::TopRight, {-10, 10}, {300, 90}, {1, 0}));
    Object* small = CreatePanel(canvas, "Small", Placement::Centered({200, 100}));
    small->AddComponent<FitInParent>();
  });
  const auto inside = [](glm::vec4 r, glm::vec4 in) {
    return r.x >= in.x - 0.01f && r.y >= in.y - 0.01f && r.x + r.z <= in.x + in.z + 0.01f && r.y + r.w <= in.y + in.w + 0.01f;
  };
  // At 1.0 the canvas is 1920x1080 reference pixels and both large panels fit. At 1.5 it is
  // 1280x720, where Shrink, spanning 100 to 1700, and Resize, 1600 by 1000, would both overflow.
  for (float uiScale : {1.0f, 1.5f}) {
    ui.SetUiScale(uiScale);
    screen = {1280, 720};
    ui.Layout(engine, screen);
    // Drawable pixels per reference pixel: 2/3 at UI scale 1.0 and exactly 1 at 1.5. The room at
    // 1.5 is thus 20, 20, 1240, 680.
    const float k = 720.0f / 1080.0f * uiScale;
    const glm::vec4 room{20 * k, 20 * k, 1280 - 40 * k, 720 - 40 * k};
    for (const char* name : {"Shrink", "ShrinkButton", "Resize", "ResizeButton"})
      EXPECT_TRUE(inside(*ui.ScreenRectOf(*Obj(name)), room)) << name << " at " << uiScale;
    const glm::vec4 shrunk = *ui.ScreenRectOf(*Obj("Shrink"));
    // The panel is authored 1600 by 400, so a uniform scale keeps the ratio of 4 whatever the
    // size.
    EXPECT_NEAR(shrunk.z / shrunk.w, 4.0f, 1e-3f) << "shrunk as one, its shape kept";
    EXPECT_TRUE(inside(*ui.ScreenRectOf(*Obj("ShrinkButton")), shrunk)) << "its children shrink with it";
    const glm::vec4 resized = Obj("Resize")->GetComponent<RectTransform>()->computedRect;
    // Resize changes the layout itself, so computedRect is read. With k = 1 the room is 1280 - 40
    // = 1240; with k = 2/3 it is 1880 and the designed 1600 stays.
    EXPECT_NEAR(resized.z, std::min(1600.0f, 1280 / k - 40), 1e-2f) << "as designed, or as wide as there is room";
    const glm::vec4 button = *ui.ScreenRectOf(*Obj("ResizeButton"));
    EXPECT_NEAR(button.z, 300 * k, 1e-2f) << "a resized card's children keep their size";
    // The button keeps its 10 pixel inset from the narrowed right edge, which shows that children
    // are laid out after the parent's new width is known.
    EXPECT_NEAR(button.x + button.z, ui.ScreenRectOf(*Obj("Resize"))->x + ui.ScreenRectOf(*Obj("Resize"))->z - 10 * k, 1e-2f);
    EXPECT_NEAR(ui.ScreenRectOf(*Obj("Small"))->z, 200 * k, 1e-2f) << "one that fits is left alone";
  }
}

// A line too long for its button is drawn smaller until it fits; a short one keeps its size; a text that
// does not ask for it is never touched.
TEST_F(UiFixture, ShrinkToFitNarrowsOnlyTheLineThatWouldOverflow) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    CreateButton(canvas, "Long", "A LABEL FAR TOO LONG FOR ITS BUTTON", Placement::Centered({200, 80}, {0, -200}));
    CreateButton(canvas, "Short", "GO", Placement::Centered({200, 80}));
    CreateText(canvas, "Plain", "A LABEL FAR TOO LONG FOR ITS RECT", 30, Placement::Centered({200, 80}, {0, 200}));
  });
  // CreateButton puts its text in a child named Label, and that text shrinks to fit without
  // further setup here. Plain comes from CreateText with a line of similar length in a rect of the
  // same size, so the setting makes the difference.
  const Text& longLabel = *Obj("Long/Label")->GetComponent<Text>();
  EXPECT_LT(longLabel.ShownFontSize(), longLabel.fontSize);
  // Measured at the size actually shown, with half a pixel of slack for rounding in the glyph
  // widths.
  EXPECT_LE(ui.MeasureText(longLabel.text, longLabel.ShownFontSize(), longLabel.bold).x,
            Obj("Long/Label")->GetComponent<RectTransform>()->computedRect.z + 0.5f);
  const Text& shortLabel = *Obj("Short/Label")->GetComponent<Text>();
  EXPECT_EQ(shortLabel.ShownFontSize(), shortLabel.fontSize);
  EXPECT_EQ(Obj("Plain")->GetComponent<Text>()->ShownFontSize(), 30.0f);
}

// A view over content taller than itself: the content is laid out scrolled and measured, the scroll stays
// within it, what is scrolled out is not hit, and the wheel and the focus move it.
TEST_F(UiFixture, ScrollViewScrollsItsChildrenWithinTheirHeight) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    Object* view = CreateRect(canvas, "View", Placement::At(anchor::TopLeft, {100, 100}, {600, 400}, {0, 0}));
    view->AddComponent<RectMask>();
    view->AddComponent<ScrollView>();
    for (int i = 0; i < 10; ++i)
      CreateButton(view, "Row" + std::to_string(i), "ROW", Placement::At(anchor::TopLeft, {0, i * 100.0f}, {600, 80}, {0, 0}));
  });
  auto& sv = *Obj("View")->GetComponent<ScrollView>();
  // Rows start 100 apart and are 80 high, so the last one ends at 9 * 100 + 80 = 980, and the view
  // adds its bottom padding.
  EXPECT_NEAR(sv.contentHeight, 980 + sv.bottomPaddingPx, 1e-3f);
  EXPECT_NEAR(sv.viewHeight, 400, 1e-3f);
  EXPECT_TRUE(sv.CanScroll());
  const glm::vec2 inView{400, 260};  // over Row1 (200..280) at the top
  EXPECT_EQ(ui.HitTest(inView), Obj("Row1"));
  // Unscrolled, Row5 spans 600 to 680 and does contain this point, but the mask ends at 500.
  EXPECT_EQ(ui.HitTest({400, 650}), nullptr) << "Row5 lies under the view's edge: not hit";

  sv.scrollY = 250;
  ui.Layout(engine, screen);
  EXPECT_NEAR(Obj("Row3")->GetComponent<RectTransform>()->computedRect.y, 100 + 300 - 250, 1e-3f);
  EXPECT_EQ(ui.HitTest(inView), Obj("Row4")) << "Row4 now lies at 250..330";
  // The limit is applied during layout and written back to scrollY, so a script may store an out
  // of range value and read the corrected one after the pass.
  sv.scrollY = 5000;
  ui.Layout(engine, screen);
  EXPECT_NEAR(sv.scrollY, sv.contentHeight - sv.viewHeight, 1e-3f) << "never scrolled past the end";
  sv.scrollY = -50;
  ui.Layout(engine, screen);
  EXPECT_EQ(sv.scrollY, 0.0f);

  Tick([](input::InputState& in) {
    in.InjectMouseMove({400, 300});
    in.InjectWheel(-2.0f);  // towards the player: down the content
  });
  EXPECT_NEAR(sv.scrollY, 2 * sv.wheelStepPx, 1e-3f);
  Tick([](input::InputState& in) {
    in.InjectMouseMove({900, 300});  // beside the view
    in.InjectWheel(1.0f);
  });
  EXPECT_NEAR(sv.scrollY, 2 * sv.wheelStepPx, 1e-3f) << "the wheel scrolls only the view under the pointer";

  // Setting the focus is followed by a tick, since the scroll is checked after a frame has run.
  // Row9 starts 900 below the view's top, well outside its 400 height.
  ui.SetFocus(Obj("Row9"));
  Tick();
  const glm::vec4 last = *ui.ScreenRectOf(*Obj("Row9")), view = *ui.ScreenRectOf(*Obj("View"));
  EXPECT_LE(last.y + last.w, view.y + view.w + 0.01f) << "the focused row is scrolled into view";
  EXPECT_GE(last.y, view.y - 0.01f);
  ui.SetFocus(Obj("Row0"));
  Tick();
  EXPECT_EQ(sv.scrollY, 0.0f);
}

}  // namespace
}  // namespace mud::ui::test
