/*
 * Checks font lookup, text measuring, UTF-8 decoding, glyph placement and the shared glyph atlas.
 * Tests on the TextTest fixture share one FontSet, loaded before the first of them and deleted
 * after the last, so the atlas and its version carry over from test to test. Measuring goes
 * straight to the FontSet or a Font, while placement is read back from the vertices and commands a
 * UiDrawList emits. Tests about atlas growth compare versions from before and after a request, so
 * they need characters that are not in the atlas yet.
 */
#include "engine/render/font.h"
#include "engine/render/ui_draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace mud {
namespace {

class TextTest : public ::testing::Test {
protected:
  // release() hands ownership to the raw static pointer, which TearDownTestSuite deletes. A failed
  // load stays null here and becomes a skip in SetUp.
  static void SetUpTestSuite() { fonts_ = FontSet::LoadDefault().release(); }
  static void TearDownTestSuite() {
    delete fonts_;
    fonts_ = nullptr;
  }
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the bodies use fonts_ without a
    // null check.
    if (!fonts_) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
  }
  static FontSet* fonts_;
};
FontSet* TextTest::fonts_ = nullptr;

TEST(FontFiles, FontconfigFindsDejaVuRegularAndBold) {
  const std::string regular = FindFontFile("DejaVu Sans", false);
  const std::string bold = FindFontFile("DejaVu Sans", true);
  EXPECT_NE(regular.find("DejaVuSans"), std::string::npos) << regular;
  EXPECT_NE(bold.find("Bold"), std::string::npos) << bold;
  // The name DejaVuSans-Bold also contains DejaVuSans, so the first check alone would accept the
  // bold file for the regular face.
  EXPECT_NE(regular, bold);
}

TEST(FontFiles, MissingFileLoadsNothing) { EXPECT_EQ(Font::LoadFile("/nonexistent/font.ttf"), nullptr); }

TEST_F(TextTest, MeasureScalesWithSizeAndContent) {
  const glm::vec2 a = fonts_->MeasureText(20.0f, "Mudlark 123");
  const glm::vec2 b = fonts_->MeasureText(40.0f, "Mudlark 123");
  EXPECT_GT(a.x, 50.0f);
  EXPECT_NEAR(b.x, 2.0f * a.x, a.x * 0.01f);
  EXPECT_NEAR(b.y, 2.0f * a.y, a.y * 0.01f);
  EXPECT_GT(fonts_->MeasureText(20, "WWW").x, fonts_->MeasureText(20, "iii").x * 2.0f);
  EXPECT_GT(fonts_->MeasureText(20, "Bold text", true).x, fonts_->MeasureText(20, "Bold text", false).x);
  // An empty string has no height either, although a line with text measures ascent plus descent.
  EXPECT_EQ(fonts_->MeasureText(20, ""), glm::vec2(0.0f));
}

TEST_F(TextTest, LinesStackAndTheWidestLineCounts) {
  const Font& f = fonts_->Get(false);
  const glm::vec2 one = f.MeasureText(24, "short");
  const glm::vec2 two = f.MeasureText(24, "short\nmuch longer line");
  EXPECT_FLOAT_EQ(two.x, f.MeasureText(24, "much longer line").x);
  // The second line adds one LineHeight, not another ascent plus descent.
  EXPECT_NEAR(two.y - one.y, f.LineHeight(24), 1e-3f);
  EXPECT_NEAR(one.y, f.Ascent(24) + f.Descent(24), 1e-3f);
  EXPECT_GT(f.CapHeight(24), 10.0f);
  EXPECT_LT(f.CapHeight(24), f.Ascent(24));
}

struct Utf8Case {
  const char* bytes;
  uint32_t first;
  size_t consumed;
};

