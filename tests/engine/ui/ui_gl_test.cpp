// Draws UI screens through the emitter and the real GL renderer (SDL's offscreen driver with Mesa
// when there is no display): text pixels land inside their text rect, a bar's fill ends where its
// value says. Also renders a pause menu and a race HUD over the render module's showcase scene and
// saves them as PNGs (look at them when changing the style).
#include <cstdlib>
#include <memory>

#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "support/showcase.h"
#include "engine/render/ui_draw_list.h"
#include "support/gl_context.h"
#include "ui_fixture.h"

namespace mud::ui::test {
namespace {

// The fixture's screen, the draw list and the rendered frame share this one size, so a rect from
// ScreenRectOf can be compared with image pixels without any scaling.
constexpr glm::ivec2 kSize{1920, 1080};

// Shares one GL context between the tests of the suite, while the UI and its scene come fresh from
// UiFixture for each test. window_, renderer_ and fonts_ are borrowed from gl_ and are valid only
// as long as it lives.
class UiGl : public UiFixture {
protected:
  static void SetUpTestSuite() {
    // release() hands ownership to the raw static pointer, so TearDownTestSuite has to delete it.
    // The result is read on the next lines without a check: a failed open must still give an
    // object, with null members and the reason in failure.
    gl_ = mud::test::GlContext::Open(kSize).release();
    window_ = gl_->window.get();
    renderer_ = gl_->renderer.get();
    fonts_ = gl_->fonts.get();
    skipReason_ = gl_->failure;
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
    // GTEST_SKIP returns from SetUp and the test body does not run, so the tests can use the
    // renderer and fonts without checking them again.
    if (!renderer_ || !fonts_) GTEST_SKIP() << "no GL context: " << skipReason_;
    screen = glm::vec2(kSize);
    ui.SetFonts(fonts_);
  }

  // Renders the UI alone (over a plain frame) or over the showcase race scene.
  mud::Image Render(bool overRace, const std::string& png) {
    // The list is filled from the UI's current state, so ticks and input whose effect should be in
    // the picture have to come before this call.
    UiDrawList list(fonts_);
    list.Clear(glm::vec2(kSize));
    ui.Emit(list);
    FrameDescription plain;
    // The plain frame holds no scene. The pointer lets the code below treat it and the showcase's
    // own frame alike.
    FrameDescription* frame = &plain;
    if (overRace) {
      // Made on the first render over the race and kept for the suite. Only that first call steps
      // it, by 60 steps of 1/60 s, which is one simulated second; later renders reuse the scene as
      // it stands.
      if (!showcase_) {
        ShowcaseOptions o;
        o.hud = false;
        showcase_ = new Showcase(*renderer_, fonts_, o);
        for (int i = 0; i < 60; ++i) showcase_->Update(1.0f / 60.0f);
      }
      showcase_->Frame(glm::vec2(kSize));
      frame = &showcase_->MutableFrame();
    }
    frame->ui = &list;
    renderer_->Render(*frame, kSize);
    // The list is a local, while the showcase's frame lives on after this call. Without the reset
    // that frame would keep a pointer to a destroyed list.
    frame->ui = nullptr;
    const std::string path = ::testing::TempDir() + png;
    EXPECT_TRUE(renderer_->SavePng(path));
    std::printf("saved %s\n", path.c_str());
    // Reads back the frame just drawn, the same one that was saved, so a failing pixel check can
    // be looked up in the PNG.
    return renderer_->ReadPixels();
  }

  // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object. skipReason_
  // is a string of its own, not a pointer into gl_.
  static mud::test::GlContext* gl_;
  static Window* window_;
  static Renderer* renderer_;
  static FontSet* fonts_;
  static Showcase* showcase_;
  static std::string skipReason_;
};

mud::test::GlContext* UiGl::gl_ = nullptr;
Window* UiGl::window_ = nullptr;
Renderer* UiGl::renderer_ = nullptr;
FontSet* UiGl::fonts_ = nullptr;
Showcase* UiGl::showcase_ = nullptr;
std::string UiGl::skipReason_;

// Fits the title's {1.0, 0.75, 0.1} with some slack. Soft glyph edges mostly drop out: an even mix
// with the 0.08 panel has a red of 0.54, below the 0.75 needed.
bool IsTextColour(glm::vec4 c) { return c.r > 0.75f && c.g > 0.55f && c.g < 0.95f && c.b < 0.35f; }
// Fits the bar's {0.2, 0.78, 1.0}. It needs blue above 0.7 where IsTextColour needs it below 0.35,
// so no pixel can count as both.
bool IsFillColour(glm::vec4 c) { return c.b > 0.7f && c.g > 0.5f && c.r < 0.45f; }

// Draws one title and one bar over a plain frame, then finds them again by colour alone. This
// works only while nothing else on the screen has a colour that passes either check.
TEST_F(UiGl, TextPixelsStayInsideTheTextRectAndTheBarFillsToItsValue) {
  Build([](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    // An opaque, nearly black panel lies behind both widgets, and its colour fails both colour
    // checks.
    Object* panel = CreatePanel(canvas, "Panel", Placement::Centered({1100, 600}), {0.08f, 0.08f, 0.10f, 1});
    CreateText(panel, "Title", "PAUSED 42", 90, Placement::At(anchor::Top, {0, 60}, {800, 140}),
               {.color = {1.0f, 0.75f, 0.1f, 1}, .bold = true, .shadow = false});
    CreateSlider(panel, "nitroBar", 0, 100, 65, Placement::At(anchor::Bottom, {0, -120}, {800, 56}),
                 {0.2f, 0.78f, 1.0f, 1});
  });
  const mud::Image img = Render(false, "ui_gl_check.png");
  // Stops here if the width differs, since the x positions below are compared directly with screen
  // coordinates.
  ASSERT_EQ(img.width, kSize.x);
  // The rect is x, y, width, height in screen pixels, with y growing downward like the image rows.
  const glm::vec4 textRect = *ui.ScreenRectOf(*Obj("Title"));
  int inside = 0, outside = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (!IsTextColour(img.At(x, y))) continue;
      // Allows two pixels of spill on each side. For a rect that starts at x = 560, a text pixel
      // at 558 still counts as inside and one at 557 does not.
      const bool in = x >= textRect.x - 2 && x <= textRect.x + textRect.z + 2 && y >= textRect.y - 2 &&
                      y <= textRect.y + textRect.w + 2;
      (in ? inside : outside)++;
    }
  // Without this lower bound a frame with no title at all would pass the next check, having zero
  // pixels outside.
  EXPECT_GT(inside, 1500) << "the title is drawn";
  EXPECT_EQ(outside, 0) << "no title pixels outside its rect";

