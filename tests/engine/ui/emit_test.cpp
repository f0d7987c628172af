// What Emit puts into the renderer's draw list, checked on the CPU (no GL): text lands in its rect
// by its alignment, hidden widgets draw nothing, the focus ring appears with keyboard navigation.
#include <cmath>
#include <memory>

#include "engine/render/font.h"
#include "engine/render/ui_draw_list.h"
#include "ui_fixture.h"

namespace mud::ui::test {
namespace {

// Each test builds a scene through the fixture, calls Draw() to emit it into a UiDrawList, and
// checks the resulting commands, indices and vertices instead of rendered pixels. Several tests
// fold the glyph vertices into one box with GlyphBounds and compare it with the rect the widget
// was given; others compare vertex counts between two states. Draw() clears the list first, so a
// count or box needed later must be saved before the next call. After a change of screen size,
// Tick() has to run before Draw().
struct Bounds {
  // Starts inverted, so the first point folded in replaces both corners.
  glm::vec2 min{1e9f}, max{-1e9f};
  // Cleared by GlyphBounds alone; a box filled by hand, like the dot further down, leaves it true.
  bool empty = true;
};

// Merges the glyphs of all texts in the list into one box, so a test that measures a text must
// draw only that text.
Bounds GlyphBounds(const UiDrawList& list) {
  Bounds b;
  for (const UiDrawCmd& cmd : list.Commands()) {
    if (cmd.fill != UiFill::Glyphs) continue;
    for (uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; ++i) {
      // Indices address the whole vertex list; no offset per command is added.
      const glm::vec2 p = list.Vertices()[list.Indices()[i]].positionPx;
      b.min = glm::min(b.min, p);
      b.max = glm::max(b.max, p);
      b.empty = false;
    }
  }
  return b;
}

class Emit : public UiFixture {
protected:
  void SetUp() override {
    fonts = FontSet::LoadDefault();
    // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so no test meets the
    // null list.
    if (!fonts) GTEST_SKIP() << "no DejaVu fonts on this machine";
    list = std::make_unique<UiDrawList>(fonts.get());
  }
  void Draw() {
    list->Clear(screen);
    ui.Emit(*list);
  }
  // Declared before the list, which holds a raw pointer to it: members are destroyed in reverse
  // order, so the list goes first.
  std::unique_ptr<FontSet> fonts;
  std::unique_ptr<UiDrawList> list;
};

// A text far longer than any screen holds (a name from a damaged store) is cut before layout: the frame
// draws at most the cap, with "…" to show the cut, and text within the cap draws whole.
TEST_F(Emit, TextIsCutToTheShownMaximum) {
  const std::string huge(1 << 20, 'n');
  Build([&](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    CreateText(canvas, "Name", huge, 30, Placement::At(anchor::TopLeft, {0, 0}, {1900, 60}),
               {.align = TextAlign::Left, .shadow = false});
  });
  // A glyph quad is two triangles, so 12 indices count as 2 glyphs.
  auto glyphs = [&] {
    size_t quads = 0;
    for (const UiDrawCmd& cmd : list->Commands())
      if (cmd.fill == UiFill::Glyphs) quads += cmd.indexCount / 6;
    return quads;
  };
  Draw();
  EXPECT_LE(glyphs(), Text::kMaxShownCharacters);
  // The upper bound alone would also pass if nothing were drawn.
  EXPECT_GE(glyphs(), Text::kMaxShownCharacters - 1) << "cut, not dropped";
  // Exactly at the cap nothing may be cut, hence equality here instead of a range.
  Obj("Name")->GetComponent<Text>()->text = std::string(Text::kMaxShownCharacters, 'n');
  Draw();
  EXPECT_EQ(glyphs(), Text::kMaxShownCharacters);
}

TEST_F(Emit, TextSitsInsideItsRectByAlignment) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    CreateText(canvas, "Title", "LEVEL 3", 60, Placement::At(anchor::TopLeft, {200, 100}, {800, 120}),
               {.shadow = false});
  });
  auto* text = Obj("Title")->GetComponent<Text>();
  // 15 pixels at this font size.
  const float tolerance = 60 * 0.25f;  // glyph quads carry the distance field's padding
  struct Case {
    TextAlign align;
    float expectedCenterX;
  };
  // The rect spans x 200 to 1000, so a width of 240 would put the centre at 320 for left and 880
  // for right alignment.
  const float width = fonts->MeasureText(60, "LEVEL 3", false).x;
  for (const Case c : {Case{TextAlign::Left, 200 + width / 2}, Case{TextAlign::Center, 600},
                       Case{TextAlign::Right, 1000 - width / 2}}) {
    text->align = c.align;
    Draw();
    const Bounds b = GlyphBounds(*list);
    // An empty box still holds its inverted start values, which would make the checks below
    // meaningless.
    ASSERT_FALSE(b.empty);
    EXPECT_GE(b.min.x, 200 - tolerance);
    EXPECT_LE(b.max.x, 1000 + tolerance);
    EXPECT_GE(b.min.y, 100 - tolerance);
    EXPECT_LE(b.max.y, 220 + tolerance);
    // Padding on opposite sides largely cancels in the midpoint, so this tolerance can be tighter
    // than the one for the edges.
    EXPECT_NEAR((b.min.x + b.max.x) / 2, c.expectedCenterX, 6) << static_cast<int>(c.align);
    EXPECT_NEAR((b.min.y + b.max.y) / 2, 160, 8) << "vertically centred";
  }
}

