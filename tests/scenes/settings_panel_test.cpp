// The settings panel in a scene of its own, as the main menu will hold it: every widget of every page is
// reachable with the arrow keys, rebinding a key through the panel (refused, accepted, cancelled), the value
// rows store and apply at once, the highlights follow the choice; and the panel drawn at 1280x720 and
// 1920x1080 with every text inside its rect (the PNGs are saved to look at).
#include <cstdio>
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

  // Every button and toggle shown on the card.
  std::set<Object*> Navigables() {
    std::set<Object*> out;
    std::vector<Object*> stack{Obj("settingsCard")};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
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
  for (const char* page : {"GAME", "DISPLAY", "AUDIO", "CONTROLS"}) {
    Pages().ShowPage(page);
    Tick();
    const std::set<Object*> all = Navigables();
    ASSERT_GT(all.size(), 5u) << page;
    // Walk the focus graph from the page's tab: every widget must be a few arrow presses away.
    std::set<Object*> seen{Obj(std::string(page) + "Tab")};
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

TEST_F(PanelFixture, PadAndEnterPressTheFocusedButton) {
  BuildPanel();
  ui.SetFocus(Obj("DISPLAYTab"));
  Tick();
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
  ClickAt(CenterOf("FieldOfViewPlus"));
  EXPECT_EQ(TextAt("FieldOfViewValue"), "71\xC2\xB0");
  EXPECT_FLOAT_EQ(camera.fieldOfViewDegrees, 71.0f) << "applied at once";
  EXPECT_EQ(store->GetInt(game::keys::kFieldOfView), 71);
  // Dragging the slider to its right end.
  const glm::vec4 bar = *ui.ScreenRectOf(*Obj("FieldOfViewSlider"));
  ClickAt({bar.x + bar.z - 1, bar.y + bar.w / 2});
  EXPECT_EQ(store->GetInt(game::keys::kFieldOfView), 90);
  EXPECT_EQ(TextAt("FieldOfViewValue"), "90\xC2\xB0");
  Pages().ShowPage("DISPLAY");
  Tick();
  ClickAt(CenterOf("WindowModeNext"));
  EXPECT_EQ(TextAt("WindowModeValue"), "Borderless fullscreen");
  ClickAt(CenterOf("ResetDISPLAYButton"));
  EXPECT_EQ(TextAt("WindowModeValue"), "Windowed");
  EXPECT_EQ(store->GetInt(game::keys::kFieldOfView), 90) << "a page's reset leaves the other pages alone";
}

TEST_F(PanelFixture, HighlightsFollowTheChosenSchemeAndQuality) {
  BuildPanel();
  EXPECT_TRUE(Obj("HighQualityImg")->activeSelf());
  EXPECT_FALSE(Obj("UltraQualityimg")->activeSelf());
  EXPECT_TRUE(Obj("touchScreenActiveImg")->activeSelf());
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
  EXPECT_EQ(store->GetString(game::keys::BindingKeyKey("Nitro", 1)), "M");
  EXPECT_EQ(touch.bindings()[mud::touch::Action::Nitro].keys[0], "M");

  ClickAt(CenterOf("LookBackPad"));
  EXPECT_EQ(Label("LookBackPad"), "Press a button");
  Tick([](mud::input::InputState& in) { in.InjectKey("Escape", true); });
  EXPECT_TRUE(SettingsPanelTakesBackKey(engine)) << "the Escape that cancels is not the menu's back key";
  Tick([](mud::input::InputState& in) { in.InjectKey("Escape", false); });
  EXPECT_FALSE(SettingsPanelTakesBackKey(engine));
  EXPECT_EQ(Label("LookBackPad"), "RB");

  ClickAt(CenterOf("LookBackPad"));
  Tick([](mud::input::InputState& in) {
    in.SetGamepadConnected(true);
    in.InjectGamepadAxis(mud::input::GamepadAxis::LeftTrigger, 1.0f);
  });
  EXPECT_EQ(TextAt("bindingMessageText"), "\"LT\" is already used for Brake / reverse");

  ClickAt(CenterOf("ResetBindingsButton"));
  EXPECT_EQ(Label("NitroKey1"), "Shift");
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

class PanelLook : public PanelFixture, public ::testing::WithParamInterface<glm::ivec2> {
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
      const float width = ui.MeasureText(t->text, t->fontSize, t->bold).x;
      EXPECT_LE(width, rect->computedRect.z + 1.0f) << what << ": \"" << t->text << "\" overflows " << o->name();
      EXPECT_GE(t->fontSize * size.y / 1080.0f, 18.0f) << what << ": " << o->name() << " too small to read";
    }
  }
  // A control drawn past the card's edge floats over the menu; two controls on one spot hide each other.
  void ExpectControlsInsideTheCardApart(const std::string& what) {
    const glm::vec4 card = Obj("settingsCard")->GetComponent<RectTransform>()->computedRect;
    const auto inside = [&card](const glm::vec4& r) {
      return r.x >= card.x - 0.5f && r.y >= card.y - 0.5f && r.x + r.z <= card.x + card.z + 0.5f &&
             r.y + r.w <= card.y + card.w + 0.5f;
    };
    const auto overlap = [](const glm::vec4& a, const glm::vec4& b) {
      return a.x < b.x + b.z - 0.5f && b.x < a.x + a.z - 0.5f && a.y < b.y + b.w - 0.5f && b.y < a.y + a.w - 0.5f;
    };
    const std::set<Object*> controls = Navigables();
    for (Object* a : controls) {
      const glm::vec4 ra = a->GetComponent<RectTransform>()->computedRect;
      EXPECT_TRUE(inside(ra)) << what << ": " << a->name() << " runs past the card";
      for (Object* b : controls) {
        if (a < b) {
          EXPECT_FALSE(overlap(ra, b->GetComponent<RectTransform>()->computedRect))
              << what << ": " << a->name() << " and " << b->name() << " overlap";
        }
      }
    }
  }
};

TEST_P(PanelLook, EveryPageReadableWithEveryTextInsideItsRect) {
  const glm::ivec2 size = GetParam();
  auto gl = mud::test::GlContext::Open(size);
  if (!gl->renderer || !gl->fonts) GTEST_SKIP() << "no GL context: " << gl->failure;
  screen = glm::vec2(size);
  ui.SetFonts(gl->fonts.get());
  BuildPanel();
  const char* dir = std::getenv("MUDLARK_SHOT_DIR");
  const std::string outDir = dir ? dir : ::testing::TempDir();
  for (const char* page : {"GAME", "DISPLAY", "AUDIO", "CONTROLS"}) {
    Pages().ShowPage(page);
    Tick();
    Tick();
    ExpectTextsFit(Obj("settingsCard"), page, size);
    ExpectControlsInsideTheCardApart(page);
    mud::UiDrawList list(gl->fonts.get());
    list.Clear(glm::vec2(size));
    ui.Emit(list);
    mud::FrameDescription frame;
    frame.ui = &list;
    gl->renderer->Render(frame, size);
    const std::string path = outDir + "/settings-" + page + "-" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".png";
    EXPECT_TRUE(gl->renderer->SavePng(path));
    std::printf("saved %s\n", path.c_str());
    frame.ui = nullptr;
  }
}

TEST_P(PanelLook, ControlsScreenReadableWithLongBindings) {
  const glm::ivec2 size = GetParam();
  auto gl = mud::test::GlContext::Open(size);
  if (!gl->renderer || !gl->fonts) GTEST_SKIP() << "no GL context: " << gl->failure;
  screen = glm::vec2(size);
  ui.SetFonts(gl->fonts.get());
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

INSTANTIATE_TEST_SUITE_P(Sizes, PanelLook, ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(1920, 1080)),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });

}  // namespace
}  // namespace scenes
