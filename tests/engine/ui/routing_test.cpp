/*
 * Checks which button a click, touch, key press or scripted activation reaches, and what hides or
 * covers it. A table puts different obstacles around one button and sends it both a pointer click
 * and ui.Activate, which must agree. The later fixtures look at press and release pairs, handlers
 * that change the scene, pointer scaling, and dialogs that cover parts built after them.
 * CountClicks returns a shared counter that keeps adding up through a test, so expected counts are
 * running totals. It is called after Build, once the buttons exist.
 */
#include "ui_fixture.h"

namespace mud::ui::test {
namespace {

// A screen with one button "Target" in the middle; each case adds what may stand in its way.
struct RoutingCase {
  const char* name;
  // Runs inside Build once Target exists, so a case may cover, move, disable or hide it before the
  // first click.
  std::function<void(Scene&, Object* canvas, Object* target)> arrange;
  // Clicks expected from one attempt, 0 or 1. The test also reads it as whether ui.Activate should
  // succeed.
  int clicks;
};

const RoutingCase kRoutingCases[] = {
    {"plain button", [](Scene&, Object*, Object*) {}, 1},
    {"label text over the button passes the click on",
     [](Scene&, Object*, Object* target) {
       // Fill stretches the text over the whole button, so the click point surely lies on it.
       CreateText(target, "Extra", "hello", 40, Placement::Fill());
     },
     1},
    {"modal panel blocks what is under it",
     [](Scene&, Object* canvas, Object*) { CreateModal(canvas, "Modal", {800, 500}, "Paused"); }, 0},
    {"image that is not a raycast target lets it through",
     [](Scene&, Object* canvas, Object*) {
       // The last argument makes the image a raycast target or not. Here false lets the pointer
       // through, while the badge in the next case passes true, is hit itself, and the click goes
       // up to the button that holds it.
       CreateImage(canvas, "Glow", Placement::Fill(), {1, 1, 1, 0.2f}, ImageShape::Rect, false);
     },
     1},
    {"icon image inside the button bubbles up to it",
     [](Scene&, Object*, Object* target) {
       CreateImage(target, "Badge", Placement::Fill(10), {1, 0, 0, 1}, ImageShape::Circle, true);
     },
     1},
    {"hidden button ignored", [](Scene&, Object*, Object* target) { target->SetActive(false); }, 0},
    {"hidden parent hides the button",
     [](Scene&, Object* canvas, Object* target) {
       // Holder fills the canvas, so Target stays centred under the click. Its own active flag
       // stays set, and the inactive parent alone must stop the click.
       Object* holder = CreateRect(canvas, "Holder", Placement::Fill());
       target->SetParent(holder, false);
       holder->SetActive(false);
     },
     0},
    {"disabled button ignored",
     [](Scene&, Object*, Object* target) { target->GetComponent<Button>()->interactable = false; }, 0},
    {"disabled button component ignored",
     [](Scene&, Object*, Object* target) { target->GetComponent<Button>()->SetEnabled(false); }, 0},
    {"higher canvas panel blocks a lower canvas",
     [](Scene& s, Object*, Object*) { CreatePanel(CreateCanvas(s, "Overlay", 10), "Cover", Placement::Fill()); }, 0},
    {"lower canvas panel stays under the button",
     [](Scene& s, Object*, Object*) { CreatePanel(CreateCanvas(s, "Under", -10), "Cover", Placement::Fill()); }, 1},
    {"later sibling panel covers an earlier button",
     [](Scene&, Object* canvas, Object*) { CreatePanel(canvas, "Sheet", Placement::Centered({600, 600})); }, 0},
    {"dialog built before the button still covers it",
     [](Scene&, Object* canvas, Object* target) {
       CreateModal(canvas, "Modal", {800, 500}, "Paused");
       // Moves Target behind the dialog in sibling order, where an ordinary panel would lose to
       // it, as the "later sibling" case shows. A modal has to win regardless of order.
       target->SetSiblingIndex(canvas->childCount());
     },
     0},
    {"dialog deep in an earlier screen covers a later screen",
     [](Scene&, Object* canvas, Object* target) {
       // The dialog sits two levels down in First, while Target moves to Later, which follows
       // First under the canvas. The 300 by 200 panel spans 810 to 1110 by 440 to 640, so the
       // click at (960, 540) falls on it.
       Object* first = CreateRect(canvas, "First", Placement::Fill());
       CreateModal(CreateRect(first, "Inner", Placement::Fill()), "Modal", {300, 200}, "Locked");
       Object* later = CreateRect(canvas, "Later", Placement::Fill());
       target->SetParent(later, false);
     },
     0},
};

void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }

class RoutingTable : public UiFixture, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTable, ClickReachesTheButtonOnlyWhenNothingBlocksIt) {
  const RoutingCase c = GetParam();
  Build([&c](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    Object* target = CreateButton(canvas, "Target", "Play", Placement::Centered({400, 100}));
    c.arrange(s, canvas, target);
  });
  auto clicks = CountClicks("Target");
  // The middle of the 1920x1080 screen, where Target is centred.
  ClickAt({960, 540});
  EXPECT_EQ(*clicks, c.clicks) << c.name;
  // A script's click obeys the same rules as the pointer's.
  std::string why;
  EXPECT_EQ(ui.Activate(*Obj("Target"), &why), c.clicks == 1) << why;
  // The counter still holds the pointer's click, so a reachable button ends at 2 and a blocked one
  // stays at 0.
  EXPECT_EQ(*clicks, 2 * c.clicks) << why;
}

