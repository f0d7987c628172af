// The settings panel in a scene of its own, as the main menu will hold it: every widget of every page is
// reachable with the arrow keys (a page taller than its view scrolls to it), rebinding a key through the
// panel (refused, accepted, cancelled), the value rows store and apply at once, the highlights follow the
// choice; and the panel drawn at 1280x720 and 1920x1080 at the smallest, the designed and the largest UI
// size with every text inside its rect and every control inside the card (the PNGs are saved to look at).
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <set>

#include "engine/ui/ui_fixture.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_draw_list.h"
#include "engine/store/store.h"
#include "engine/view/camera_settings.h"
#include "engine/view/graphics_settings.h"
#include "game/settings/key_binding_script.h"
#include "game/settings/settings_keys.h"
#include "game/settings/settings_panel_script.h"
#include "game/keys/store_keys.h"
#include "packages/touchcontrols/touch_controls.h"
#include "scenes/controls_panel.h"
#include "scenes/settings_panel.h"
#include "support/gl_context.h"

namespace scenes {
namespace {

using mud::Object;
using namespace mud::ui;

class PanelFixture : public mud::ui::test::UiFixture {
protected:
  PanelFixture() {
    mud::Log::SetQuiet(true);
    engine.SetService<mud::Store>(store.get());
    engine.SetService<mud::input::InputState>(&input);
    engine.SetService<UiSystem>(&ui);
    engine.SetService<mud::view::GraphicsSettings>(&graphics);
    engine.SetService<mud::view::CameraSettings>(&camera);
    engine.SetService<mud::touch::TouchControls>(&touch);
    store->SetString(game::keys::kQuality, "High");
    store->SetString(game::keys::kControls, "TouchScreen");
  }
  void BuildPanel() {
    Build([](mud::Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      Object* dialogue = CreateRect(canvas, "settingsDialogue", Placement::Fill());
      CreateImage(dialogue, "Dim", Placement::Fill(), DefaultTheme().backdrop, ImageShape::Rect, true);
      BuildSettingsPanel(dialogue, {"Test.Close", [] {}});
    });
    Tick();
  }
  game::SettingsPanelScript& Pages() { return *engine.FindComponent<game::SettingsPanelScript>(); }
  std::string Label(const std::string& button) {
    return Obj(button + "/Label")->GetComponent<Text>()->text;
  }
  std::string TextAt(const std::string& path) { return Obj(path)->GetComponent<Text>()->text; }
  void Key(const std::string& key) { Press(key); }
  // Brings a widget of a page taller than its view into sight, as the keys do on the way to it.
  void ScrollTo(const std::string& name) {
    ui.SetFocus(Obj(name));
    Tick();
  }

