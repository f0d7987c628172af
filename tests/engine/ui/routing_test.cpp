/*
 * Checks which widget a click, touch or hover reaches. The table test puts one button in the
 * middle of the screen, lets each case add or change something around it, and counts the clicks
 * that get through. The Pointer tests use two separate buttons to follow a press from down to
 * release, including cancelled clicks, handlers that change the scene and a scaled pointer. Input
 * is injected through the fixture's frames, and a click takes two of them, one for the press and
 * one for the release.
 */
#include "ui_fixture.h"

namespace mud::ui::test {
namespace {

// A screen with one button "Target" in the middle; each case adds what may stand in its way.
struct RoutingCase {
  const char* name;
  // Runs during the scene build, after the target exists, so whatever it adds to the same canvas
  // is a later sibling and lies over the button.
  std::function<void(Scene&, Object* canvas, Object* target)> arrange;
  // Clicks expected on the target from a single press and release at the centre of the screen.
  int clicks;
};

const RoutingCase kRoutingCases[] = {
    {"plain button", [](Scene&, Object*, Object*) {}, 1},
    {"label text over the button passes the click on",
     [](Scene&, Object*, Object* target) {
       CreateText(target, "Extra", "hello", 40, Placement::Fill());
     },
     1},
    {"modal panel blocks what is under it",
     [](Scene&, Object* canvas, Object*) { CreateModal(canvas, "Modal", {800, 500}, "Paused"); }, 0},
    {"image that is not a raycast target lets it through",
     [](Scene&, Object* canvas, Object*) {
       CreateImage(canvas, "Glow", Placement::Fill(), {1, 1, 1, 0.2f}, ImageShape::Rect, false);
     },
     1},
    {"icon image inside the button bubbles up to it",
     [](Scene&, Object*, Object* target) {
       // The badge is itself a raycast target and covers the click point, so the hit lands on it
       // and has to be passed up to the button that is its parent.
       CreateImage(target, "Badge", Placement::Fill(10), {1, 0, 0, 1}, ImageShape::Circle, true);
     },
     1},
    {"hidden button ignored", [](Scene&, Object*, Object* target) { target->SetActive(false); }, 0},
    {"hidden parent hides the button",
     [](Scene&, Object* canvas, Object* target) {
       Object* holder = CreateRect(canvas, "Holder", Placement::Fill());
       target->SetParent(holder, false);
       // The target stays active itself; it is out of reach only because its parent is not.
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
};

void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }

class RoutingTable : public UiFixture, public ::testing::WithParamInterface<RoutingCase> {};

// Each case gets a fresh fixture, so whatever arrange changes cannot leak into the next one.
TEST_P(RoutingTable, ClickReachesTheButtonOnlyWhenNothingBlocksIt) {
  const RoutingCase c = GetParam();
  Build([&c](Scene& s) {
    Object* canvas = CreateCanvas(s, "Canvas");
    Object* target = CreateButton(canvas, "Target", "Play", Placement::Centered({400, 100}));
    c.arrange(s, canvas, target);
  });
  auto clicks = CountClicks("Target");
  // A fixed point is used because CenterOf fails for a button that is not laid out, as in the
  // hidden cases. It is the target's centre on the 1920x1080 screen.
  ClickAt({960, 540});
  EXPECT_EQ(*clicks, c.clicks) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Obstacles, RoutingTable, ::testing::ValuesIn(kRoutingCases), [](const auto& info) {
  std::string n = info.param.name;
  // Parameter names must be unique after this replacement, so two cases may not differ in
  // punctuation alone.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

class Pointer : public UiFixture {
protected:
  // Left is centred at (560, 540) and Right at (1360, 540), leaving empty space between and around
  // them. The counters are bound after Build because the buttons must exist first.
  void SetUp() override {
    Build([](Scene& s) {
      Object* canvas = CreateCanvas(s, "Canvas");
      CreateButton(canvas, "Left", "Left", Placement::Centered({300, 100}, {-400, 0}));
      CreateButton(canvas, "Right", "Right", Placement::Centered({300, 100}, {400, 0}));
    });
    left = CountClicks("Left");
    right = CountClicks("Right");
  }
  // Each handler shares ownership of its counter, so the count stays readable even after a test
  // destroys the button.
  std::shared_ptr<int> left, right;
};

TEST_F(Pointer, ClickFiresOnReleaseInsideTheSameButton) {
  PointerDown(CenterOf("Left"));
  EXPECT_EQ(*left, 0) << "nothing on the press";
  EXPECT_EQ(Obj("Left")->GetComponent<Button>()->state, Button::State::Pressed);
  PointerUp(CenterOf("Left"));
  EXPECT_EQ(*left, 1);
  // The pointer is still over the button after the release, so it returns to Hover and not to
  // Normal.
  EXPECT_EQ(Obj("Left")->GetComponent<Button>()->state, Button::State::Hover);
}

TEST_F(Pointer, ReleasingElsewhereCancelsTheClick) {
  PointerDown(CenterOf("Left"));
  PointerUp(CenterOf("Right"));
  // The reverse case: a press that began on empty space must not become a click when it is
  // released over a button.
  PointerDown({50, 50});
  PointerUp(CenterOf("Left"));
  EXPECT_EQ(*left, 0);
  EXPECT_EQ(*right, 0);
}

TEST_F(Pointer, TouchPressesLikeTheMouse) {
  const glm::vec2 p = CenterOf("Right");
  // Both events carry the same touch id, so the release ends the press that began with it.
  Tick([p](input::InputState& in) { in.InjectTouch(7, input::TouchPhase::Down, p); });
  Tick([p](input::InputState& in) { in.InjectTouch(7, input::TouchPhase::Up, p); });
  EXPECT_EQ(*right, 1);
}

TEST_F(Pointer, HoverFollowsThePointerAndTheClickSoundPlays) {
  int sounds = 0;
  // The callback refers to a local variable while ui outlives the test body, so no click may be
  // delivered after this test returns.
  ui.clickSound = [&sounds] { ++sounds; };
  Tick([this](input::InputState& in) { in.InjectMouseMove(CenterOf("Right")); });
  EXPECT_EQ(Obj("Right")->GetComponent<Button>()->state, Button::State::Hover);
  EXPECT_EQ(Obj("Left")->GetComponent<Button>()->state, Button::State::Normal);
  ClickAt(CenterOf("Right"));
  // One sound for the whole sequence: moving onto the button makes none, and press and release
  // together make one.
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(ui.HitTest(CenterOf("Left")), Obj("Left"));
  EXPECT_EQ(ui.HitTest({5, 5}), nullptr);
}

TEST_F(Pointer, HandlerMayHideTheScreenItWasClickedOn) {
  // The menu pattern: a click hides its own panel and shows another, in the same frame.
  Obj("Left")->GetComponent<Button>()->Bind("Menu.Hide", [this] {
    // Runs while the UI is still routing the release, so routing must cope with the clicked button
    // being hidden and another one destroyed under it.
    Obj("Left")->SetActive(false);
    engine.Destroy(Obj("Right"));
  });
  ClickAt(CenterOf("Left"));
  // Runs a further UI update and engine frame on the changed scene before checking that both
  // buttons are gone.
  Tick();
  EXPECT_FALSE(ui.ScreenRectOf(*Obj("Left")));
  EXPECT_EQ(engine.Find("Right"), nullptr);
}

TEST_F(Pointer, PointerScaleMapsWindowPixelsToDrawablePixels) {
  // A HiDPI drawable twice the window size: the pointer arrives in window pixels.
  screen = {3840, 2160};
  ui.SetPointerScale({2, 2});
  // Lays the scene out again for the new size; until then CenterOf would be working from the
  // 1920x1080 layout made in SetUp.
  Tick();
  const glm::vec2 drawable = CenterOf("Left");
  // The canvas scale is 2, so Left is centred at (1120, 1080) and the pointer is sent to (560,
  // 540). Taken as drawable pixels, that point would lie above the button, whose top edge is at
  // 980.
  ClickAt(drawable / 2.0f);
  EXPECT_EQ(*left, 1);
}

}  // namespace
}  // namespace mud::ui::test
