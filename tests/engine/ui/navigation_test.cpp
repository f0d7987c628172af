#include "ui_fixture.h"

namespace mud::ui::test {
namespace {

// A menu laid out as:        Top
//                     West  Middle  East
//                           Low        FarEast (lower right, further away)
class Navigation : public UiFixture {
protected:
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      CreateButton(canvas, "Top", "Top", Placement::Centered({300, 90}, {0, -250}));
      CreateButton(canvas, "West", "West", Placement::Centered({300, 90}, {-450, 0}));
      CreateButton(canvas, "Middle", "Middle", Placement::Centered({300, 90}, {0, 0}));
      CreateButton(canvas, "East", "East", Placement::Centered({300, 90}, {450, 0}));
      CreateButton(canvas, "Low", "Low", Placement::Centered({300, 90}, {0, 250}));
      CreateButton(canvas, "FarEast", "FarEast", Placement::Centered({300, 90}, {700, 200}));
    });
  }
  std::string Focused() {
    Object* f = ui.FocusedObject();
    return f ? f->name() : "(none)";
  }
};

TEST_F(Navigation, ArrowsMoveFocusToTheNearestButtonThatWay) {
  ui.SetFocus(Obj("Middle"));
  struct Step {
    const char* key;
    const char* focus;
  };
  const Step steps[] = {
      {"Right", "East"},     // straight ahead beats FarEast, which is off to the side
      {"Right", "FarEast"},  // nothing straight ahead: the one that way
      {"Right", "FarEast"},  // the edge: focus stays
      {"Left", "East"}, {"Left", "Middle"}, {"Up", "Top"}, {"Down", "Middle"}, {"Down", "Low"},
      {"Left", "West"},
  };
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(Focused(), s.focus) << "after " << s.key;
  }
  EXPECT_TRUE(ui.ShowingFocusRing());
}

// Layouts where the nearest centre is the wrong answer: a grid with locked cells beside a column of
// taller buttons (a menu's mode column) and a dialog whose rows are offset (the pause panel).
class NavigationGrids : public UiFixture {
protected:
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      // A column on the left, a 2x2 grid whose lower row is locked, a wide button under the grid.
      CreateButton(canvas, "ColumnTop", "A", Placement::At(anchor::TopLeft, {120, 230}, {440, 104}, {0, 0}));
      CreateButton(canvas, "ColumnLow", "B", Placement::At(anchor::TopLeft, {120, 360}, {440, 104}, {0, 0}));
      CreateButton(canvas, "Cell1", "1", Placement::At(anchor::TopLeft, {645, 260}, {110, 110}, {0, 0}));
      CreateButton(canvas, "Cell2", "2", Placement::At(anchor::TopLeft, {775, 260}, {110, 110}, {0, 0}));
      for (const char* locked : {"Cell3", "Cell4"}) {
        const float x = locked[4] == '3' ? 645.0f : 775.0f;
        CreateButton(canvas, locked, locked, Placement::At(anchor::TopLeft, {x, 410}, {110, 110}, {0, 0}))
            ->GetComponent<Button>()
            ->interactable = false;
      }
      CreateButton(canvas, "Wide", "Go", Placement::At(anchor::TopLeft, {700, 840}, {520, 130}, {0, 0}));
      // A dialog: one button on top, two offset below it, a small round one further down.
      CreateButton(canvas, "Resume", "R", Placement::At(anchor::TopLeft, {1460, 200}, {300, 96}, {0, 0}));
      CreateButton(canvas, "Restart", "S", Placement::At(anchor::TopLeft, {1290, 330}, {300, 96}, {0, 0}));
      CreateButton(canvas, "Home", "H", Placement::At(anchor::TopLeft, {1630, 330}, {300, 96}, {0, 0}));
      CreateButton(canvas, "Sound", "M", Placement::At(anchor::TopLeft, {1500, 460}, {110, 110}, {0, 0}));
    });
  }
};

TEST_F(NavigationGrids, ArrowsPreferTheNextRowOverANearerWidgetOffToTheSide) {
  struct Case {
    const char* from;
    const char* key;
    const char* to;
  };
  const Case cases[] = {
      {"Cell1", "Down", "Wide"},        // not ColumnLow, which is only a little lower and far to the left
      {"Cell1", "Left", "ColumnTop"},   // the button level with it, not the one lower down
      {"Cell1", "Right", "Cell2"},
      {"Wide", "Up", "Cell2"},          // the open cell most nearly above it, not the column
      {"ColumnTop", "Down", "ColumnLow"},
      {"ColumnLow", "Right", "Cell1"},  // rows overlap: the grid is that way
      {"Resume", "Down", "Restart"},    // the next row, not the round button straight below it
      {"Restart", "Down", "Sound"},
      {"Sound", "Up", "Restart"},
      {"Restart", "Right", "Home"},
  };
  for (const Case& c : cases) {
    ui.SetFocus(Obj(c.from));
    Press(c.key);
    const Object* f = ui.FocusedObject();
    EXPECT_EQ(f ? f->name() : "(none)", c.to) << c.key << " from " << c.from;
  }
}