  // The bar's fill: its rightmost fill pixel on the middle row sits at 65 % of the inner track.
  const glm::vec4 bar = *ui.ScreenRectOf(*Obj("nitroBar"));
  const int row = static_cast<int>(bar.y + bar.w / 2);
  // Both start beyond the row's ends, so a row without fill leaves rightmost at -1 and the assert
  // below stops the test before the positions are compared.
  int rightmost = -1, leftmost = img.width;
  for (int x = 0; x < img.width; ++x)
    if (IsFillColour(img.At(x, row))) rightmost = std::max(rightmost, x), leftmost = std::min(leftmost, x);
  ASSERT_GE(rightmost, 0) << "the fill is drawn";
  // The gap between the bar's edge and its fill. With a bar 56 pixels high, 14 % would be 7.84,
  // but the upper limit at this screen height is 5 + 1, so pad is 6.
  const float pad = std::clamp(bar.w * 0.14f, 1.0f, 5.0f * (kSize.y / 1080.0f) + 1.0f);
  // For a bar 800 wide with a pad of 6 the inner track is 788, 65 % of it is 512.2, and the fill
  // should end 518.2 pixels right of the bar's left edge.
  const float expectedEnd = bar.x + pad + (bar.z - 2 * pad) * 0.65f;
  // One unit of the bar's value is about 7.9 pixels here, so a tolerance of 4 absorbs rounding and
  // soft edges yet still fails a fill that is off by a single percent.
  EXPECT_NEAR(rightmost, expectedEnd, 4);
  EXPECT_NEAR(leftmost, bar.x + pad, 4);
}

// Builds the HUD and the pause dialog, brings several widget states together through real input,
// then saves two pictures. The checks cover only the focus and that the first image is not empty;
// the look itself has to be judged from the PNGs.
TEST_F(UiGl, PauseMenuOverTheRaceLooksLikeTheGame) {
  Build([](Scene& s) {
    Object* hud = CreateCanvas(s, "Hud");
    // Race HUD: top bar with position, lap and clock; speed and gear bottom right; nitro bottom left.
    Object* lap = CreatePanel(hud, "LapPanel", Placement::At(anchor::TopLeft, {40, 36}, {360, 110}));
    CreateText(lap, "Label", "LAP", 30, Placement::At(anchor::TopLeft, {28, 14}, {200, 36}),
               {.align = TextAlign::Left, .color = DefaultTheme().textMuted, .bold = true});
    CreateText(lap, "Value", "2 / 3", 56, Placement::At(anchor::BottomLeft, {28, -10}, {300, 64}),
               {.align = TextAlign::Left, .bold = true});
    Object* clock = CreatePanel(hud, "timer", Placement::At(anchor::Top, {0, 36}, {300, 110}));
    CreateIcon(clock, "Icon", "restart", Placement::At(anchor::Left, {18, 0}, {70, 70}), DefaultTheme().accent);
    CreateText(clock, "timeRemainingText", "0 : 45 ", 56, Placement::Span({0, 0}, {1, 1}, {-90, 0}, {40, 0}),
               {.bold = true});
    Object* coins = CreatePanel(hud, "Coins", Placement::At(anchor::TopRight, {-150, 36}, {300, 90}));
    CreateIcon(coins, "Coin", "coin", Placement::At(anchor::Left, {14, 0}, {70, 70}));
    CreateText(coins, "Value", "12450$", 44, Placement::Span({0, 0}, {1, 1}, {-100, 0}, {40, 0}),
               {.align = TextAlign::Left, .bold = true});
    CreateIconButton(hud, "PauseButton", "pause", Placement::At(anchor::TopRight, {-36, 36}, {90, 90}));
    CreateText(hud, "speedText", "128  KM / H", 72, Placement::At(anchor::BottomRight, {-60, -110}, {600, 90}),
               {.align = TextAlign::Right, .bold = true, .outlineWidth = 3});
    CreateText(hud, "gearText", "4 ", 120, Placement::At(anchor::BottomRight, {-60, -190}, {200, 130}),
               {.align = TextAlign::Right, .color = DefaultTheme().accent, .bold = true, .outlineWidth = 4});
    CreateText(hud, "NitroLabel", "NITRO", 28, Placement::At(anchor::BottomLeft, {60, -108}, {300, 40}),
               {.align = TextAlign::Left, .color = DefaultTheme().nitro, .bold = true});
    CreateSlider(hud, "nitroBar", 0, 100, 72, Placement::At(anchor::BottomLeft, {60, -60}, {520, 40}),
                 DefaultTheme().nitro);

    // The pause dialog: a modal with buttons, a volume slider, a toggle, a name field and a loading bar.
    Object* modal = CreateModal(hud, "pausePanel", {980, 860}, "PAUSED");
    // The dialog's widgets go under the modal's inner panel, so that hiding pausePanel further
    // down hides all of them at once and leaves the HUD.
    Object* panel = modal->Find("Panel");
    CreateButton(panel, "ResumeButton", "RESUME", Placement::At(anchor::Top, {0, 170}, {520, 100}));
    CreateButton(panel, "RestartButton", "RESTART", Placement::At(anchor::Top, {-135, 300}, {250, 90}),
                 ButtonStyle::Secondary);
    CreateButton(panel, "HomeButton", "HOME", Placement::At(anchor::Top, {135, 300}, {250, 90}),
                 ButtonStyle::Secondary);
    Object* disabled = CreateButton(panel, "NextButton", "NEXT LEVEL", Placement::At(anchor::Top, {0, 420}, {520, 90}),
                                    ButtonStyle::Success);
    // Puts the disabled look into the picture next to the enabled buttons.
    disabled->GetComponent<Button>()->interactable = false;
    CreateText(panel, "VolumeLabel", "Volume", 34, Placement::At(anchor::TopLeft, {70, 540}, {240, 50}),
               {.align = TextAlign::Left, .color = DefaultTheme().textMuted});
    // The last argument makes this slider one the pointer can drag; the nitro bar above leaves it
    // out and only displays its value.
    CreateSlider(panel, "Volume", 0, 10, 7, Placement::At(anchor::TopLeft, {330, 553}, {560, 26}), true);
    CreateToggle(panel, "Vibration", "Vibration", true, Placement::At(anchor::TopLeft, {70, 610}, {840, 70}));
    CreateInputField(panel, "inputField", "Your name", 20, Placement::At(anchor::TopLeft, {70, 700}, {560, 80}));
    CreateButton(panel, "StoreName", "SAVE", Placement::At(anchor::TopLeft, {660, 700}, {250, 80}),
                 ButtonStyle::Ghost);
    CreateLoadingBar(panel, "loadingBar", 112, Placement::At(anchor::Bottom, {0, -20}, {840, 18}));
  });
  // The bar runs to 112, so 70 fills 70 / 112 = 62.5 % of it.
  Obj("loadingBar")->GetComponent<Slider>()->SetValue(70);
  // Written straight into the component because typing needs the field to be clicked first, which
  // happens only after the dialog is up.
  Obj("inputField")->GetComponent<InputField>()->text = "Mudlark";
  for (int i = 0; i < 40; ++i) Tick();  // the dialog pops in
  ClickAt(CenterOf("inputField"));       // the field takes text, outlined in the accent
  Tick([this](input::InputState& in) { in.InjectMouseMove(CenterOf("HomeButton")); });  // hovered
  // The order of these steps matters. The field is still taking text, so Escape is spent on ending
  // that entry; with no entry open it would count as a back press.
  ui.SetFocus(Obj("ResumeButton"));
  Press("Escape");  // ends the typing, leaving the field
  Press("Up");      // the ring shows on the focused button (nothing above it inside the dialog)
  // Up found nothing to move to, so the focus stays where SetFocus put it, while the key press
  // itself brings the ring out.
  EXPECT_EQ(ui.FocusedObject(), Obj("ResumeButton"));
  EXPECT_TRUE(ui.ShowingFocusRing());
  const mud::Image img = Render(true, "ui_gl_pause_menu.png");
  EXPECT_FALSE(img.Empty());

  // The same HUD with the dialog closed, for the racing look.
  Obj("pausePanel")->SetActive(false);
  // Gives the UI a frame to take in the closed dialog before it is drawn again.
  Tick();
  Render(true, "ui_gl_race_hud.png");
}


// Puts the menu, all the listed icons, a garage card and a toast on one screen, with one button
// hovered and another focused. As with the pause menu, the saved picture is the real result and
// the only check is that the image is not empty.
TEST_F(UiGl, MainMenuAndGarageLook) {
  Build([](Scene& s) {
    const Theme& t = DefaultTheme();
    Object* canvas = CreateCanvas(s, "Menu");
    // A dark wash over the race scene on the left, where the menu sits.
    Object* wash = CreateImage(canvas, "Wash", Placement::Fill(), {0.03f, 0.04f, 0.06f, 0.55f});
    wash->GetComponent<Image>()->gradient = true;
    // The bottom colour has an alpha of 0.85 against the 0.55 passed to CreateImage, so less of
    // the scene shows through toward the bottom.
    wash->GetComponent<Image>()->gradientBottom = {0.10f, 0.05f, 0.02f, 0.85f};
    CreateText(canvas, "Title", "MUDLARK", 150, Placement::At(anchor::TopLeft, {110, 90}, {900, 170}),
               {.align = TextAlign::Left, .color = t.accent, .bold = true, .outlineWidth = 5});
    CreateText(canvas, "Subtitle", "OFF-ROAD RALLY", 44, Placement::At(anchor::TopLeft, {116, 250}, {900, 60}),
               {.align = TextAlign::Left, .color = t.textMuted, .bold = true});
    CreateText(canvas, "textDisplay", "HelloMax ", 38, Placement::At(anchor::TopLeft, {116, 320}, {900, 50}),
               {.align = TextAlign::Left, .color = t.text});
    CreateButton(canvas, "PlayButton", "PLAY", Placement::At(anchor::TopLeft, {110, 420}, {520, 120}));
    CreateButton(canvas, "GarageButton", "GARAGE", Placement::At(anchor::TopLeft, {110, 570}, {520, 100}),
                 ButtonStyle::Secondary);
    CreateButton(canvas, "SettingsButton", "SETTINGS", Placement::At(anchor::TopLeft, {110, 700}, {520, 100}),
                 ButtonStyle::Secondary);
    CreateButton(canvas, "Exitbtn", "EXIT", Placement::At(anchor::TopLeft, {110, 830}, {520, 100}), ButtonStyle::Danger);
    const char* icons[] = {"sound", "sound-off", "music", "settings", "star", "lock", "home", "restart",
                           "close", "check", "back", "next", "play", "pause", "coin", "video"};
    int i = 0;
    for (const char* icon : icons) {
      // Eight icons to a row; i / 8 is an integer division that picks the row. Icon 7 lands at
      // (1760, 40) and icon 8 at (1060, 140). Buttons 84 wide on a step of 100 leave gaps of 16,
      // and a row ends at 1844, inside the 1920 of the screen.
      const glm::vec2 at{1060 + (i % 8) * 100.0f, 40 + (i / 8) * 100.0f};
      CreateIconButton(canvas, std::string("Icon_") + icon, icon, Placement::At(anchor::TopLeft, at, {84, 84}));
      ++i;
    }
    // A garage card with the car's stat bars.
    Object* card = CreatePanel(canvas, "CarCard", Placement::At(anchor::TopRight, {-80, 270}, {760, 600}));
    CreateText(card, "carName", "DUNE RUNNER", 56, Placement::At(anchor::Top, {0, 30}, {700, 80}), {.bold = true});
    const char* stats[] = {"Grip", "Speed", "Acceleration", "Brakes"};
    // Matched to stats by index, so the two arrays and the loop's count of 4 must change together.
    const float values[] = {62, 88, 45, 70};
    for (int i = 0; i < 4; ++i) {
      const float y = 150 + i * 80.0f;
      CreateText(card, std::string(stats[i]) + "Label", stats[i], 32, Placement::At(anchor::TopLeft, {50, y}, {260, 50}),
                 {.align = TextAlign::Left, .color = t.textMuted});
      // The bar is 26 high and starts 12 below the label's top, so its middle lies 25 down, the
      // same as the middle of the 50-high label beside it.
      CreateSlider(card, std::string(stats[i]) + "Bar", 0, 100, values[i],
                   Placement::At(anchor::TopLeft, {320, y + 12}, {390, 26}));
    }
    Object* price = CreatePanel(card, "Price", Placement::At(anchor::Bottom, {0, -36}, {10, 80}), {0.0f, 0.0f, 0.0f, 0.5f});
    // The placed width of 10 could not hold even the 64-wide lock icon; the panel depends on the
    // fitter for its real width.
    price->AddComponent<ContentFitter>()->paddingX = 130;
    CreateIcon(price, "Lock", "lock", Placement::At(anchor::Left, {14, 0}, {64, 64}));
    CreateText(price, "Value", "25000$", 44, Placement::Span({0, 0}, {1, 1}, {-70, 0}, {30, 0}), {.bold = true});
    // The toast pill, as the toast package builds it.
    Object* pill = CreatePanel(canvas, "Toast", Placement::At(anchor::Bottom, {0, -60}, {10, 92}),
                               {0.06f, 0.07f, 0.09f, 0.92f});
    // Half of the height of 92, which turns the two ends into full half circles.
    pill->GetComponent<Image>()->cornerRadius = 46;
    pill->AddComponent<ContentFitter>()->paddingX = 110;
    CreateText(pill, "Text", "Sorry! no Video is available Right Now Try again Later", 36, Placement::Fill());
  });
  Tick([this](input::InputState& in) { in.InjectMouseMove(CenterOf("SettingsButton")); });  // hovered
  // Focus starts on PLAY so that one Down moves it to GARAGE, the next button below. The pointer
  // stays on SETTINGS, so hovered and focused looks show on different buttons.
  ui.SetFocus(Obj("PlayButton"));
  Press("Down");  // the focus ring on the garage button
  const mud::Image img = Render(true, "ui_gl_main_menu.png");
  EXPECT_FALSE(img.Empty());
}

}  // namespace
}  // namespace mud::ui::test