TEST_F(Emit, TextScalesWithTheCanvas) {
  Build([](Scene& s) {
    CreateText(CreateCanvas(s, "Canvas"), "Title", "GO", 100, Placement::Centered({400, 200}), {.shadow = false});
  });
  Draw();
  const Bounds big = GlyphBounds(*list);
  screen = {960, 540};
  Tick();
  Draw();
  const Bounds small = GlyphBounds(*list);
  EXPECT_NEAR(small.max.x - small.min.x, (big.max.x - big.min.x) / 2, 3);
  // The rect is centred, so the text's middle moves to half of the new 960 pixel width.
  EXPECT_NEAR((small.min.x + small.max.x) / 2, 480, 3);
}

TEST_F(Emit, HiddenWidgetsDrawNothing) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    Object* panel = CreatePanel(canvas, "Panel", Placement::Centered({800, 600}));
    CreateText(panel, "Body", "Paused", 50, Placement::Fill());
    CreateSlider(panel, "Bar", 0, 1, 0.5f, Placement::At(anchor::Bottom, {0, -40}, {600, 30}));
  });
  Draw();
  // Saved before the list is cleared, and checked at the end so that the empty list cannot pass
  // merely because the panel never drew.
  const size_t withPanel = list->Vertices().size();
  EXPECT_FALSE(GlyphBounds(*list).empty);
  // Only the parent is switched off; its text and slider must vanish with it.
  Obj("Panel")->SetActive(false);
  Draw();
  EXPECT_TRUE(list->Empty());
  EXPECT_GT(withPanel, 0u);
}

TEST_F(Emit, FocusRingAppearsOnlyWhileNavigatingWithKeys) {
  Build([](Scene& s) { CreateButton(CreateCanvas(s, "Canvas"), "Play", "PLAY", Placement::Centered({400, 100})); });
  Draw();
  const size_t plain = list->Vertices().size();
  Press("Down");
  Draw();
  EXPECT_GT(list->Vertices().size(), plain) << "the ring adds an outline";
}

TEST_F(Emit, WordWrapBreaksLongTextToTheRectWidth) {
  Build([](Scene& s) {
    CreateText(CreateCanvas(s, "Canvas"), "Body",
               "Accept the terms of service to race on every track of the valley, in rain and in mud.", 40,
               Placement::Centered({600, 400}), {.shadow = false, .wordWrap = true});
  });
  Draw();
  const Bounds b = GlyphBounds(*list);
  EXPECT_LE(b.max.x - b.min.x, 600 + 20);
  // More than 100 pixels, which a single line of size 40 does not reach.
  EXPECT_GT(b.max.y - b.min.y, 40 * 2.5f) << "several lines";
}


TEST_F(Emit, CaretShowsWhileEditingAndBlinks) {
  Build([](Scene& s) {
    CreateInputField(CreateCanvas(s, "Canvas"), "inputField", "Your name", 20, Placement::Centered({600, 90}));
  });
  ASSERT_TRUE(ui.Activate(*Obj("inputField")));
  Type("Max");
  // Ticks until the unscaled clock is in the wanted part of the second, then draws: phase 0.3
  // counts as on, 0.7 as off. If the phase already fits, no tick runs; after 120 ticks it draws
  // regardless.
  auto countAt = [this](bool caretPhase) {
    // The caret is on for the first 0.55 s of every real second.
    for (int i = 0; i < 120; ++i) {
      const double phase = std::fmod(engine.time().unscaledTime(), 1.0);
      if ((phase < 0.55) == caretPhase) break;
      Tick();
    }
    Draw();
    return list->Vertices().size();
  };
  const size_t on = countAt(true);
  const size_t off = countAt(false);
  EXPECT_GT(on, off);
  Press("Return");  // submitted: no caret at all
  // Equal counts in both phases show that nothing blinks any more.
  EXPECT_EQ(countAt(true), countAt(false));
}

TEST_F(Emit, FillAmountClipsAnImageFromTheLeft) {
  Build([](Scene& s) {
    Object* bar = CreateImage(CreateCanvas(s, "Canvas"), "Fill", Placement::At(anchor::TopLeft, {100, 100}, {800, 40}),
                              {0.2f, 0.8f, 1, 1}, ImageShape::Rounded);
    // A quarter of 800 is 200, so the clip should start at the image's left edge, x 100, and be
    // 200 wide.
    bar->GetComponent<Image>()->fillAmount = 0.25f;
  });
  Draw();
  bool clipped = false;
  for (const UiDrawCmd& cmd : list->Commands())
    clipped |= std::abs(cmd.clip.x - 100) < 0.01f && std::abs(cmd.clip.w - 200) < 0.01f && cmd.indexCount > 0;
  EXPECT_TRUE(clipped) << "drawn through a clip a quarter of the width";
}