TEST(Utf8, DecodesAndRejectsMalformedSequences) {
  // The two-byte case works out as (0x03 << 6) | 0x29 = 0xE9. Malformed input gives U+FFFD but
  // advances by different amounts: C0 80 is an overlong zero and goes as a pair, ED A0 80 would be
  // the surrogate U+D800 and goes as three bytes, while C3 before a bracket gives up one byte, so
  // the bracket is decoded next.
  for (const Utf8Case& c : {Utf8Case{"A", 'A', 1}, Utf8Case{"\xC3\xA9", 0xE9, 2}, Utf8Case{"\xE2\x82\xAC", 0x20AC, 3},
                            Utf8Case{"\xF0\x9F\x8F\x81", 0x1F3C1, 4}, Utf8Case{"\xC0\x80", 0xFFFD, 2},
                            Utf8Case{"\xE2\x82", 0xFFFD, 2}, Utf8Case{"\x80", 0xFFFD, 1},
                            Utf8Case{"\xC3(", 0xFFFD, 1}, Utf8Case{"\xED\xA0\x80", 0xFFFD, 3}}) {
    size_t pos = 0;
    const std::string_view s(c.bytes);
    EXPECT_EQ(DecodeUtf8(s, pos), c.first) << c.bytes;
    EXPECT_EQ(pos, c.consumed) << c.bytes;
  }
}

// Horizontal extent of every glyph quad the list holds.
std::pair<float, float> InkSpan(const UiDrawList& list) {
  // An empty list returns these sentinels with lo above hi, so the vertex count has to be checked
  // first.
  float lo = 1e9f, hi = -1e9f;
  for (const UiVertex& v : list.Vertices()) {
    lo = std::min(lo, v.positionPx.x);
    hi = std::max(hi, v.positionPx.x);
  }
  return {lo, hi};
}

struct AlignCase {
  TextAlignH h;
  TextAlignV v;
};

TEST_F(TextTest, AlignmentPlacesTheRunInsideTheBox) {
  const UiRect box{100, 50, 400, 80};
  const float size = 30.0f;
  const Font& font = fonts_->Get(false);
  for (const AlignCase& c : {AlignCase{TextAlignH::Left, TextAlignV::Top}, AlignCase{TextAlignH::Center, TextAlignV::Middle},
                             AlignCase{TextAlignH::Right, TextAlignV::Bottom}}) {
    UiDrawList list(fonts_);
    list.Clear({800, 600});
    TextStyle style;
    style.sizePx = size;
    style.alignH = c.h;
    style.alignV = c.v;
    list.Text(box, "HHHH", style);
    ASSERT_EQ(list.Commands().size(), 1u);
    ASSERT_EQ(list.Commands()[0].fill, UiFill::Glyphs);
    // Four glyph quads; their ink sits a few pixels (side bearing plus field padding) inside the advance.
    ASSERT_EQ(list.Vertices().size(), 16u);
    const auto [lo, hi] = InkSpan(list);
    const float width = font.LineAdvance(size, "HHHH");
    // The field range is given at the atlas base size, so it is scaled to the drawn size; 4 px
    // more allow for side bearings.
    const float pad = font.SdfRangePx() * size / font.BaseSizePx() + 4.0f;
    float expectLo = box.x;
    if (c.h == TextAlignH::Center) expectLo = box.x + (box.w - width) / 2;
    // The box spans x 100 to 500. A run 80 px wide would start at 100 for Left, 100 + 320 / 2 =
    // 260 for Center and 500 - 80 = 420 for Right.
    if (c.h == TextAlignH::Right) expectLo = box.Right() - width;
    EXPECT_NEAR(lo, expectLo, pad);
    EXPECT_NEAR(hi, expectLo + width, pad);
    // Capital H sits on the baseline: its ink's top and bottom give the vertical placement.
    float top = 1e9f, bottom = -1e9f;
    for (const UiVertex& v : list.Vertices()) {
      top = std::min(top, v.positionPx.y);
      bottom = std::max(bottom, v.positionPx.y);
    }
    const float capMid = (top + bottom) / 2;
    // Top and Bottom fix the baseline through ascent and descent, and half the pad takes off the
    // part of the quad below it. Middle centres the capitals themselves on 50 + 80 / 2 = 90;
    // padding above and below cancels out, hence the tighter tolerance.
    switch (c.v) {
      case TextAlignV::Top: EXPECT_NEAR(bottom - pad * 0.5f, box.y + font.Ascent(size), pad); break;
      case TextAlignV::Middle: EXPECT_NEAR(capMid, box.y + box.h / 2, 2.0f); break;
      case TextAlignV::Bottom: EXPECT_NEAR(bottom - pad * 0.5f, box.Bottom() - font.Descent(size), pad); break;
    }
  }
}

