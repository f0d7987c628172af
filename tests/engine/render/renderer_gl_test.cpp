// Renders the showcase scene through a real GL context (SDL's offscreen driver with Mesa when
// there is no display) and checks pixels where the scene and the HUD put known things.
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "game/art/car_meshes.h"
#include "game/art/track_meshes.h"
#include "support/showcase.h"
#include "support/gl_context.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace mud {

using namespace game::art;  // cars and trees as things to draw
namespace {

constexpr glm::ivec2 kSize{1280, 720};

float Luma(glm::vec4 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

float MeanLuma(const Image& img) {
  double sum = 0.0;
  for (int y = 0; y < img.height; y += 2)
    for (int x = 0; x < img.width; x += 2) sum += Luma(img.At(x, y));
  return static_cast<float>(sum / ((img.width / 2) * (img.height / 2)));
}

// Distance from a colour to the segment between two colours.
float DistanceToSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

class RendererGlTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    gl_ = test::GlContext::Open(kSize).release();
    window_ = gl_->window.get();
    renderer_ = gl_->renderer.get();
    fonts_ = gl_->fonts.get();
    skipReason_ = gl_->failure;
  }
  // Built on first use: ctest runs every case in its own process, and most cases draw less.
  static Showcase& Scene() {
    if (!showcase_) {
      showcase_ = new Showcase(*renderer_, fonts_);
      for (int i = 0; i < 90; ++i) showcase_->Update(1.0f / 60.0f);  // dust trails and confetti in the air
    }
    return *showcase_;
  }
  static void TearDownTestSuite() {
    delete showcase_;  // before the renderer it draws with
    showcase_ = nullptr;
    delete gl_;
    gl_ = nullptr;
    window_ = nullptr;
    renderer_ = nullptr;
    fonts_ = nullptr;
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no GL context: " << skipReason_;
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  static Image Draw(int quality, bool bloom, const std::string& png = "") {
    renderer_->SetQuality(quality);
    renderer_->SetBloomEnabled(bloom);
    renderer_->Render(Scene().Frame(glm::vec2(kSize)), kSize);
    if (!png.empty()) {
      const std::string path = ::testing::TempDir() + png;
      EXPECT_TRUE(renderer_->SavePng(path));
      RecordProperty(png, path);
    }
    return renderer_->ReadPixels();
  }

  static test::GlContext* gl_;
  static Window* window_;
  static Renderer* renderer_;
  static FontSet* fonts_;
  static Showcase* showcase_;
  static std::string skipReason_;
};
test::GlContext* RendererGlTest::gl_ = nullptr;
Window* RendererGlTest::window_ = nullptr;
Renderer* RendererGlTest::renderer_ = nullptr;
FontSet* RendererGlTest::fonts_ = nullptr;
Showcase* RendererGlTest::showcase_ = nullptr;
std::string RendererGlTest::skipReason_;

TEST_F(RendererGlTest, SkyFillsTheTopOfTheView) {
  Draw(2, false, "render_scene_q2.png");
  // The same scene with the camera tipped up: everything above the horizon line is sky.
  FrameDescription frame = Scene().Frame(glm::vec2(kSize));
  frame.camera.rotation = frame.camera.rotation * glm::angleAxis(glm::radians(28.0f), glm::vec3(1, 0, 0));
  renderer_->Render(frame, kSize);
  const Image img = renderer_->ReadPixels();
  ASSERT_TRUE(renderer_->SavePng(::testing::TempDir() + "render_sky_q2.png"));
  ASSERT_EQ(img.width, kSize.x);
  ASSERT_EQ(img.height, kSize.y);
  const Environment& env = frame.environment;
  // Along the top row, clear of the HUD: sky colours between horizon and zenith, and bluer
  // higher up.
  for (int x = 320; x < 1000; x += 40) {
    const glm::vec3 top(img.At(x, 3));
    EXPECT_LT(DistanceToSegment(top, env.skyHorizonColor, env.skyTopColor), 0.12f) << "x=" << x;
    EXPECT_GT(top.b, top.r + 0.15f) << "x=" << x;
  }
  EXPECT_GT(img.At(640, 3).b - img.At(640, 3).r, img.At(640, 300).b - img.At(640, 300).r);
}

// WorldToScreen is what the game uses to put markers over cars: it must land where the renderer
// actually draws them, at every render scale.
TEST_F(RendererGlTest, WorldToScreenFindsTheHeroCarOnScreen) {
  for (int quality : {0, 2, 5}) {
    const Image img = Draw(quality, false);
    const FrameDescription& frame = Scene().Frame(glm::vec2(kSize));
    // The middle of the tail panel, between the lamps.
    const glm::vec3 tail(Scene().HeroCarMatrix() * glm::vec4(0.0f, 0.6f, Scene().HeroCarLengthM() * 0.5f, 1.0f));
    const ScreenPoint p = WorldToScreen(frame.camera, glm::vec2(kSize), tail);
    ASSERT_TRUE(p.onScreen) << "quality " << quality;
    const glm::vec4 c = img.At(static_cast<int>(p.pixel.x), static_cast<int>(p.pixel.y));
    // The hero is painted red.
    EXPECT_GT(c.r, c.g + 0.25f) << "quality " << quality << " at " << p.pixel.x << "," << p.pixel.y;
    EXPECT_GT(c.r, c.b + 0.25f) << "quality " << quality;
  }
}

TEST_F(RendererGlTest, HudPanelTextAndBarAreDrawn) {
  if (!fonts_) GTEST_SKIP() << "no UI font";
  const Image img = Draw(2, false, "render_hud_q2.png");
  const ShowcaseHud& hud = Scene().Hud();
  int ink = 0, area = 0;
  for (int y = static_cast<int>(hud.panelText.y); y < hud.panelText.Bottom(); ++y) {
    for (int x = static_cast<int>(hud.panelText.x); x < hud.panelText.Right(); ++x) {
      const glm::vec4 c = img.At(x, y);
      ink += std::min({c.r, c.g, c.b}) > 0.85f;
      ++area;
    }
  }
  EXPECT_GT(ink, area / 20) << "white text pixels inside the lap text box";
  // The panel right of the text is plain panel colour: no stray ink.
  const int px = static_cast<int>(hud.panel.Right() - 12), py = static_cast<int>(hud.panel.y + hud.panel.h * 0.5f);
  for (int dy = -10; dy <= 10; dy += 5) {
    const glm::vec4 c = img.At(px, py + dy);
    EXPECT_LT(glm::length(glm::vec3(c) - glm::vec3(hud.panelColor)), 0.05f);
  }
  // The bar: bright cyan-blue fill over its left part, the dark track beyond it.
  const int barY = static_cast<int>(hud.barFill.y + hud.barFill.h * 0.5f);
  const glm::vec4 fill = img.At(static_cast<int>(hud.barFill.x + hud.barFill.w * 0.4f), barY);
  const glm::vec4 track = img.At(static_cast<int>(hud.barTrack.Right() - 12), barY);
  EXPECT_GT(fill.b, 0.8f);
  EXPECT_GT(fill.b, fill.r + 0.3f);
  EXPECT_LT(Luma(track), Luma(fill) - 0.25f);
}

TEST_F(RendererGlTest, BloomBrightensTheTopLevel) {
  const Image off = Draw(5, false, "render_q5_nobloom.png");
  const Image on = Draw(5, true, "render_q5_bloom.png");
  const float lumaOff = MeanLuma(off), lumaOn = MeanLuma(on);
  EXPECT_GT(lumaOn, lumaOff + 0.004f);
  // Glow spreads around bright spots: somewhere a pixel got much brighter.
  float biggest = 0.0f;
  for (int y = 0; y < on.height; y += 3)
    for (int x = 0; x < on.width; x += 3) biggest = std::max(biggest, Luma(on.At(x, y)) - Luma(off.At(x, y)));
  EXPECT_GT(biggest, 0.08f);
}

// Every level renders cleanly, and the level's knobs show up in what was drawn.
TEST_F(RendererGlTest, QualityLevelsChangeWhatIsDrawn) {
  RenderStats stats[kQualityLevelCount];
  for (int q = 0; q < kQualityLevelCount; ++q) {
    Draw(q, q == 5, "render_q" + std::to_string(q) + ".png");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "quality " << q;
    stats[q] = renderer_->LastStats();
    const QualitySettings& s = QualityLevel(q);
    // At 720p the render scale is floored at full size: upscaling would cost more than it saves.
    EXPECT_EQ(stats[q].sceneSizePx, kSize);
    EXPECT_EQ(stats[q].shadowCastersDrawn > 0, s.shadowMapSizePx > 0) << "quality " << q;
    EXPECT_EQ(stats[q].blobShadowsDrawn > 0, s.shadowMapSizePx == 0) << "quality " << q;
    EXPECT_LE(stats[q].particlesDrawn, s.particleBudget);
    EXPECT_GT(stats[q].particlesDrawn, 0);
    EXPECT_GT(stats[q].instancesDrawn, 50);
  }
  EXPECT_GT(stats[0].instancesCulled, stats[5].instancesCulled);  // shorter draw and detail distances
  EXPECT_GT(stats[0].particlesDropped, 0);                         // over the low budget
}

TEST_F(RendererGlTest, PassesLeaveNoStateBehind) {
  Draw(5, true);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  GLint program = -1, fbo = -1, vao = -1, texture = -1;
  GLboolean depthMask = GL_FALSE;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(fbo, 0);
  EXPECT_EQ(vao, 0);
  EXPECT_EQ(texture, 0);
  EXPECT_EQ(depthMask, GL_TRUE);
}

TEST_F(RendererGlTest, StaleMeshHandlesAreIgnored) {
  const MeshHandle first = renderer_->CreateMesh(BuildBox({1, 1, 1}, Matte({1, 1, 1})));
  ASSERT_TRUE(renderer_->IsValid(first));
  EXPECT_NEAR(renderer_->MeshBounds(first).Size().x, 1.0f, 1e-5f);
  renderer_->DestroyMesh(first);
  EXPECT_FALSE(renderer_->IsValid(first));
  const MeshHandle second = renderer_->CreateMesh(BuildBox({2, 2, 2}, Matte({1, 1, 1})));
  EXPECT_EQ(second.index, first.index);  // the slot is reused...
  EXPECT_FALSE(renderer_->IsValid(first));  // ...but the old handle stays dead
  renderer_->DestroyMesh(first);            // and destroying through it does nothing
  EXPECT_TRUE(renderer_->IsValid(second));

  FrameDescription frame;
  frame.camera.positionWorld = {0, 0, 5};
  frame.meshes.push_back({first, glm::mat4(1.0f), glm::vec3(1.0f), true});
  frame.meshes.push_back({second, glm::mat4(1.0f), glm::vec3(1.0f), true});
  frame.meshes.push_back({MeshHandle{}, glm::mat4(1.0f), glm::vec3(1.0f), true});
  renderer_->SetQuality(2);
  renderer_->Render(frame, {320, 180});
  EXPECT_EQ(renderer_->LastStats().instancesDrawn, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  renderer_->DestroyMesh(second);

  Log::SetQuiet(true);
  MeshData broken = BuildBox({1, 1, 1}, Matte({1, 1, 1}));
  broken.indices.push_back(9999);
  EXPECT_TRUE(renderer_->CreateMesh(broken).IsNull());
  EXPECT_TRUE(renderer_->CreateMesh(MeshData{}).IsNull());
  Log::SetQuiet(false);
}

// Meshes with the same index list (terrain chunks of one detail level) share one index buffer: each still draws as
// itself, and one going leaves the others whole, however many come and go.
TEST_F(RendererGlTest, MeshesSharingAnIndexListDrawAfterOthersGo) {
  auto centre = [&](MeshHandle h) {
    FrameDescription frame;
    frame.camera.positionWorld = {0, 0, 3};
    frame.meshes.push_back({h, glm::mat4(1.0f), glm::vec3(1.0f), false});
    renderer_->SetQuality(2);
    renderer_->Render(frame, {320, 180});
    EXPECT_EQ(renderer_->LastStats().trianglesDrawn, 12);
    return glm::vec3(renderer_->ReadPixels().At(160, 90));
  };
  auto greenest = [](glm::vec3 c) { return c.g > c.r + 0.15f && c.g > c.b + 0.15f; };
  const MeshHandle red = renderer_->CreateMesh(BuildBox({1, 1, 1}, Matte({1, 0, 0})));
  const MeshHandle green = renderer_->CreateMesh(BuildBox({1, 1, 1}, Matte({0, 1, 0})));
  const MeshHandle blue = renderer_->CreateMesh(BuildBox({1, 1, 1}, Matte({0, 0, 1})));
  renderer_->DestroyMesh(red);  // the one that made the shared buffer
  EXPECT_TRUE(greenest(centre(green)));
  const MeshHandle late = renderer_->CreateMesh(BuildBox({1, 1, 1}, Matte({0, 1, 0})));  // joins the survivors
  EXPECT_TRUE(greenest(centre(late)));
  renderer_->DestroyMesh(late);
  renderer_->DestroyMesh(blue);
  EXPECT_TRUE(greenest(centre(green)));
  renderer_->DestroyMesh(green);  // the last user: the buffer goes, and the next box starts afresh
  const MeshHandle again = renderer_->CreateMesh(BuildBox({1, 1, 1}, Matte({0, 1, 0})));
  EXPECT_TRUE(greenest(centre(again)));
  renderer_->DestroyMesh(again);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererGlTest, FollowsTheDrawableSize) {
  FrameDescription frame;
  renderer_->SetQuality(0);
  renderer_->Render(frame, {400, 300});
  const Image small = renderer_->ReadPixels();
  EXPECT_EQ(small.width, 400);
  EXPECT_EQ(small.height, 300);
  EXPECT_EQ(renderer_->LastStats().sceneSizePx, glm::ivec2(400, 300));  // below the scale's floor
  // Nothing but sky: the top is bluer than the horizon band.
  EXPECT_GT(small.At(200, 5).b - small.At(200, 5).r, small.At(200, 160).b - small.At(200, 160).r);
}

// The player's resolution scale goes below the quality level's floor: a sharpness-for-speed choice.
TEST_F(RendererGlTest, PlayerResolutionScaleShrinksTheSceneButNotTheOutput) {
  FrameDescription frame;
  renderer_->SetQuality(2);
  struct Case {
    float scale;
    glm::ivec2 scene;
  } cases[] = {{0.5f, {400, 300}}, {0.75f, {600, 450}}, {0.2f, {400, 300}} /* clamped to half */, {1.0f, {800, 600}}};
  for (const Case& c : cases) {
    renderer_->SetResolutionScale(c.scale);
    renderer_->Render(frame, {800, 600});
    EXPECT_EQ(renderer_->LastStats().sceneSizePx, c.scene) << "scale " << c.scale;
    EXPECT_EQ(renderer_->ReadPixels().width, 800);
  }
  EXPECT_FLOAT_EQ(renderer_->ResolutionScale(), 1.0f);
}

// A big drawable is where the render scale pays: the 3D image shrinks, the output does not.
TEST_F(RendererGlTest, RenderScaleShrinksTheSceneOnLargeDrawables) {
  window_->SetWindowSize(1920, 1200);
  const glm::ivec2 big = window_->DrawableSize();
  if (big.y < 1200) {
    window_->SetWindowSize(kSize.x, kSize.y);
    GTEST_SKIP() << "the video driver kept the window at " << big.x << "x" << big.y;
  }
  renderer_->SetQuality(0);
  renderer_->SetBloomEnabled(false);
  renderer_->Render(Scene().Frame(glm::vec2(big)), big);
  const glm::ivec2 scene = renderer_->LastStats().sceneSizePx;
  const Image img = renderer_->ReadPixels();
  window_->SetWindowSize(kSize.x, kSize.y);
  EXPECT_EQ(scene, glm::ivec2(1152, 720));  // 0.6 of 1920x1200
  ASSERT_EQ(img.width, 1920);
  ASSERT_EQ(img.height, 1200);
  // Upscaled, the hero car still lands where WorldToScreen says.
  const glm::vec3 tail(Scene().HeroCarMatrix() * glm::vec4(0.0f, 0.6f, Scene().HeroCarLengthM() * 0.5f, 1.0f));
  const ScreenPoint p = WorldToScreen(Scene().Frame(glm::vec2(big)).camera, glm::vec2(big), tail);
  const glm::vec4 c = img.At(static_cast<int>(p.pixel.x), static_cast<int>(p.pixel.y));
  EXPECT_GT(c.r, c.g + 0.25f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without a shadow map, flagged instances darken the ground around their footprint.
TEST_F(RendererGlTest, BlobShadowsDarkenTheGroundBesideACar) {
  const MeshHandle ground = renderer_->CreateMesh(BuildBox({40, 0.2f, 40}, Matte({0.5f, 0.7f, 0.3f})));
  const CarBodyParams params = DefaultCarBody(BodyStyle::RallyHatch);
  const MeshHandle body = renderer_->CreateMesh(BuildCarBody(params));
  FrameDescription frame;
  frame.camera.positionWorld = {6, 5, 6};
  frame.camera.rotation = LookRotation(frame.camera.positionWorld, {0, 0, 0});
  frame.meshes.push_back({ground, glm::translate(glm::mat4(1.0f), {0, -0.1f, 0}), glm::vec3(1.0f), false, false});
  frame.meshes.push_back({body, glm::mat4(1.0f), glm::vec3(1.0f), true, false});
  // Ground just outside the right side, level with the middle of the car.
  const glm::vec3 beside(params.widthM * 0.5f + 0.25f, 0.0f, 0.0f);
  const ScreenPoint p = WorldToScreen(frame.camera, glm::vec2(kSize), beside);
  ASSERT_TRUE(p.onScreen);
  renderer_->SetQuality(2);
  renderer_->SetBloomEnabled(false);
  renderer_->Render(frame, kSize);
  const float plain = Luma(renderer_->ReadPixels().At(static_cast<int>(p.pixel.x), static_cast<int>(p.pixel.y)));
  EXPECT_EQ(renderer_->LastStats().blobShadowsDrawn, 0);
  frame.meshes[1].blobShadow = true;
  renderer_->Render(frame, kSize);
  const float shaded = Luma(renderer_->ReadPixels().At(static_cast<int>(p.pixel.x), static_cast<int>(p.pixel.y)));
  EXPECT_EQ(renderer_->LastStats().blobShadowsDrawn, 1);
  EXPECT_LT(shaded, plain * 0.85f);
  renderer_->SetQuality(5);  // a shadow map replaces the blobs
  renderer_->Render(frame, kSize);
  EXPECT_EQ(renderer_->LastStats().blobShadowsDrawn, 0);
  renderer_->DestroyMesh(ground);
  renderer_->DestroyMesh(body);
}

// A dark post leaning across the sky: without smoothing its edge is a hard stair of box and sky pixels; the
// Ultra edge filter puts blended pixels along it and leaves the flat sky and the post's face as they were.
TEST_F(RendererGlTest, UltraSmoothsGeometryEdgesAndLeavesFlatAreasAlone) {
  const MeshHandle post = renderer_->CreateMesh(BuildBox({0.8f, 6.0f, 0.8f}, Matte({0.08f, 0.08f, 0.1f})));
  FrameDescription frame;
  frame.camera.positionWorld = {0, 4, 8};
  frame.camera.rotation = LookRotation(frame.camera.positionWorld, {0, 4, 0});
  const glm::mat4 leaning = glm::rotate(glm::translate(glm::mat4(1.0f), {0, 4, 0}), 0.45f, glm::vec3(0, 0, 1));
  frame.meshes.push_back({post, leaning, glm::vec3(1.0f), false, false});
  const ScreenPoint centre = WorldToScreen(frame.camera, glm::vec2(kSize), {0, 4, 0});
  ASSERT_TRUE(centre.onScreen);
  const int cx = static_cast<int>(centre.pixel.x), cy = static_cast<int>(centre.pixel.y);
  auto draw = [&](int quality) {
    renderer_->SetQuality(quality);
    renderer_->SetBloomEnabled(false);
    renderer_->Render(frame, kSize);
    return renderer_->ReadPixels();
  };
  const Image hard = draw(3);  // a shadow map too, but no smoothing of any kind
  const Image smooth = draw(5);
  // Rows above and below the middle, across both long edges; "between" is well clear of both colours.
  auto blended = [&](const Image& img) {
    int count = 0;
    for (int y = cy - 60; y <= cy + 60; y += 4) {
      const float dark = Luma(img.At(cx, y)), light = Luma(img.At(cx - 300, y));
      const float lo = dark + (light - dark) * 0.2f, hi = light - (light - dark) * 0.2f;
      for (int x = cx - 200; x <= cx + 200; ++x)
        if (const float l = Luma(img.At(x, y)); l > lo && l < hi) ++count;
    }
    return count;
  };
  const int rows = 31;
  EXPECT_LT(blended(hard), rows / 2) << "no smoothing: each edge pixel is post or sky";
  EXPECT_GE(blended(smooth), rows * 2) << "a blended pixel or more on each edge of every row";
  for (const glm::ivec2 flat : {glm::ivec2(cx, cy), glm::ivec2(cx - 300, cy), glm::ivec2(cx + 300, cy - 40)}) {
    const glm::vec4 a = hard.At(flat.x, flat.y), b = smooth.At(flat.x, flat.y);
    EXPECT_LT(glm::length(glm::vec3(a) - glm::vec3(b)), 0.02f) << "at " << flat.x << "," << flat.y;
  }
  renderer_->DestroyMesh(post);
}

// A see-through instance shows what is behind it through its nearest surface only: half opaque over a red
// wall it reads as half its own colour and half the wall's, even where it is two shells thick.
TEST_F(RendererGlTest, SeeThroughInstancesBlendTheirNearestSurfaceOverTheScene) {
  const MeshHandle wall = renderer_->CreateMesh(BuildBox({30, 30, 0.5f}, Matte({0.9f, 0.1f, 0.1f})));
  MeshData shells = BuildBox({3, 3, 3}, Matte({0.2f, 0.4f, 1.0f}));
  shells.Append(BuildBox({2, 2, 2}, Matte({0.2f, 0.4f, 1.0f})));
  const MeshHandle ghost = renderer_->CreateMesh(shells);
  FrameDescription frame;
  frame.camera.positionWorld = {0, 0, 12};
  frame.environment.fogStartM = 500.0f;
  frame.environment.fogEndM = 600.0f;
  MeshInstance back{wall, glm::translate(glm::mat4(1.0f), {0, 0, -10}), glm::vec3(1.0f), false, false};
  MeshInstance front{ghost, glm::mat4(1.0f), glm::vec3(1.0f), false, false};
  renderer_->SetQuality(2);
  renderer_->SetBloomEnabled(false);
  const glm::ivec2 size{320, 180};
  auto centre = [&](std::vector<MeshInstance> meshes) {
    frame.meshes = std::move(meshes);
    renderer_->Render(frame, size);
    return renderer_->ReadPixels().At(size.x / 2, size.y / 2);
  };
  const glm::vec4 red = centre({back});
  const glm::vec4 solid = centre({back, front});
  front.opacity = 0.5f;
  const glm::vec4 seen = centre({back, front});
  const glm::vec3 half = glm::mix(glm::vec3(red), glm::vec3(solid), 0.5f);
  EXPECT_LT(glm::length(glm::vec3(seen) - half), 0.04f) << "one layer at half strength over the wall";
  EXPECT_NEAR(seen.a, 1.0f, 0.01f) << "the picture keeps no hole where the ghost is";
  EXPECT_EQ(renderer_->LastStats().instancesDrawn, 2);
  renderer_->SetQuality(5);  // with a shadow map, the ghost is no caster
  centre({back, front});
  EXPECT_EQ(renderer_->LastStats().shadowCastersDrawn, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  renderer_->DestroyMesh(wall);
  renderer_->DestroyMesh(ghost);
}

TEST_F(RendererGlTest, DistantInstancesDrawTheirLod) {
  const MeshHandle full = renderer_->CreateMesh(BuildTree({TreeKind::Broadleaf, 8.0f, 2}));
  const MeshHandle low = renderer_->CreateMesh(BuildTree({TreeKind::Broadleaf, 8.0f, 2, true}));
  renderer_->SetMeshLods(full, {{low, 50.0f}});
  const long long fullTris = static_cast<long long>(BuildTree({TreeKind::Broadleaf, 8.0f, 2}).TriangleCount());
  const long long lowTris = static_cast<long long>(BuildTree({TreeKind::Broadleaf, 8.0f, 2, true}).TriangleCount());
  FrameDescription frame;
  frame.camera.positionWorld = {0, 4, 0};
  frame.meshes.push_back({full, glm::translate(glm::mat4(1.0f), {0, 0, -20}), glm::vec3(1.0f), true});
  renderer_->SetQuality(2);  // LOD scale 1
  renderer_->Render(frame, {320, 180});
  EXPECT_EQ(renderer_->LastStats().trianglesDrawn, fullTris);
  frame.meshes[0].modelToWorld = glm::translate(glm::mat4(1.0f), {0, 0, -90});
  renderer_->Render(frame, {320, 180});
  EXPECT_EQ(renderer_->LastStats().trianglesDrawn, lowTris);
  renderer_->SetQuality(5);  // a larger LOD scale keeps the full mesh farther out
  renderer_->Render(frame, {320, 180});
  EXPECT_EQ(renderer_->LastStats().trianglesDrawn, fullTris);
  renderer_->DestroyMesh(low);  // a dead LOD falls back to the base mesh
  renderer_->SetQuality(2);
  renderer_->Render(frame, {320, 180});
  EXPECT_EQ(renderer_->LastStats().trianglesDrawn, fullTris);
  renderer_->DestroyMesh(full);
}

TEST_F(RendererGlTest, WindowReportsSizesAndSwitchesFullscreen) {
  EXPECT_EQ(window_->DrawableSize(), kSize);
  EXPECT_EQ(window_->WindowSize(), kSize);
  EXPECT_FLOAT_EQ(window_->PixelScale(), 1.0f);
  EXPECT_NE(window_->SdlWindowId(), 0u);
  EXPECT_NE(window_->GlDescription().find("GL"), std::string::npos);
  Log::SetQuiet(true);
  window_->SetWindowSize(0, 100);  // refused, with a log line
  Log::SetQuiet(false);
  EXPECT_EQ(window_->WindowSize(), kSize);
  const bool before = window_->IsFullscreen();
  window_->ToggleFullscreen();
  window_->ToggleFullscreen();
  EXPECT_EQ(window_->IsFullscreen(), before);
  // Every window mode either takes or leaves the window as it was: Mode() always says what it is.
  for (WindowMode mode : {WindowMode::ExclusiveFullscreen, WindowMode::BorderlessFullscreen, WindowMode::Windowed}) {
    Log::SetQuiet(true);
    const bool taken = window_->SetMode(mode);
    Log::SetQuiet(false);
    if (taken) {
      EXPECT_EQ(window_->Mode(), mode);
    }
    EXPECT_EQ(window_->IsFullscreen(), window_->Mode() != WindowMode::Windowed);
  }
  window_->SetFullscreen(false);
  EXPECT_EQ(window_->Mode(), WindowMode::Windowed);
  window_->SetWindowSize(kSize.x, kSize.y);
  EXPECT_EQ(window_->DrawableSize(), kSize);
  window_->SwapBuffers();
}

TEST_F(RendererGlTest, TexturedUiQuadShowsTheImage) {
  const uint8_t checker[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const TextureHandle tex = renderer_->CreateTexture(2, 2, checker, false);
  ASSERT_TRUE(renderer_->IsValid(tex));
  UiDrawList ui;
  ui.Clear({200, 200});
  ui.Image({0, 0, 200, 200}, tex);
  FrameDescription frame;
  frame.ui = &ui;
  renderer_->Render(frame, {200, 200});
  const Image img = renderer_->ReadPixels();
  EXPECT_NEAR(glm::length(glm::vec3(img.At(50, 50)) - glm::vec3(1, 0, 0)), 0.0f, 0.02f);
  EXPECT_NEAR(glm::length(glm::vec3(img.At(150, 50)) - glm::vec3(0, 1, 0)), 0.0f, 0.02f);
  EXPECT_NEAR(glm::length(glm::vec3(img.At(50, 150)) - glm::vec3(0, 0, 1)), 0.0f, 0.02f);
  renderer_->DestroyTexture(tex);
  EXPECT_FALSE(renderer_->IsValid(tex));
  renderer_->Render(frame, {200, 200});  // the list still names the dead texture: it is skipped
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Shapes and text of both faces share one shader, one texture and one GL state, so a whole screen goes out in
// a call or two (a software rasteriser copies its whole shader context at every state change); only a
// clip or a picture starts another. What is drawn stays what each run asked for.
// Shapes draw with a program that reads no texture and glyphs with one that does, so a draw call starts only where
// the program, the clip or the texture changes: neighbouring shapes go together, and so does neighbouring text.
TEST_F(RendererGlTest, UiRunsDrawTogetherUntilTheProgramOrClipChanges) {
  if (!fonts_) GTEST_SKIP() << "no UI font";
  const glm::ivec2 size{400, 300};
  auto uiDrawCalls = [&](const std::function<void(UiDrawList&)>& fill) {
    FrameDescription bare;
    renderer_->Render(bare, size);
    const int base = renderer_->LastStats().drawCalls;
    UiDrawList ui(fonts_);
    ui.Clear(glm::vec2(size));
    fill(ui);
    FrameDescription frame;
    frame.ui = &ui;
    renderer_->Render(frame, size);
    return renderer_->LastStats().drawCalls - base;
  };
  TextStyle outlined;
  outlined.sizePx = 20;
  outlined.outlinePx = 2;
  outlined.shadowOffsetPx = {2, 2};
  TextStyle bold;
  bold.bold = true;
  auto row = [&](UiDrawList& ui, int i) {
    const float y = 10.0f + 28.0f * static_cast<float>(i);
    ui.RoundedRect({10, y, 380, 24}, 8, {0.1f, 0.2f, 0.4f, 1.0f});
    ui.Text({20, y, 200, 24}, "Lap " + std::to_string(i), i % 2 ? bold : outlined);
    ui.RectOutline({300, y, 80, 24}, 6, 2, {1, 1, 1, 1});
  };
  // Ten rows of panel, text and outline: each row's outline and the next row's panel share a call.
  EXPECT_EQ(uiDrawCalls([&](UiDrawList& ui) {
              for (int i = 0; i < 10; ++i) row(ui, i);
            }),
            21);
  EXPECT_EQ(uiDrawCalls([&](UiDrawList& ui) {
              for (int i = 0; i < 10; ++i) ui.RoundedRect({10, 10.0f + 28.0f * i, 380, 24}, 8, {0.1f, 0.2f, 0.4f, 1});
              for (int i = 0; i < 10; ++i) ui.RectOutline({300, 10.0f + 28.0f * i, 80, 24}, 6, 2, {1, 1, 1, 1});
            }),
            1);
  EXPECT_EQ(uiDrawCalls([&](UiDrawList& ui) {
              for (int i = 0; i < 10; ++i) ui.Text({20, 10.0f + 28.0f * i, 200, 24}, "Lap", i % 2 ? bold : outlined);
            }),
            1);
  // A clip of its own breaks the run; the shape after it, back under the full clip, starts another.
  EXPECT_EQ(uiDrawCalls([&](UiDrawList& ui) {
              row(ui, 0);
              ui.PushClipRect({0, 0, 100, 100});
              ui.Rect({0, 0, 400, 300}, {1, 0, 0, 0.5f});
              ui.PopClipRect();
              ui.Rect({350, 250, 20, 20}, {0, 1, 0, 1});
            }),
            5);
  // The shapes stay solid and the text still has its edges: a panel's colour is exact, a glyph run has ink.
  UiDrawList ui(fonts_);
  ui.Clear(glm::vec2(size));
  ui.Rect({0, 0, 400, 300}, {0.2f, 0.3f, 0.6f, 1.0f});
  TextStyle big;
  big.sizePx = 60;
  ui.Text({20, 100, 360, 80}, "MMMM", big);
  FrameDescription frame;
  frame.ui = &ui;
  renderer_->Render(frame, size);
  const Image img = renderer_->ReadPixels();
  EXPECT_LT(glm::length(glm::vec3(img.At(390, 20)) - glm::vec3(0.2f, 0.3f, 0.6f)), 0.01f);
  int ink = 0;
  for (int x = 20; x < 380; ++x) ink += img.At(x, 140).r > 0.9f;
  EXPECT_GT(ink, 60);
  EXPECT_LT(ink, 340) << "glyphs have gaps between their strokes";
}

}  // namespace
}  // namespace mud