TEST_F(Emit, VectorShapesFollowTheirRectAndStayInsideIt) {
  // Set before Build, so the scene is laid out for this size from the start.
  screen = {960, 540};  // half the reference size: the canvas draws at half scale
  Build([](Scene& s) {
    Object* map = CreateRect(CreateCanvas(s, "Canvas"), "Map", Placement::At(anchor::TopLeft, {200, 100}, {400, 400}));
    auto* g = map->AddComponent<VectorGraphic>();
    g->shapes.push_back({VectorGraphic::ShapeKind::Dot, {{100, 300}}, 20, {1, 0, 0, 1}});
    // The stroke runs along the rect's top edge, so 20 of its 40 units lie above it and only the
    // clip can hide them.
    g->shapes.push_back({VectorGraphic::ShapeKind::Line, {{0, 0}, {400, 0}}, 40, {0, 1, 0, 1}});  // half outside
  });
  Draw();
  Bounds dot;
  bool clippedToTheRect = false;
  for (const UiDrawCmd& cmd : list->Commands()) {
    clippedToTheRect |= std::abs(cmd.clip.x - 100) < 0.01f && std::abs(cmd.clip.y - 50) < 0.01f &&
                        std::abs(cmd.clip.w - 200) < 0.01f && cmd.indexCount > 0;
    for (uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; ++i) {
      const UiVertex& v = list->Vertices()[list->Indices()[i]];
      // Red sits in the lowest byte and green in the next; requiring zero green also rejects white
      // vertices.
      if ((v.rgba & 0xffu) == 0xffu && ((v.rgba >> 8) & 0xffu) == 0) {  // the red dot
        dot.min = glm::min(dot.min, v.positionPx);
        dot.max = glm::max(dot.max, v.positionPx);
      }
    }
  }
  EXPECT_TRUE(clippedToTheRect) << "shapes are clipped to the widget's rect";
  // (200 + 100, 100 + 300) reference pixels, radius 20, at half scale.
  EXPECT_NEAR((dot.min.x + dot.max.x) / 2, 150, 1.0f);
  EXPECT_NEAR((dot.min.y + dot.max.y) / 2, 200, 1.0f);
  EXPECT_NEAR(dot.max.x - dot.min.x, 20, 2.0f);
  Obj("Map")->SetActive(false);
  Draw();
  EXPECT_TRUE(list->Empty()) << "a hidden map draws nothing";
}

}  // namespace
}  // namespace mud::ui::test

namespace mud::ui::test {
namespace {

// A scene loading behind the bar gets its glyphs made a few at a time: its own texts' (either face) and the
// printable ASCII any text may change to, so its first frame rasterises nothing.
TEST_F(Emit, LoadingSceneGlyphsAreMadeAheadAFewAtATime) {
  ui.SetFonts(fonts.get());  // the fixture's own set: no glyph made yet
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    CreateText(canvas, "Title", "Zürich", 40, Placement::At(anchor::TopLeft, {0, 0}, {600, 60}), {.bold = true});
    CreateText(canvas, "Hint", "Ωmega", 30, Placement::At(anchor::TopLeft, {0, 80}, {600, 60}));
  });
  const Scene& scene = *engine.activeScene();
  // Starts at 1 because the call that returns true ends the loop uncounted: false, false, true
  // gives 3.
  int calls = 1;
  while (!ui.PrepareGlyphs(scene, 0.0) && calls < 1000) ++calls;
  // Characters 32 to 126 are 95 glyphs, needed in both faces, so 190 before the two accented ones.
  EXPECT_GT(calls, 2 * 95) << "one glyph per call when the time is spent";
  EXPECT_LT(calls, 1000);
  const Font& regular = fonts->Get(false);
  const Font& bold = fonts->Get(true);
  EXPECT_TRUE(bold.HasGlyph(0x00FC)) << "ü, in the bold title";
  // Characters beyond ASCII are made only in the face whose text uses them.
  EXPECT_FALSE(regular.HasGlyph(0x00FC));
  EXPECT_TRUE(regular.HasGlyph(0x03A9)) << "Ω, in the regular hint";
  for (uint32_t c = 32; c < 127; ++c) EXPECT_TRUE(regular.HasGlyph(c) && bold.HasGlyph(c)) << c;
  const uint32_t version = regular.AtlasVersion();
  Draw();
  EXPECT_EQ(regular.AtlasVersion(), version) << "drawing the scene made no new glyph";
  // With everything made, even a zero time budget reports completion at once.
  EXPECT_TRUE(ui.PrepareGlyphs(scene, 0.0));
}

}  // namespace
}  // namespace mud::ui::test