  // Every button and toggle shown on the card.
  std::set<Object*> Navigables() {
    // Depth-first walk down from the card with an explicit stack. Being a set of pointers, the
    // result has no layout order.
    std::set<Object*> out;
    std::vector<Object*> stack{Obj("settingsCard")};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      // A hidden object ends its whole branch, so the widgets of pages not shown are left out.
      if (!o->activeInHierarchy()) continue;
      if (o->GetComponent<Button>() || o->GetComponent<Toggle>()) out.insert(o);
      for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
    }
    return out;
  }

  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::view::GraphicsSettings graphics;
  mud::view::CameraSettings camera;
  mud::touch::TouchControls touch;
};

TEST_F(PanelFixture, ArrowKeysReachEveryWidgetOfEveryPage) {
  BuildPanel();
  ASSERT_EQ(Pages().pages.size(), 6u);
  for (const game::SettingsPanelScript::Page& each : Pages().pages) {
    const std::string& page = each.name;
    Pages().ShowPage(page);
    Tick();
    const std::set<Object*> all = Navigables();
    ASSERT_GT(all.size(), 5u) << page;
    // Walk the focus graph from the page's tab: every widget must be a few arrow presses away.
    std::set<Object*> seen{Obj(page + "Tab")};
    std::vector<Object*> todo(seen.begin(), seen.end());
    while (!todo.empty()) {
      Object* from = todo.back();
      todo.pop_back();
      for (const char* dir : {"Up", "Down", "Left", "Right"}) {
        ui.SetFocus(from);
        Tick();
        Press(dir);
        Object* to = ui.FocusedObject();
        if (to && seen.insert(to).second) todo.push_back(to);
      }
    }
    for (Object* o : all) EXPECT_TRUE(seen.contains(o)) << page << ": " << o->name() << " cannot be reached by keys";
  }
}

// The rows below a page's view: the keys walk down to them and the view follows; the wheel scrolls too,
// and a click lands on what is shown, never on a row scrolled out under the tabs.
TEST_F(PanelFixture, ATallPageScrollsToTheFocusAndUnderTheWheel) {
  BuildPanel();
  Pages().ShowPage("CONTROLS");
  Tick();
  const ScrollView& view = *Obj("settingsCard/CONTROLSPage")->GetComponent<ScrollView>();
  ASSERT_TRUE(view.CanScroll()) << "the bindings and the steering rows are taller than the page";
  EXPECT_FLOAT_EQ(view.scrollY, 0.0f);
  const glm::vec4 page = *ui.ScreenRectOf(*Obj("settingsCard/CONTROLSPage"));
  const auto inView = [&](const std::string& name) {
    const glm::vec4 r = *ui.ScreenRectOf(*Obj(name));
    return r.y >= page.y - 0.5f && r.y + r.w <= page.y + page.w + 0.5f;
  };
  ASSERT_FALSE(inView("ResetCONTROLSButton"));
  ui.SetFocus(Obj("CameraKey1"));
  Tick();
  for (int i = 0; i < 12 && ui.FocusedObject() != Obj("ResetCONTROLSButton"); ++i) Press("Down");
  ASSERT_EQ(ui.FocusedObject(), Obj("ResetCONTROLSButton")) << "the keys reach the page's last button";
  Tick();
  EXPECT_TRUE(inView("ResetCONTROLSButton")) << "the view follows the focus";
  EXPECT_GT(view.scrollY, 0.0f);
  EXPECT_LE(view.scrollY, view.contentHeight - view.viewHeight + 0.5f) << "never past the content's end";

  // The wheel over the page scrolls it back to the top; the first row's key takes a click again.
  for (int i = 0; i < 20; ++i) Tick([&](mud::input::InputState& in) {
    in.InjectMouseMove({page.x + page.z / 2, page.y + page.w / 2});
    in.InjectWheel(1.0f);
  });
  EXPECT_FLOAT_EQ(view.scrollY, 0.0f);
  EXPECT_TRUE(inView("SteerLeftKey1"));
  EXPECT_FALSE(inView("ResetCONTROLSButton"));
  // A point under the tabs, where a scrolled-out row would lie, reaches the tab, not the row.
  for (int i = 0; i < 20; ++i) Tick([&](mud::input::InputState& in) { in.InjectWheel(-1.0f); });
  ASSERT_GT(view.scrollY, 100.0f);
  EXPECT_EQ(ui.HitTest(CenterOf("AUDIOTab")), Obj("AUDIOTab"));
  EXPECT_EQ(ui.HitTest({page.x + 10, page.y - 5}), nullptr) << "nothing of the page is hit above its view";
}

TEST_F(PanelFixture, PadAndEnterPressTheFocusedButton) {
  BuildPanel();
  ui.SetFocus(Obj("DISPLAYTab"));
  Tick();
  // Press and release go into separate ticks and the page is checked after both, so the test holds
  // whichever of the two activates the button.
  Tick([](mud::input::InputState& in) {
    in.SetGamepadConnected(true);
    in.InjectGamepadButton(mud::input::GamepadButton::A, true);
  });
  Tick([](mud::input::InputState& in) { in.InjectGamepadButton(mud::input::GamepadButton::A, false); });
  EXPECT_EQ(Pages().currentPage(), "DISPLAY");
  ui.SetFocus(Obj("VsyncToggle"));
  Tick();
  Key("Return");
  EXPECT_EQ(store->GetInt(game::keys::kVsync), 0) << "the toggle flipped and stored";
}

TEST_F(PanelFixture, RowsShowStoreAndApplyTheirValues) {
  store->SetInt(game::keys::kFieldOfView, 70);
  BuildPanel();
  EXPECT_EQ(TextAt("FieldOfViewValue"), "70\xC2\xB0") << "showing the panel reads the store";
  // No ShowPage is needed first: the panel opens on the page that holds this row. One click on
  // plus is one degree, 70 to 71.
  ClickAt(CenterOf("FieldOfViewPlus"));
  EXPECT_EQ(TextAt("FieldOfViewValue"), "71\xC2\xB0");
  EXPECT_FLOAT_EQ(camera.fieldOfViewDegrees, 71.0f) << "applied at once";
  EXPECT_EQ(store->GetInt(game::keys::kFieldOfView), 71);
  // Dragging the slider to its right end.
  const glm::vec4 bar = *ui.ScreenRectOf(*Obj("FieldOfViewSlider"));
  // The rect is x, y, width, height, so this point lies one unit inside the right edge at half
  // height. A click there must still give the full 90.
  ClickAt({bar.x + bar.z - 1, bar.y + bar.w / 2});
  EXPECT_EQ(store->GetInt(game::keys::kFieldOfView), 90);
  EXPECT_EQ(TextAt("FieldOfViewValue"), "90\xC2\xB0");
  Pages().ShowPage("DISPLAY");
  Tick();
  ClickAt(CenterOf("WindowModeNext"));
  EXPECT_EQ(TextAt("WindowModeValue"), "Borderless fullscreen");
  // Only the window mode goes back to its default. The 90 stored from the other page is the
  // witness that the reset stays within its own page.
  ClickAt(CenterOf("ResetDISPLAYButton"));
  EXPECT_EQ(TextAt("WindowModeValue"), "Windowed");
  EXPECT_EQ(store->GetInt(game::keys::kFieldOfView), 90) << "a page's reset leaves the other pages alone";
}

// Each device's steering feel on the CONTROLS page: the row stores its value and the device steers by it at
// once, the others as they were. What is measured is the steering the race reads: a stick tilted a little
// (inside a wider dead zone or not), a stick tilted halfway, a steering key held for a few frames.
struct FeelCase {
  const char* name;
  std::string_view key;
  const char* button;
  int presses;
  int stored;
  std::function<void(mud::input::InputState&)> hold;
  float before, after;  // the steering read
};

class SteeringFeel : public PanelFixture, public testing::WithParamInterface<FeelCase> {
protected:
  // The steering after holding `hold` for a tenth of a second, from the middle.
  float Steering(const std::function<void(mud::input::InputState&)>& hold) {
    constexpr float kDt = 1.0f / 60.0f;
    const auto frame = [&](const std::function<void(mud::input::InputState&)>& events) {
      input.BeginFrame();
      if (events) events(input);
      touch.Update(input, kDt, {1280, 720});
    };
    frame([](mud::input::InputState& in) {
      in.SetGamepadConnected(false);
      for (const char* k : {"A", "D", "Left", "Right"}) in.InjectKey(k, false);
    });
    for (int i = 0; i < 60; ++i) frame(nullptr);  // back to the middle
    frame([](mud::input::InputState& in) { in.SetGamepadConnected(true); });
    for (int i = 0; i < 6; ++i) frame(i == 0 ? hold : nullptr);
    return touch.GetAxis(mud::touch::axis::kHorizontal);
  }
};

TEST_P(SteeringFeel, StoredAndSteersAtOnce) {
  const FeelCase& c = GetParam();
  touch.SetScheme(mud::touch::ControlScheme::TouchScreen);
  BuildPanel();
  Pages().ShowPage("CONTROLS");
  Tick();
  EXPECT_NEAR(Steering(c.hold), c.before, 0.02f) << "the designed feel first";
  const std::string button = std::string(c.key) + c.button;
  for (int i = 0; i < c.presses; ++i) {
    ScrollTo(button);
    ClickAt(CenterOf(button));
  }
  EXPECT_EQ(store->GetInt(c.key), c.stored);
  EXPECT_NEAR(Steering(c.hold), c.after, 0.02f) << "at once, without leaving the page";
}

const mud::touch::Tuning kFeel;
const auto kTilt = [](float x) {
  return [x](mud::input::InputState& in) { in.InjectGamepadAxis(mud::input::GamepadAxis::LeftX, x); };
};
// A half tilt past the dead zone of 0.2 reads 0.375, then the stick's curve.
const float kHalfTilt = std::pow(0.375f, kFeel.stickSteerExponent);
const float kKeySixFrames = 6.0f / 60.0f * kFeel.steerRisePerSecond;

INSTANTIATE_TEST_SUITE_P(
    Rows, SteeringFeel,
    testing::Values(
        FeelCase{"StickDeadZoneWidened", game::keys::kPadDeadzone, "Plus", 3, 35, kTilt(0.3f),
                 std::pow(0.125f, kFeel.stickSteerExponent), 0.0f},
        FeelCase{"StickSteeringQuicker", game::keys::kPadSteerSensitivity, "Plus", 5, 150, kTilt(0.5f), kHalfTilt,
                 1.5f * kHalfTilt},
        FeelCase{"KeySteeringSlower", game::keys::kKeySteerSensitivity, "Minus", 4, 60,
                 [](mud::input::InputState& in) { in.InjectKey("D", true); }, kKeySixFrames, 0.6f * kKeySixFrames}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelFixture, HighlightsFollowTheChosenSchemeAndQuality) {
  BuildPanel();
  // activeSelf reads the picture's own switch, whatever its parents' state.
  EXPECT_TRUE(Obj("HighQualityImg")->activeSelf());
  EXPECT_FALSE(Obj("UltraQualityimg")->activeSelf());
  EXPECT_TRUE(Obj("touchScreenActiveImg")->activeSelf());
  // Quality and control scheme are separate groups. Both are changed before checking, so a click
  // in one that disturbed the other would show.
  ClickAt(CenterOf("UltraQualityButton"));
  ClickAt(CenterOf("SteeringButton"));
  EXPECT_TRUE(Obj("UltraQualityimg")->activeSelf());
  EXPECT_FALSE(Obj("HighQualityImg")->activeSelf());
  EXPECT_TRUE(Obj("steeringActiveImg")->activeSelf());
  EXPECT_FALSE(Obj("touchScreenActiveImg")->activeSelf());
  EXPECT_EQ(graphics.qualityLevel, 5);
  EXPECT_TRUE(graphics.bloomEnabled) << "the panel brought the scene its bloom switch";
  EXPECT_EQ(store->GetString(game::keys::kControls), "Steering");
}

// The game page's defaults are the first start's: the touch-button scheme and High, beside the rows' own.
TEST_F(PanelFixture, TheGamePagesDefaultsPutBackTheFirstStartsChoices) {
  store->SetString(game::keys::kQuality, "Low");
  store->SetString(game::keys::kControls, "Steering");
  store->SetInt(game::keys::kFieldOfView, 80);
  BuildPanel();
  ASSERT_TRUE(Obj("lowQualityImg")->activeSelf());
  ScrollTo("ResetGAMEButton");  // under the page's last row
  ClickAt(CenterOf("ResetGAMEButton"));
  EXPECT_EQ(store->GetString(game::keys::kQuality), "High");
  EXPECT_EQ(graphics.qualityLevel, 2);
  EXPECT_TRUE(Obj("HighQualityImg")->activeSelf());
  EXPECT_FALSE(Obj("lowQualityImg")->activeSelf());
  EXPECT_EQ(store->GetString(game::keys::kControls), "TouchScreen");
  EXPECT_TRUE(Obj("touchScreenActiveImg")->activeSelf());
  EXPECT_EQ(store->GetInt(game::keys::kFieldOfView), 60) << "and the page's rows";
  // Another page's reset leaves the two choices alone.
  ClickAt(CenterOf("UltraQualityButton"));
  Pages().ShowPage("DISPLAY");
  Tick();
  ClickAt(CenterOf("ResetDISPLAYButton"));
  EXPECT_EQ(store->GetString(game::keys::kQuality), "Ultra");
}

// A refusal ("... is already used for ...") answers a press made before the panel closed; opened again, the
// panel does not greet the player with it.
TEST_F(PanelFixture, ClosingThePanelClearsTheRebindingMessage) {
  BuildPanel();
  Pages().ShowPage("CONTROLS");
  Tick();
  ClickAt(CenterOf("NitroKey1"));
  Key("W");
  ASSERT_EQ(TextAt("bindingMessageText"), "\"W\" is already used for Throttle");
  Obj("settingsDialogue")->SetActive(false);
  Tick();
  Obj("settingsDialogue")->SetActive(true);
  Tick();
  EXPECT_EQ(TextAt("bindingMessageText"), "");
}

// Each round starts a wait on a binding button and ends it with one input: a conflict keeps the
// old binding and names the action that owns the key, a free key is bound, Escape leaves things as
// they were.
TEST_F(PanelFixture, RebindingThroughThePanelRefusesConflictsAndEscapeCancels) {
  BuildPanel();
  Pages().ShowPage("CONTROLS");
  Tick();
  EXPECT_EQ(Label("NitroKey1"), "Shift");
  ui.SetFocus(Obj("NitroKey1"));
  Tick();
  Key("Return");  // the Enter that starts the wait is not the key bound
  EXPECT_EQ(Label("NitroKey1"), "Press a key");
  Key("Space");
  EXPECT_EQ(TextAt("bindingMessageText"), "\"Space\" is already used for Handbrake");
  EXPECT_EQ(Label("NitroKey1"), "Shift");
  EXPECT_EQ(ui.FocusedObject(), Obj("NitroKey1"));

  ClickAt(CenterOf("NitroKey1"));
  Key("Down");  // arrows are keys like any other while waiting...
  EXPECT_EQ(TextAt("bindingMessageText"), "\"Down\" is already used for Brake / reverse");
  EXPECT_EQ(ui.FocusedObject(), Obj("NitroKey1")) << "...and the focus comes back to the row";

  ClickAt(CenterOf("NitroKey1"));
  Key("M");
  EXPECT_EQ(Label("NitroKey1"), "M");
  // An accepted key must reach the label, the store and the live bindings. Slots count from 1 in
  // widget names and store keys but from 0 in the keys array, so slot 1 is keys[0].
  EXPECT_EQ(store->GetString(game::keys::BindingKeyKey("Nitro", 1)), "M");
  EXPECT_EQ(touch.bindings()[mud::touch::Action::Nitro].keys[0], "M");

  ClickAt(CenterOf("LookBackPad"));
  EXPECT_EQ(Label("LookBackPad"), "Press a button");
  // The press gets a tick of its own because the back-key question has to be asked while that
  // Escape is still being handled; after the release tick the answer must be false again.
  Tick([](mud::input::InputState& in) { in.InjectKey("Escape", true); });
  EXPECT_TRUE(SettingsPanelTakesBackKey(engine)) << "the Escape that cancels is not the menu's back key";
  Tick([](mud::input::InputState& in) { in.InjectKey("Escape", false); });
  EXPECT_FALSE(SettingsPanelTakesBackKey(engine));
  EXPECT_EQ(Label("LookBackPad"), "RB");

  ClickAt(CenterOf("LookBackPad"));
  Tick([](mud::input::InputState& in) {
    in.SetGamepadConnected(true);
    // A trigger arrives as an axis, not a button, yet fully pulled it must count as an input that
    // can be bound, under the name LT.
    in.InjectGamepadAxis(mud::input::GamepadAxis::LeftTrigger, 1.0f);
  });
  EXPECT_EQ(TextAt("bindingMessageText"), "\"LT\" is already used for Brake / reverse");

  ClickAt(CenterOf("ResetBindingsButton"));
  EXPECT_EQ(Label("NitroKey1"), "Shift");
  // Comparing the whole set also proves that the M bound above is gone, not just its label.
  EXPECT_EQ(touch.bindings(), mud::touch::Bindings::Defaults());
}

TEST_F(PanelFixture, ControlsScreenListsTheCurrentBindings) {
  store->SetString(game::keys::BindingKeyKey("Reset", 1), "T");
  Build([](mud::Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    BuildControlsPanel(CreateRect(canvas, "controlsDialogue", Placement::Fill()));
  });
  Tick();
  EXPECT_EQ(TextAt("ResetKeys"), "T");
  EXPECT_EQ(TextAt("NitroKeys"), "Shift / N");
  EXPECT_EQ(TextAt("PausePad"), "Start");
  EXPECT_EQ(TextAt("SteerLeftPad"), "D-pad Left / left stick");
  EXPECT_EQ(TextAt("CameraKeys"), "V");
  EXPECT_EQ(TextAt("CameraPad"), "D-pad Up");
}

// ---- drawn for real

struct LookCase {
  const char* name;
  glm::ivec2 size;
  float uiScale;
};

class PanelLook : public PanelFixture, public ::testing::WithParamInterface<LookCase> {
protected:
  // Text that runs past its rect is cut off or overlaps its neighbours; small text is unreadable.
  void ExpectTextsFit(Object* root, const std::string& what, glm::ivec2 size) {
    std::vector<Object*> stack{root};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
      const auto* t = o->GetComponent<Text>();
      const auto* rect = o->GetComponent<RectTransform>();
      if (!t || !rect || t->text.empty() || t->wordWrap) continue;
      const float width = ui.MeasureText(t->text, t->ShownFontSize(), t->bold).x;
      EXPECT_LE(width, rect->computedRect.z + 1.0f) << what << ": \"" << t->text << "\" overflows " << o->name();
      // A player who chose a smaller UI gets smaller text, as small as they chose.
      const float smallest = 18.0f * std::min(1.0f, GetParam().uiScale);
      EXPECT_GE(t->ShownFontSize() * ui.CanvasScaleOf(*o), smallest - 0.01f) << what << ": " << o->name() << " too small to read";
      (void)size;
    }
  }
  // A control drawn past the card's edge floats over the menu, a card past the screen's edge is cut off;
  // two controls on one spot hide each other. A control on a page taller than its view must lie inside the
  // view once the keys bring it there.
  void ExpectControlsInsideTheCardApart(const std::string& what, glm::ivec2 size) {
    const auto inside = [](const glm::vec4& r, const glm::vec4& in) {
      return r.x >= in.x - 0.5f && r.y >= in.y - 0.5f && r.x + r.z <= in.x + in.z + 0.5f && r.y + r.w <= in.y + in.w + 0.5f;
    };
    const auto overlap = [](const glm::vec4& a, const glm::vec4& b) {
      return a.x < b.x + b.z - 0.5f && b.x < a.x + a.z - 0.5f && a.y < b.y + b.w - 0.5f && b.y < a.y + a.w - 0.5f;
    };
    const glm::vec4 card = *ui.ScreenRectOf(*Obj("settingsCard"));
    EXPECT_TRUE(inside(card, glm::vec4(0, 0, size.x, size.y))) << what << ": the card runs off the screen";
    const std::set<Object*> controls = Navigables();
    // Apart, with every page at its top.
    for (Object* a : controls) {
      const glm::vec4 ra = a->GetComponent<RectTransform>()->computedRect;
      for (Object* b : controls) {
        if (a < b) {
          EXPECT_FALSE(overlap(ra, b->GetComponent<RectTransform>()->computedRect))
              << what << ": " << a->name() << " and " << b->name() << " overlap";
        }
      }
    }
    for (Object* a : controls) {
      ui.SetFocus(a);
      Tick();
      const glm::vec4 ra = *ui.ScreenRectOf(*a);
      EXPECT_TRUE(inside(ra, card)) << what << ": " << a->name() << " runs past the card";
      const Object* page = a->parent();
      if (page && page->GetComponent<ScrollView>())
        EXPECT_TRUE(inside(ra, *ui.ScreenRectOf(*page))) << what << ": " << a->name() << " is not scrolled into view";
    }
    ui.SetFocus(nullptr);
    Tick();
  }
};

TEST_P(PanelLook, EveryPageReadableWithEveryTextInsideItsRect) {
  const glm::ivec2 size = GetParam().size;
  auto gl = mud::test::GlContext::Open(size);
  if (!gl->renderer || !gl->fonts) GTEST_SKIP() << "no GL context: " << gl->failure;
  screen = glm::vec2(size);
  ui.SetFonts(gl->fonts.get());
  ui.SetUiScale(GetParam().uiScale);
  BuildPanel();
  const char* dir = std::getenv("MUDLARK_SHOT_DIR");
  const std::string outDir = dir ? dir : ::testing::TempDir();
  std::vector<std::string> names;
  for (const auto& page : Pages().pages) names.push_back(page.name);
  for (const std::string& page : names) {
    Pages().ShowPage(page);
    Tick();
    Tick();
    ExpectTextsFit(Obj("settingsCard"), page, size);
    ExpectControlsInsideTheCardApart(page, size);
    Obj("settingsCard/" + page + "Page")->GetComponent<ScrollView>()->scrollY = 0;
    Tick();
    mud::UiDrawList list(gl->fonts.get());
    list.Clear(glm::vec2(size));
    ui.Emit(list);
    mud::FrameDescription frame;
    frame.ui = &list;
    gl->renderer->Render(frame, size);
    const std::string path = outDir + "/settings-" + page + "-" + GetParam().name + ".png";
    EXPECT_TRUE(gl->renderer->SavePng(path));
    std::printf("saved %s\n", path.c_str());
    frame.ui = nullptr;
  }
}

TEST_P(PanelLook, ControlsScreenReadableWithLongBindings) {
  const glm::ivec2 size = GetParam().size;
  auto gl = mud::test::GlContext::Open(size);
  if (!gl->renderer || !gl->fonts) GTEST_SKIP() << "no GL context: " << gl->failure;
  screen = glm::vec2(size);
  ui.SetFonts(gl->fonts.get());
  ui.SetUiScale(GetParam().uiScale);
  // The longest names a binding can show.
  store->SetString(game::keys::BindingKeyKey("Throttle", 1), "Keypad Enter");
  store->SetString(game::keys::BindingKeyKey("Throttle", 2), "Right Bracket");
  store->SetString(game::keys::BindingPadKey("SteerRight"), "D-pad Right");
  Build([](mud::Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    BuildControlsPanel(CreateRect(canvas, "controlsDialogue", Placement::Fill()), {"Test.Close", [] {}});
  });
  Tick();
  Tick();
  ExpectTextsFit(Obj("controlsCard"), "controls", size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelLook,
                         ::testing::Values(LookCase{"1280x720", {1280, 720}, 1.0f}, LookCase{"1920x1080", {1920, 1080}, 1.0f},
                                           LookCase{"1280x720Ui75", {1280, 720}, 0.75f},
                                           LookCase{"1280x720Ui150", {1280, 720}, 1.5f},
                                           LookCase{"1920x1080Ui75", {1920, 1080}, 0.75f},
                                           LookCase{"1920x1080Ui150", {1920, 1080}, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