TEST_F(Navigation, FirstKeyShowsFocusWithoutMovingOrClicking) {
  auto clicks = CountClicks("Top");
  Press("Return");
  EXPECT_EQ(Focused(), "Top") << "the first widget of the screen takes focus";
  EXPECT_EQ(*clicks, 0);
  Press("Return");
  EXPECT_EQ(*clicks, 1) << "Enter clicks the focused button";
}

TEST_F(Navigation, GamepadMovesWithTheDpadAndClicksWithA) {
  auto clicks = CountClicks("East");
  ui.SetFocus(Obj("Middle"));
  auto pad = [this](input::GamepadButton b) {
    Tick([b](input::InputState& in) { in.InjectGamepadButton(b, true); });
    Tick([b](input::InputState& in) { in.InjectGamepadButton(b, false); });
  };
  pad(input::GamepadButton::DpadRight);
  EXPECT_EQ(Focused(), "East");
  pad(input::GamepadButton::A);
  EXPECT_EQ(*clicks, 1);
  // The left stick pushed over moves once, then repeats only after a hold.
  Tick([](input::InputState& in) { in.InjectGamepadAxis(input::GamepadAxis::LeftX, -1); });
  EXPECT_EQ(Focused(), "Middle");
  Tick();
  EXPECT_EQ(Focused(), "Middle");
}

TEST_F(Navigation, SkipsHiddenDisabledCoveredAndNonNavigableButtons) {
  Obj("East")->GetComponent<Button>()->interactable = false;
  Obj("Top")->SetActive(false);
  Obj("Low")->GetComponent<Button>()->navigable = false;
  ui.SetFocus(Obj("Middle"));
  Press("Right");
  EXPECT_EQ(Focused(), "FarEast");
  ui.SetFocus(Obj("Middle"));
  Press("Up");
  EXPECT_EQ(Focused(), "Middle");
  Press("Down");
  EXPECT_EQ(Focused(), "FarEast") << "the one below that is still reachable";
}

TEST_F(Navigation, ModalDialogKeepsFocusInside) {
  Object* modal = CreateModal(Obj("Canvas"), "Confirm", {900, 500}, "Quit?");
  CreateButton(modal->Find("Panel"), "Yes", "Yes", Placement::At(anchor::Bottom, {-200, -50}, {300, 90}));
  CreateButton(modal->Find("Panel"), "No", "No", Placement::At(anchor::Bottom, {200, -50}, {300, 90}));
  ui.SetFocus(Obj("Middle"));  // left behind under the dialog
  Tick();
  for (int i = 0; i < 30; ++i) Tick();  // let the dialog pop in
  Press("Left");
  const std::string first = Focused();
  EXPECT_TRUE(first == "Yes" || first == "No") << first;
  Press("Right");
  EXPECT_EQ(Focused(), "No");
  Press("Left");
  EXPECT_EQ(Focused(), "Yes");
  Press("Up");
  EXPECT_EQ(Focused(), "Yes") << "nothing above inside the dialog";
}

TEST_F(Navigation, EscapeAndPadBRaiseTheBackFlagForOneFrame) {
  EXPECT_FALSE(ui.BackPressedThisFrame());
  Tick([](input::InputState& in) { in.InjectKey("Escape", true); });
  EXPECT_TRUE(ui.BackPressedThisFrame());
  EXPECT_TRUE(ui.BackHeld());
  Tick();
  EXPECT_FALSE(ui.BackPressedThisFrame());
  EXPECT_TRUE(ui.BackHeld()) << "held on every frame the key stays down";
  Tick([](input::InputState& in) { in.InjectKey("Escape", false); });
  EXPECT_FALSE(ui.BackHeld());
  Tick([](input::InputState& in) { in.InjectGamepadButton(input::GamepadButton::B, true); });
  EXPECT_TRUE(ui.BackPressedThisFrame());
}

TEST_F(Navigation, MouseMoveHidesTheRingButKeepsTheFocus) {
  Press("Down");
  ASSERT_TRUE(ui.ShowingFocusRing());
  Tick([](input::InputState& in) { in.InjectMouseMove({100, 100}); });
  Tick([](input::InputState& in) { in.InjectMouseMove({400, 300}); });
  EXPECT_FALSE(ui.ShowingFocusRing());
  EXPECT_NE(ui.FocusedObject(), nullptr);
}