INSTANTIATE_TEST_SUITE_P(Obstacles, RoutingTable, ::testing::ValuesIn(kRoutingCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

class Pointer : public UiFixture {
protected:
  // The buttons are centred at x = 560 and x = 1360 and are 300 wide, so there is free space
  // between and around them for presses that hit nothing.
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      CreateButton(canvas, "Left", "Left", Placement::Centered({300, 100}, {-400, 0}));
      CreateButton(canvas, "Right", "Right", Placement::Centered({300, 100}, {400, 0}));
    });
    left = CountClicks("Left");
    right = CountClicks("Right");
  }
  std::shared_ptr<int> left, right;
};

TEST_F(Pointer, ClickFiresOnReleaseInsideTheSameButton) {
  PointerDown(CenterOf("Left"));
  EXPECT_EQ(*left, 0) << "nothing on the press";
  EXPECT_EQ(Obj("Left")->GetComponent<Button>()->state, Button::State::Pressed);
  PointerUp(CenterOf("Left"));
  EXPECT_EQ(*left, 1);
  // The pointer is still over the button after the release, so the state falls back to Hover and
  // not to Normal.
  EXPECT_EQ(Obj("Left")->GetComponent<Button>()->state, Button::State::Hover);
}

// Covers both halves of the rule: a press on one button released on another, then a press on empty
// space released on a button. A click needs both ends on the same button.
TEST_F(Pointer, ReleasingElsewhereCancelsTheClick) {
  PointerDown(CenterOf("Left"));
  PointerUp(CenterOf("Right"));
  PointerDown({50, 50});
  PointerUp(CenterOf("Left"));
  EXPECT_EQ(*left, 0);
  EXPECT_EQ(*right, 0);
}

TEST_F(Pointer, TouchPressesLikeTheMouse) {
  const glm::vec2 p = CenterOf("Right");
  // Down and Up carry the same touch id, 7, and come in separate frames, so the press is seen
  // before its release.
  Tick([p](input::InputState& in) { in.InjectTouch(7, input::TouchPhase::Down, p); });
  Tick([p](input::InputState& in) { in.InjectTouch(7, input::TouchPhase::Up, p); });
  EXPECT_EQ(*right, 1);
}

TEST_F(Pointer, HoverFollowsThePointerAndTheClickSoundPlays) {
  int sounds = 0;
  ui.clickSound = [&sounds] { ++sounds; };
  Tick([this](input::InputState& in) { in.InjectMouseMove(CenterOf("Right")); });
  EXPECT_EQ(Obj("Right")->GetComponent<Button>()->state, Button::State::Hover);
  EXPECT_EQ(Obj("Left")->GetComponent<Button>()->state, Button::State::Normal);
  ClickAt(CenterOf("Right"));
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(ui.HitTest(CenterOf("Left")), Obj("Left"));
  EXPECT_EQ(ui.HitTest({5, 5}), nullptr);
}

TEST_F(Pointer, HandlerMayHideTheScreenItWasClickedOn) {
  // The menu pattern: a click hides its own panel and shows another, in the same frame.
  Obj("Left")->GetComponent<Button>()->Bind("Menu.Hide", [this] {
    // The handler runs while the click is still being delivered, so the dispatch must survive its
    // own button going inactive and a sibling being destroyed.
    Obj("Left")->SetActive(false);
    engine.Destroy(Obj("Right"));
  });
  ClickAt(CenterOf("Left"));
  Tick();
  EXPECT_FALSE(ui.ScreenRectOf(*Obj("Left")));
  // Left is merely hidden and can still be looked up by name, while Right is gone after the tick.
  EXPECT_EQ(engine.Find("Right"), nullptr);
}

TEST_F(Pointer, PointerScaleMapsWindowPixelsToDrawablePixels) {
  // A HiDPI drawable twice the window size: the pointer arrives in window pixels.
  screen = {3840, 2160};
  ui.SetPointerScale({2, 2});
  // Lays the scene out at the new screen size, so that CenterOf returns the doubled position.
  Tick();
  const glm::vec2 drawable = CenterOf("Left");
  // Left's centre is (1120, 1080) in drawable pixels, so the click arrives at (560, 540). Taken
  // unscaled, that point would miss the button, which spans 820 to 1420 by 980 to 1180.
  ClickAt(drawable / 2.0f);
  EXPECT_EQ(*left, 1);
}