TEST_F(TextTest, OutlineAndShadowAddWiderRunsBeneath) {
  UiDrawList list(fonts_);
  list.Clear({800, 600});
  TextStyle style;
  style.outlinePx = 2.0f;
  style.shadowOffsetPx = {2, 2};
  list.Text({0, 0, 200, 40}, "Go", style);
  ASSERT_EQ(list.Commands().size(), 3u);  // shadow, outline, fill, in drawing order
  EXPECT_LT(list.Commands()[1].sdfEdge, 0.5f);  // the outline run draws a fatter edge
  EXPECT_FLOAT_EQ(list.Commands()[2].sdfEdge, 0.5f);
  EXPECT_GT(list.Commands()[0].sdfSoftness, 0.0f);
}

// Both faces of a set pack into one atlas (their text and the UI's shapes then share one texture); the atlas
// names the rows each new glyph went into, so an upload sends only those, and its solid block reads 1.
TEST_F(TextTest, FacesShareOneAtlasWithASolidBlock) {
  const Font& regular = fonts_->Get(false);
  const Font& bold = fonts_->Get(true);
  EXPECT_EQ(&regular.Atlas(), &bold.Atlas());
  const GlyphAtlas& atlas = regular.Atlas();
  const glm::vec2 solid = atlas.SolidUv() * static_cast<float>(GlyphAtlas::kSize);
  // A full 3x3 block around the solid UV keeps bilinear filtering from mixing in darker
  // neighbours.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      EXPECT_EQ(atlas.Pixels()[static_cast<size_t>(solid.y + dy) * GlyphAtlas::kSize + static_cast<size_t>(solid.x + dx)], 255);
  // Read before the glyph is first requested, since a glyph already in the atlas would not raise
  // the version.
  const uint32_t before = atlas.Version();
  // The range is half open, so equal ends mean no rows.
  EXPECT_EQ(atlas.RowsChangedSince(before).first, atlas.RowsChangedSince(before).second) << "nothing new yet";
  const Glyph& g = bold.GlyphFor(0x00C6);  // a glyph no other test draws
  ASSERT_TRUE(g.inAtlas);
  const auto [first, end] = atlas.RowsChangedSince(before);
  EXPECT_LE(first, g.atlasY);
  EXPECT_GE(end, g.atlasY + g.height);
  EXPECT_GT(atlas.Version(), before);
  const Glyph& again = regular.GlyphFor(0x00C6);
  EXPECT_TRUE(again.atlasX != g.atlasX || again.atlasY != g.atlasY) << "each face has its own glyph in the shared atlas";
}

TEST_F(TextTest, UnknownCharactersFallBackAndAtlasGrowsOnDemand) {
  const Font& font = fonts_->Get(true);
  const uint32_t before = font.AtlasVersion();
  UiDrawList list(fonts_);
  list.Clear({800, 600});
  TextStyle style;
  style.bold = true;
  list.Text({0, 0, 300, 40}, "Zq\xEF\xBF\xBF", style);  // U+FFFF has no glyph: drawn as '?'
  // Three characters at four vertices each: the one without a glyph still takes a quad.
  EXPECT_EQ(list.Vertices().size(), 12u);
  EXPECT_GT(font.AtlasVersion(), before);
  EXPECT_TRUE(font.GlyphFor(0xFFFF).inAtlas);
  // The glyph returned carries the fallback's codepoint, not the one asked for.
  EXPECT_EQ(font.GlyphFor(0xFFFF).codepoint, static_cast<uint32_t>('?'));
  // A space has no picture to store but still moves the pen.
  EXPECT_FALSE(font.GlyphFor(' ').inAtlas);
  EXPECT_GT(font.GlyphFor(' ').advance, 0.0f);
}

}  // namespace
}  // namespace mud