// A screen that browses, as the garage does: ← and → press its arrows wherever the focus is, never move the
// focus, do nothing at an end whose arrow is hidden, and give way to a dialog over the screen.
TEST_F(Navigation, BrowseArrowsTakeTheSidewaysKeysWhileTheyShow) {
  Obj("West")->GetComponent<Button>()->arrowKey = Button::ArrowKey::Left;
  Obj("East")->GetComponent<Button>()->arrowKey = Button::ArrowKey::Right;
  auto left = CountClicks("West");
  auto right = CountClicks("East");
  ui.SetFocus(Obj("Middle"));
  Press("Right");
  Press("Right");
  EXPECT_EQ(*right, 2);
  EXPECT_EQ(Focused(), "Middle") << "browsing leaves the focus where it is";
  Tick([](input::InputState& in) { in.InjectGamepadButton(input::GamepadButton::DpadLeft, true); });
  Tick([](input::InputState& in) { in.InjectGamepadButton(input::GamepadButton::DpadLeft, false); });
  EXPECT_EQ(*left, 1) << "the pad's D-pad browses too";
  Press("Down");
  EXPECT_EQ(Focused(), "Low") << "up and down still move the focus";

  Obj("West")->SetActive(false);  // the first car: nothing further left
  Tick();
  Press("Left");
  EXPECT_EQ(Focused(), "Low") << "the hidden arrow's key does nothing, it does not send the focus aside";

  Object* modal = CreateModal(Obj("Canvas"), "Confirm", {1920, 1080}, "Buy?");
  CreateButton(modal->Find("Panel"), "Yes", "Yes", Placement::At(anchor::Bottom, {-200, -50}, {300, 90}));
  CreateButton(modal->Find("Panel"), "No", "No", Placement::At(anchor::Bottom, {200, -50}, {300, 90}));
  for (int i = 0; i < 30; ++i) Tick();  // let the dialog pop in
  ui.SetFocus(Obj("Yes"));
  Press("Right");
  EXPECT_EQ(Focused(), "No") << "under a dialog the arrows are covered: the keys move between its answers";
  EXPECT_EQ(*right, 2);
}

// A browsing screen with a row of buttons (the garage's SELECT and WATCH): a sideways key first moves the
// focus along the row, and browses from the row's end, so every button stays in reach of the keys and pad.
TEST_F(Navigation, OnABrowsingScreenTheRowTakesTheFocusBeforeTheArrowsBrowse) {
  Obj("Top")->GetComponent<Button>()->arrowKey = Button::ArrowKey::Left;
  Obj("FarEast")->GetComponent<Button>()->arrowKey = Button::ArrowKey::Right;
  auto left = CountClicks("Top");
  auto right = CountClicks("FarEast");
  ui.SetFocus(Obj("Middle"));
  Press("Down");
  Press("Up");
  ASSERT_EQ(Focused(), "Middle");
  struct Step {
    const char* key;
    const char* focus;
    int lefts, rights;  // browsed so far
  };
  const Step steps[] = {
      {"Right", "East", 0, 0},   // beside it on the row
      {"Right", "East", 0, 1},   // the row's end: browse
      {"Left", "Middle", 0, 1},  // back along the row
      {"Left", "West", 0, 1},
      {"Left", "West", 1, 1},    // the other end
      {"Down", "Low", 1, 1},     // up and down move the focus as ever
      {"Right", "Low", 1, 2},    // nothing beside Low on its row that way but the arrow: browse
  };
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(Focused(), s.focus) << "after " << s.key;
    EXPECT_EQ(*left, s.lefts) << "after " << s.key;
    EXPECT_EQ(*right, s.rights) << "after " << s.key;
  }
}

// A widget clicked with the mouse keeps the focus for the keys: the next arrow goes on from it in one press,
// where a focus the screen placed quietly is first only shown.
TEST_F(Navigation, AnArrowAfterAClickMovesOnFromTheClickedWidget) {
  ui.SetFocus(Obj("Top"), false);
  ClickAt(CenterOf("West"));
  Press("Right");
  EXPECT_EQ(Focused(), "Middle");
  EXPECT_TRUE(ui.ShowingFocusRing());

  ui.SetFocus(Obj("Top"), false);
  Press("Down");
  EXPECT_EQ(Focused(), "Top") << "placed quietly: the first press shows where it is";
  ClickAt(CenterOf("East"));
  Press("Return");
  EXPECT_EQ(Focused(), "East");
  EXPECT_TRUE(ui.ShowingFocusRing()) << "Enter after a click only shows the ring, it presses nothing unseen";
}

// An ad over every screen takes the focus for its close button; when it goes, the focus is back where it was.
TEST_F(Navigation, TheFocusComesBackWhenAModalLayerCloses) {
  Object* layer = CreateCanvas(*engine.activeScene(), "Ad", 30500);
  layer->GetComponent<Canvas>()->modal = true;
  CreateImage(layer, "Dim", Placement::Fill(), {0, 0, 0, 0.9f}, ImageShape::Rect, true);
  Object* close = CreateButton(layer, "Close", "X", Placement::At(anchor::TopLeft, {24, 24}, {52, 52}, {0, 0}));
  layer->SetActive(false);
  ui.SetFocus(Obj("East"));
  Tick();
  layer->SetActive(true);
  ui.SetFocus(close);
  Tick();
  Press("Return");  // closes it the way its button does
  layer->SetActive(false);
  Tick();
  EXPECT_EQ(Focused(), "East");
  EXPECT_TRUE(ui.ShowingFocusRing()) << "a player on the keys sees where they are";

  // A screen that took the focus while the ad was up keeps it.
  layer->SetActive(true);
  ui.SetFocus(close);
  Tick();
  ui.SetFocus(Obj("Low"));
  layer->SetActive(false);
  Tick();
  EXPECT_EQ(Focused(), "Low");
}

}  // namespace
}  // namespace mud::ui::test