// A screen that gains a page and a tab after its dialog was built (as the mode screen does), the dialog shown.
class DialogOverLaterParts : public UiFixture {
protected:
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      Object* screen = CreateRect(canvas, "Screen", Placement::Fill());
      CreateButton(screen, "Mode", "MODE", Placement::At(anchor::TopLeft, {60, 200}, {500, 200}, {0, 0}));
      Object* dialog = CreateModal(screen, "Notice", {800, 500}, "LOCKED");
      CreateButton(PartOf(dialog, "Panel"), "Ok", "OK", Placement::At(anchor::Bottom, {0, -40}, {300, 100}, {0.5f, 1}));
      dialog->SetActive(false);
      // Built later: a page over the middle of the screen, with a list scrolled past one row, and a tab.
      Object* page = CreatePanel(screen, "Page", Placement::Centered({1000, 700}));
      // The view is 300 high with rows every 120, so Row5, at 600 to 700, lies wholly outside it.
      Object* view = CreateRect(page, "View", Placement::At(anchor::TopLeft, {0, 0}, {1000, 300}, {0, 0}));
      view->AddComponent<RectMask>();
      view->AddComponent<ScrollView>();
      for (int i = 0; i < 6; ++i)
        CreateButton(view, "Row" + std::to_string(i), "ROW", Placement::At(anchor::TopLeft, {0, i * 120.0f}, {1000, 100}, {0, 0}));
      CreateButton(screen, "Tab", "TAB", Placement::Centered({200, 80}, {0, -60}));
    });
  }
  void ShowNotice() {
    Obj("Screen/Notice")->SetActive(true);
    // Gives the opening animation time to finish, so the checks that follow see the dialog at
    // rest.
    for (int frame = 0; frame < 30; ++frame) Tick();  // faded and popped in
  }
};

TEST_F(DialogOverLaterParts, TheDialogIsDrawnAndHitOverThemAndNothingUnderItIsReached) {
  EXPECT_TRUE(ui.CanReach(*Obj("Tab")));
  EXPECT_TRUE(ui.CanReach(*Obj("Row5"))) << "scrolled out of its view, which the player can scroll";
  ShowNotice();
  // HitTest gives nullptr both for empty space and for a blocking backdrop, so the loop below uses
  // CanReach, which also names the cover.
  EXPECT_EQ(ui.HitTest(CenterOf("Tab")), nullptr) << "the backdrop, not the later tab, takes the pointer";
  std::string cover;
  // The four differ in how they relate to the dialog: Tab is a later sibling, Mode an earlier one,
  // Row0 is nested in a later page, and Row5 is also scrolled out of view.
  for (const char* covered : {"Tab", "Mode", "Row0", "Row5"}) {
    EXPECT_FALSE(ui.CanReach(*Obj(covered), &cover)) << covered;
    EXPECT_EQ(cover, "Notice") << covered;
  }
  auto tab = CountClicks("Tab");
  std::string why;
  EXPECT_FALSE(ui.Activate(*Obj("Tab"), &why));
  EXPECT_EQ(why, "'Tab' is covered by 'Notice'");
  // Keys reach only the dialog's answer, however often they move.
  for (const char* key : {"Down", "Up", "Left", "Right", "Up", "Return"}) {
    Press(key);
    EXPECT_EQ(ui.FocusedObject(), Obj("Notice/Panel/Ok")) << key;
  }
  // Counts the refused Activate call and the key presses together.
  EXPECT_EQ(*tab, 0);
}

TEST_F(DialogOverLaterParts, ItsOwnButtonIsReachableFromTheFrameItShows) {
  auto ok = CountClicks("Notice/Panel/Ok");
  // Shown and clicked in one go, before any frame lays it out, still popping in from nothing.
  Obj("Screen/Notice")->SetActive(true);
  std::string why;
  // No tick has run since the dialog was shown, so Activate cannot rely on rects from the last
  // frame, nor reject a dialog whose pop has barely begun.
  EXPECT_TRUE(ui.Activate(*Obj("Notice/Panel/Ok"), &why)) << why;
  EXPECT_EQ(*ok, 1);
  Obj("Screen/Notice")->SetActive(false);
  EXPECT_FALSE(ui.Activate(*Obj("Notice/Panel/Ok"), &why));
  // Hiding the dialog frees the tab at once, again without a frame in between.
  EXPECT_TRUE(ui.Activate(*Obj("Tab"), &why)) << why;
}

// A full-screen layer on a modal canvas (an ad) covers every canvas under it, and is what the reason names.
TEST_F(UiFixture, AModalCanvasCoversTheCanvasesUnderIt) {
  Build([](Scene& s) {
    CreateButton(CreateCanvas(s, "Canvas"), "Play", "PLAY", Placement::Centered({400, 100}));
    Object* ad = CreateCanvas(s, "AdLayer", 50);
    ad->GetComponent<Canvas>()->modal = true;
    CreateImage(ad, "Picture", Placement::Fill(), {0, 0, 0, 1}, ImageShape::Rect, true);
  });
  std::string cover;
  EXPECT_FALSE(ui.CanReach(*Obj("Play"), &cover));
  // The cover is named after the modal canvas object, not after the picture that fills it.
  EXPECT_EQ(cover, "AdLayer");
  Obj("AdLayer")->SetActive(false);
  EXPECT_TRUE(ui.CanReach(*Obj("Play"), &cover));
}

}  // namespace
}  // namespace mud::ui::test
