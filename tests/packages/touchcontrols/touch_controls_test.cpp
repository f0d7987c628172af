// The touch controls as the car and the rules read them: keyboard, gamepad and on-screen controls land on the
// same axes and keys, keyboard axes ramp instead of jumping, keys report held and pressed-this-frame, and the
// on-screen sets work only while one is offered and shown.
#include "packages/touchcontrols/touch_controls.h"

#include "engine/input/input_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <glm/glm.hpp>
#include <string>

namespace mud::touch {
namespace {

using input::GamepadAxis;
using input::GamepadButton;

constexpr float kDt = 1.0f / 60.0f;
// Pads are placed in fractions of this size, and Update gets the same value, so pixel positions
// worked out from it land where the service looks for them.
const glm::vec2 kScreen{1280, 720};

// Each test builds its own pair of input and service, with no engine around them. The input keeps
// its state between frames: a key, button, touch or stick injected once stays as it is until a
// later injection changes it.
struct Rig {
  input::InputState in;
  TouchControls touch;
  // One frame: the input's edges are what was injected since the last frame.
  void Frame(const std::function<void(input::InputState&)>& inject = nullptr) {
    // The new frame has to begin before anything is injected. Beginning it afterwards would drop
    // the fresh press edges before Update could read them.
    in.BeginFrame();
    if (inject) inject(in);
    touch.Update(in, kDt, kScreen);
  }
  // Runs frames with nothing new injected, so whatever was down stays down. This is how the tests
  // hold a key for a while.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

// What the player does, on the keyboard and on a pad, and the axes both should give once settled.
struct DeviceCase {
  // Also becomes the end of the test's name, so it must be unique in its suite and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<const char*> keys;
  std::function<void(input::InputState&)> pad;
  // Vertical joins the two pedals: throttle alone gives 1 and brake alone gives -1, while the
  // separate pedal axes run from 0 to 1.
  float horizontal, vertical, throttle, brake, handbrake;
};

class SameAxesTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(SameAxesTest, KeyboardAndGamepadGiveTheSameAxes) {
  const DeviceCase& c = GetParam();
  // Two separate rigs, so that one device cannot hide a missing binding on the other.
  Rig keyboard, pad;
  keyboard.Frame([&](input::InputState& in) {
    for (const char* k : c.keys) in.InjectKey(k, true);
  });
  pad.Frame([&](input::InputState& in) {
    in.SetGamepadConnected(true);
    // The case with no input passes an empty lambda rather than leaving this out, because calling
    // an unset std::function throws.
    c.pad(in);
  });
  keyboard.Frames(30);  // half a second: the keyboard ramps have settled
  pad.Frames(30);
  for (Rig* r : {&keyboard, &pad}) {
    const char* who = r == &keyboard ? "keyboard" : "gamepad";
    EXPECT_FLOAT_EQ(r->touch.GetAxis(axis::kHorizontal), c.horizontal) << who;
    EXPECT_FLOAT_EQ(r->touch.GetAxis(axis::kVertical), c.vertical) << who;
    EXPECT_FLOAT_EQ(r->touch.GetAxis(axis::kThrottle), c.throttle) << who;
    EXPECT_FLOAT_EQ(r->touch.GetAxis(axis::kBrake), c.brake) << who;
    EXPECT_FLOAT_EQ(r->touch.GetAxis(axis::kHandbrake), c.handbrake) << who;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SameAxesTest,
    testing::Values(
        DeviceCase{"Nothing", {}, [](input::InputState&) {}, 0, 0, 0, 0, 0},
        DeviceCase{"FullThrottle", {"W"}, [](input::InputState& in) { in.InjectGamepadAxis(GamepadAxis::RightTrigger, 1); },
                   0, 1, 1, 0, 0},
        DeviceCase{"BrakeWithArrows", {"Down"},
                   [](input::InputState& in) { in.InjectGamepadAxis(GamepadAxis::LeftTrigger, 1); }, 0, -1, 0, 1, 0},
        DeviceCase{"SteerLeft", {"A"}, [](input::InputState& in) { in.InjectGamepadAxis(GamepadAxis::LeftX, -1); },
                   -1, 0, 0, 0, 0},
        DeviceCase{"SteerRightWithArrow", {"Right"},
                   [](input::InputState& in) { in.InjectGamepadAxis(GamepadAxis::LeftX, 1); }, 1, 0, 0, 0, 0},
        DeviceCase{"HandbrakeTurn", {"Space", "D", "W"},
                   [](input::InputState& in) {
                     // Three controls in one frame: the handbrake has an axis of its own, so brake
                     // stays 0 and vertical stays at the throttle's 1.
                     in.InjectGamepadButton(GamepadButton::A, true);
                     in.InjectGamepadAxis(GamepadAxis::LeftX, 1);
                     in.InjectGamepadAxis(GamepadAxis::RightTrigger, 1);
                   },
                   1, 1, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardRamp, SteeringSweepsInAndSnapsBackThroughTheMiddle) {
  Rig r;
  r.Frame([](input::InputState& in) { in.InjectKey("D", true); });
  const float first = r.touch.GetAxis(axis::kHorizontal);
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(first, 0.2f) << "one frame of a key is a nudge, not full lock";
  // Six frames have run with the key down and the axis must still be short of lock. For a steady
  // ramp that means less than a sixth of the way per frame, or under 10 per second.
  r.Frames(5);
  EXPECT_GT(r.touch.GetAxis(axis::kHorizontal), first);
  EXPECT_LT(r.touch.GetAxis(axis::kHorizontal), 1.0f);
  // Sixteen frames in all; reaching 1 by then needs a steady ramp of at least 3.75 per second.
  r.Frames(10);
  EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kHorizontal), 1.0f) << "full lock within a quarter second";
  // Counter-steer: straight through zero, then ramping left.
  r.Frame([](input::InputState& in) {
    // Both changes go into the same frame, so there is no frame without a key in which the axis
    // could drift back by itself.
    in.InjectKey("D", false);
    in.InjectKey("A", true);
  });
  // The axis was at 1 a frame ago, and a ramp from there could not pass zero in one step. The old
  // side is dropped at once and the new side starts from the middle, which is why the value is
  // still above -0.2.
  EXPECT_LT(r.touch.GetAxis(axis::kHorizontal), 0.0f);
  EXPECT_GT(r.touch.GetAxis(axis::kHorizontal), -0.2f);
  // Released: back to the middle, faster than it went out.
  r.Frames(20);
  r.Frame([](input::InputState& in) { in.InjectKey("A", false); });
  // Starts at 1 because the frame that released the key has already moved the axis.
  int frames = 1;
  // The comparison is exact on purpose: the return must land on zero and not merely come near it.
  // The limit of 60 ends the loop if it never does, and the check below then fails.
  while (r.touch.GetAxis(axis::kHorizontal) != 0.0f && frames < 60) {
    r.Frame();
    ++frames;
  }
  EXPECT_LT(frames, 15);
}

TEST(KeyboardRamp, PedalsRampToo) {
  Rig r;
  // Uses the arrow key, the other keyboard binding for the throttle besides W.
  r.Frame([](input::InputState& in) { in.InjectKey("Up", true); });
  EXPECT_GT(r.touch.GetAxis(axis::kThrottle), 0.0f);
  EXPECT_LT(r.touch.GetAxis(axis::kThrottle), 0.2f);
  r.Frames(20);
  EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kThrottle), 1.0f);
}

struct KeyCase {
  const char* name;
  // A view does not own its text, so it must point at something that outlives the case, such as
  // the key constants.
  std::string_view key;
  int keyCode;  // -1: no key code of its own
  // The flag is true for press and false for release, so one callable per source covers the whole
  // life of a press.
  std::function<void(input::InputState&, bool)> press;
};

class EmulatedKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(EmulatedKeyTest, HeldAndPressedThisFrameFromEverySource) {
  const KeyCase& c = GetParam();
  Rig r;
  // The pad is connected for the keyboard cases too, so a pad source only needs to inject its
  // button. This frame also gives a reading with nothing pressed before the press arrives.
  r.Frame([](input::InputState& in) { in.SetGamepadConnected(true); });
  EXPECT_FALSE(r.touch.GetKey(c.key));
  r.Frame([&](input::InputState& in) { c.press(in, true); });
  EXPECT_TRUE(r.touch.GetKey(c.key));
  EXPECT_TRUE(r.touch.GetKeyDown(c.key));
  // The same action can be asked for by name or by key code, and both must agree whichever device
  // pressed it.
  if (c.keyCode >= 0) {
    EXPECT_TRUE(r.touch.GetKey(c.keyCode));
    EXPECT_TRUE(r.touch.GetKeyDown(c.keyCode));
  }
  r.Frame();
  EXPECT_TRUE(r.touch.GetKey(c.key)) << "still held";
  EXPECT_FALSE(r.touch.GetKeyDown(c.key)) << "pressed only in its first frame";
  r.Frame([&](input::InputState& in) { c.press(in, false); });
  EXPECT_FALSE(r.touch.GetKey(c.key));
  if (c.keyCode >= 0) {
    EXPECT_FALSE(r.touch.GetKey(c.keyCode));
  }
}

// The lambda keeps only the pointer to the key's name, so pass a string literal or other text that
// lives until the test has run.
KeyCase Keyboard(const char* name, std::string_view key, int code, const char* keyName) {
  return {name, key, code, [keyName](input::InputState& in, bool down) { in.InjectKey(keyName, down); }};
}
KeyCase Pad(const char* name, std::string_view key, int code, GamepadButton b) {
  return {name, key, code, [b](input::InputState& in, bool down) { in.InjectGamepadButton(b, down); }};
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EmulatedKeyTest,
    testing::Values(Keyboard("NitroShift", key::kNitro, keycode::kN, "Left Shift"),
                    Keyboard("NitroN", key::kNitro, keycode::kN, "N"), Pad("NitroPadX", key::kNitro, keycode::kN, GamepadButton::X),
                    Keyboard("ResetR", key::kReset, keycode::kR, "R"), Pad("ResetPadY", key::kReset, keycode::kR, GamepadButton::Y),
                    Keyboard("PauseEscape", key::kPause, keycode::kEscape, "Escape"),
                    Pad("PauseStart", key::kPause, keycode::kEscape, GamepadButton::Start),
                    Keyboard("HandbrakeSpace", key::kHandbrake, keycode::kSpace, "Space")),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatedKeys, HudButtonReportsTheNitroKey) {
  Rig r;
  // A virtual key stays down until it is set to false, like a held finger. The press edge comes
  // from the next frame's update, so it shows once even though the call is not repeated.
  r.touch.SetVirtualKey(key::kNitro, true);
  r.Frame();
  EXPECT_TRUE(r.touch.GetKey(keycode::kN));
  EXPECT_TRUE(r.touch.GetKeyDown(keycode::kN));
  r.Frame();
  EXPECT_FALSE(r.touch.GetKeyDown(keycode::kN));
  r.touch.SetVirtualKey(key::kNitro, false);
  r.Frame();
  EXPECT_FALSE(r.touch.GetKey(key::kNitro));
}

TEST(EmulatedKeys, ATapInsideOneFrameStillCountsAsAPress) {
  Rig r;
  // The key is already up when Update runs. The press must therefore be taken from the frame's
  // edges; code that looks only at the held state misses such a tap.
  r.Frame([](input::InputState& in) {
    in.InjectKey("R", true);
    in.InjectKey("R", false);
  });
  EXPECT_TRUE(r.touch.GetKeyDown(key::kReset));
  EXPECT_FALSE(r.touch.GetKey(key::kReset));
}

TEST(EmulatedKeys, OtherKeyCodesReadThePlainKeyboard) {
  Rig r;
  r.Frame([](input::InputState& in) { in.InjectKey("G", true); });
  // Letter codes are read without regard to case, so 'g' and 'G' name the same key.
  EXPECT_TRUE(r.touch.GetKey('g'));
  EXPECT_TRUE(r.touch.GetKeyDown('G'));
  EXPECT_FALSE(r.touch.GetKey('h'));
  EXPECT_FALSE(r.touch.GetKey(5000)) << "out of range reads released";
}

// Scales x by the width and y by the height: a centre at (0.5, 0.5) becomes pixel (640, 360).
glm::vec2 Px(const PadCircle& c) { return {c.centerScreen.x * kScreen.x, c.centerScreen.y * kScreen.y}; }

TEST(OnScreen, ButtonsSetDrivesOnlyWhileOfferedAndShown) {
  Rig r;
  const OnScreenLayout& L = r.touch.layout();
  // A finger on the throttle pad before any set is offered: nothing.
  r.Frame([&](input::InputState& in) { in.InjectTouch(1, input::TouchPhase::Down, Px(L.throttle)); });
  EXPECT_TRUE(r.touch.ShowOnScreen()) << "a touch shows the on-screen controls";
  // Being shown is not enough: with no set offered, the finger on the pad drives nothing.
  EXPECT_EQ(r.touch.GetAxis(axis::kThrottle), 0.0f);
  // The scene's buttons set offers itself every frame from now on.
  for (int i = 0; i < 30; ++i) {
    // An offer has to be renewed before each update. The finger from the first frame was never
    // lifted, so it begins to work the pad as soon as the set is active, without a new touch.
    r.touch.OfferOnScreenSet(OnScreenSet::Buttons);
    r.Frame();
  }
  EXPECT_EQ(r.touch.activeOnScreenSet(), OnScreenSet::Buttons);
  EXPECT_TRUE(r.touch.padsHeld().throttle);
  EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kThrottle), 1.0f);
  // A second finger on the left arrow and a third on nitro.
  for (int i = 0; i < 30; ++i) {
    r.touch.OfferOnScreenSet(OnScreenSet::Buttons);
    r.Frame([&](input::InputState& in) {
      // The fingers go down in the first pass only and then simply stay down; injecting them again
      // each pass would be a new press each time.
      if (i == 0) {
        in.InjectTouch(2, input::TouchPhase::Down, Px(L.left));
        in.InjectTouch(3, input::TouchPhase::Down, Px(L.nitro));
      }
    });
    // The press edge lasts one frame, so it has to be checked inside the loop; after 30 frames
    // only the held state is left.
    if (i == 0) {
      EXPECT_TRUE(r.touch.GetKeyDown(key::kNitro));
    }
  }
  EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kHorizontal), -1.0f);
  EXPECT_TRUE(r.touch.GetKey(key::kNitro));
  // The set is hidden (no more offers): the fingers do nothing.
  r.Frames(30);
  // All three fingers are still down here, so the zeros below come from the set having gone and
  // not from a release. The 30 frames also leave time for ramped axes to return.
  EXPECT_EQ(r.touch.activeOnScreenSet(), OnScreenSet::None);
  EXPECT_EQ(r.touch.GetAxis(axis::kThrottle), 0.0f);
  EXPECT_EQ(r.touch.GetAxis(axis::kHorizontal), 0.0f);
}

TEST(OnScreen, MouseWorksThePadsOnlyWhenForced) {
  Rig r;
  const glm::vec2 gas = Px(r.touch.layout().throttle);
  // The set is offered before every frame of this test, which leaves the force setting as the only
  // thing that changes between the two results.
  r.touch.OfferOnScreenSet(OnScreenSet::Buttons);
  r.Frame([&](input::InputState& in) {
    in.InjectMouseMove(gas);
    in.InjectMouseButton(input::MouseButton::Left, true);
  });
  r.touch.OfferOnScreenSet(OnScreenSet::Buttons);
  r.Frame();
  EXPECT_FALSE(r.touch.ShowOnScreen());
  EXPECT_FALSE(r.touch.padsHeld().throttle) << "a desktop without touch shows no pads";
  // The mouse button has been down since the first frame, so the pad must take up a press that
  // began before the controls were shown.
  r.touch.SetForceOnScreen(true);
  r.touch.OfferOnScreenSet(OnScreenSet::Buttons);
  r.Frame();
  EXPECT_TRUE(r.touch.padsHeld().throttle) << "chosen in the settings, the mouse can press them";
}

TEST(OnScreen, WheelTurnsWithTheFingerAndSpringsBack) {
  Rig r;
  r.touch.SetForceOnScreen(true);
  const PadCircle& w = r.touch.layout().wheel;
  const glm::vec2 c = Px(w);
  // The wheel's radius is a fraction of the screen's height, and 0.8 keeps the finger inside the
  // rim. A fraction of 0.2, for example, would give 0.2 * 720 * 0.8 = 115.2 pixels.
  const float radius = w.radiusOfHeight * kScreen.y * 0.8f;
  auto offer = [&] { r.touch.OfferOnScreenSet(OnScreenSet::SteeringWheel); };
  offer();
  r.Frame();
  // Grab at the top of the wheel and drag clockwise a quarter turn in steps.
  offer();
  // Screen y grows downwards, so minus the radius is the top of the wheel.
  r.Frame([&](input::InputState& in) { in.InjectTouch(7, input::TouchPhase::Down, c + glm::vec2(0, -radius)); });
  // Six moves of 10 degrees, ending at 60. The service has to add up the turn from one finger
  // position to the next.
  for (int deg = 10; deg <= 60; deg += 10) {
    // Taking off 90 degrees makes 0 the top of the wheel. At 10 degrees the angle is -80, so the
    // finger is slightly right of the top; with y pointing down, a growing angle runs clockwise.
    const float a = glm::radians(static_cast<float>(deg) - 90.0f);
    offer();
    r.Frame([&](input::InputState& in) {
      in.InjectTouch(7, input::TouchPhase::Move, c + radius * glm::vec2(std::cos(a), std::sin(a)));
    });
  }
  EXPECT_NEAR(r.touch.wheelTurnDegrees(), 60.0f, 0.5f);
  EXPECT_NEAR(r.touch.GetAxis(axis::kHorizontal), 0.5f, 0.01f)
      << "60 of 120 degrees is half lock to the right";
  offer();
  r.Frame([&](input::InputState& in) { in.InjectTouch(7, input::TouchPhase::Up, c); });
  // The set stays on offer while the wheel returns, so the zero below is the spring's work and not
  // the result of a hidden set.
  for (int i = 0; i < 20; ++i) {
    offer();
    r.Frame();
  }
  EXPECT_EQ(r.touch.GetAxis(axis::kHorizontal), 0.0f) << "a released wheel springs back";
}

TEST(Pointer, PrimaryPointerHeldAndItsDrag) {
  Rig r;
  r.Frame([](input::InputState& in) { in.InjectTouch(4, input::TouchPhase::Down, {100, 100}); });
  EXPECT_TRUE(r.touch.GetMouseButton(0));
  EXPECT_TRUE(r.touch.GetMouseButtonDown(0));
  r.Frame([](input::InputState& in) { in.InjectTouch(4, input::TouchPhase::Move, {130, 90}); });
  // The mouse axes give the movement of this frame in pixels: x goes from 100 to 130, which is 30,
  // and y from 100 to 90, which is -10 on screen and is turned round to 10.
  EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kMouseX), 30.0f);
  EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kMouseY), 10.0f) << "up is positive";
  EXPECT_FALSE(r.touch.GetMouseButtonDown(0));
  r.Frame([](input::InputState& in) { in.InjectTouch(4, input::TouchPhase::Up, {130, 90}); });
  EXPECT_FALSE(r.touch.GetMouseButton(0));
  EXPECT_FALSE(r.touch.GetMouseButton(1)) << "only the primary pointer";
}

}  // namespace
}  // namespace mud::touch

namespace mud::touch {
namespace {

// ---- Bindings: the service reads whatever the table says, on keys and pad alike.

TEST(Bindings, EveryActionFollowsItsRebindingAndTheOldKeysGoQuiet) {
  // Starts from the full default table, so actions not changed below keep their usual controls;
  // the handbrake, for one, keeps its keys and only its pad control moves.
  Bindings b = Bindings::Defaults();
  // Both slots are replaced. The empty string leaves the second one unused, so no earlier key
  // survives there.
  b[Action::Nitro].keys = {"M", ""};
  b[Action::Nitro].pad = PadControl::RightShoulder;
  b[Action::Throttle].keys = {"I", ""};
  b[Action::Throttle].pad = PadControl::A;  // a button as the pedal: full throttle while held
  // A was the handbrake's button by default. It has to move away, or A would work the throttle and
  // the handbrake together.
  b[Action::Handbrake].pad = PadControl::LeftTrigger;  // a trigger as a button: past half way
  b[Action::BackToTrack].keys = {"T", ""};
  Rig r;
  r.touch.SetBindings(b);
  r.in.SetGamepadConnected(true);

  r.Frame([](input::InputState& in) { in.InjectKey("Left Shift", true); });
  EXPECT_FALSE(r.touch.GetKey(key::kNitro)) << "the old nitro key no longer boosts";
  r.Frame([](input::InputState& in) {
    in.InjectKey("Left Shift", false);
    in.InjectKey("M", true);
  });
  EXPECT_TRUE(r.touch.GetKeyDown(key::kNitro));
  EXPECT_TRUE(r.touch.GetKeyDown(keycode::kN)) << "the rules' key code follows the binding";
  // M goes up in the same frame as the shoulder button goes down, so the nitro read below can only
  // come from the pad.
  r.Frame([](input::InputState& in) {
    in.InjectKey("M", false);
    in.InjectGamepadButton(GamepadButton::RightShoulder, true);
  });
  EXPECT_TRUE(r.touch.GetKey(key::kNitro));

  r.Frame([](input::InputState& in) { in.InjectGamepadButton(GamepadButton::A, true); });
  // One frame is enough for the full value: a pad button used as a pedal does not ramp as a key
  // does.
  EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kThrottle), 1.0f);
  EXPECT_FALSE(r.touch.GetKey(key::kHandbrake)) << "A is the throttle now, not the handbrake";
  // With the threshold at half way, 0.3 reads as released and 0.9 further down as pressed. A is
  // still held throughout and must not count.
  r.Frame([](input::InputState& in) { in.InjectGamepadAxis(GamepadAxis::LeftTrigger, 0.3f); });
  EXPECT_FALSE(r.touch.GetKey(key::kHandbrake));
  r.Frame([](input::InputState& in) { in.InjectGamepadAxis(GamepadAxis::LeftTrigger, 0.9f); });
  EXPECT_TRUE(r.touch.GetKey(key::kHandbrake));

  r.Frame([](input::InputState& in) { in.InjectKey("T", true); });
  EXPECT_TRUE(r.touch.GetKeyDown(key::kBackToTrack));
  r.Frame([](input::InputState& in) { in.InjectKey("Backspace", true); });
  EXPECT_FALSE(r.touch.GetKeyDown(key::kBackToTrack));
}

TEST(Bindings, NewActionsHaveTheirDefaultKeysAndPadButtons) {
  struct Case {
    std::string_view key;
    const char* keyboard;
    GamepadButton pad;
  } cases[] = {{key::kBackToTrack, "Backspace", GamepadButton::Back},
               {key::kLookBack, "C", GamepadButton::RightShoulder},
               {key::kCamera, "V", GamepadButton::DpadUp}};
  for (const Case& c : cases) {
    Rig r;
    r.in.SetGamepadConnected(true);
    r.Frame([&](input::InputState& in) { in.InjectKey(c.keyboard, true); });
    EXPECT_TRUE(r.touch.GetKeyDown(c.key)) << c.keyboard;
    // The key is let go in a frame of its own, so the action is off before the pad button goes
    // down and that press gives a new edge.
    r.Frame([&](input::InputState& in) { in.InjectKey(c.keyboard, false); });
    r.Frame([&](input::InputState& in) { in.InjectGamepadButton(c.pad, true); });
    EXPECT_TRUE(r.touch.GetKeyDown(c.key)) << c.key << " on the pad";
  }
}

TEST(Bindings, LookUpsNameTheUserOfAKeyWithEitherShiftAsOne) {
  const Bindings b = Bindings::Defaults();
  // An ASSERT, because the lines below read through the result and must not run on an empty one.
  // The lower-case spelling also shows that the case of a key's name does not matter.
  ASSERT_TRUE(b.FindKeyUser("right shift"));
  EXPECT_EQ(b.FindKeyUser("Right Shift")->action, Action::Nitro);
  EXPECT_EQ(b.FindKeyUser("Left")->action, Action::SteerLeft);
  // Slots count from zero, so 1 is the second of an action's two keys.
  EXPECT_EQ(b.FindKeyUser("Left")->slot, 1);
  EXPECT_FALSE(b.FindKeyUser("Q"));
  EXPECT_FALSE(b.FindKeyUser("")) << "an empty slot is nobody's key";
  EXPECT_EQ(b.FindPadUser(PadControl::Start), Action::Pause);
  EXPECT_FALSE(b.FindPadUser(PadControl::None));
  // Walks the enum by number, so its values must run from 0 without gaps and the count must match.
  // A control added without a name that parses back to it fails here.
  for (int i = 0; i < kPadControlCount; ++i) {
    const auto c = static_cast<PadControl>(i);
    EXPECT_EQ(ParsePadControl(PadControlName(c)), c) << "names round-trip";
  }
  EXPECT_FALSE(ParsePadControl("Triangle"));
  // Ids have to be unique: if two actions shared one, looking it up could return only one of them.
  for (const ActionInfo& a : Actions()) EXPECT_EQ(ActionById(a.id), a.action);
}

// ---- Control schemes: the same keys, a different feel.

// Frames of a key held until the steer axis reaches `level`, at most `limit`.
int FramesToReach(Rig& r, float level, int limit = 120) {
  // Counts only the frames it runs itself: 0 means the level was already reached, and a result
  // equal to the limit can mean it never was. The size of the axis is compared, so left and right
  // work alike.
  int n = 0;
  while (std::fabs(r.touch.GetAxis(axis::kHorizontal)) < level && n < limit) {
    r.Frame();
    ++n;
  }
  return n;
}

TEST(Schemes, WheelEasesToLockAndSelfCentresWhileTouchScreenStaysDirect) {
  Rig direct, wheel;
  wheel.touch.SetScheme(ControlScheme::SteeringWheel);
  for (Rig* r : {&direct, &wheel}) r->Frame([](input::InputState& in) { in.InjectKey("D", true); });
  const int directFrames = FramesToReach(direct, 1.0f);
  // The first entry is the value after the press frame, so entry i is the value after i + 1
  // frames. Entry 12 is the 13th frame, and the last is the 51st, or 0.85 seconds.
  std::vector<float> wheelSteps{wheel.touch.GetAxis(axis::kHorizontal)};
  for (int i = 0; i < 50; ++i) {
    wheel.Frame();
    wheelSteps.push_back(wheel.touch.GetAxis(axis::kHorizontal));
  }
  EXPECT_LE(directFrames, 15) << "the direct scheme keeps today's quick sweep";
  EXPECT_LT(wheelSteps[12], 0.7f) << "the wheel takes longer to turn";
  EXPECT_FLOAT_EQ(wheelSteps.back(), 1.0f) << "and still reaches full lock";
  // Easing: each frame's turn is smaller near lock than from the centre.
  EXPECT_GT(wheelSteps[1] - wheelSteps[0], 1.5f * (wheelSteps[20] - wheelSteps[19]));

  // Let go: the wheel springs back, fast while far out and slower near the centre, never past it.
  wheel.Frame([](input::InputState& in) { in.InjectKey("D", false); });
  float previous = wheel.touch.GetAxis(axis::kHorizontal);
  // The wheel was at full lock, so this is the size of the first step back. It serves as the upper
  // bound for the later steps.
  const float firstReturn = 1.0f - previous;
  int frames = 1;
  while (wheel.touch.GetAxis(axis::kHorizontal) > 0.0f && frames < 120) {
    wheel.Frame();
    const float now = wheel.touch.GetAxis(axis::kHorizontal);
    EXPECT_GE(now, 0.0f);
    // The step that lands on zero is left out of the size check; only steps that end short of the
    // centre are compared.
    if (now > 0.0f) {
      EXPECT_LT(previous - now, firstReturn + 1e-4f);
    }
    previous = now;
    ++frames;
  }
  EXPECT_LT(frames, 45) << "centred within three quarters of a second";
}

TEST(Schemes, WheelSmoothsTheStickAndTouchScreenPassesItThrough) {
  Rig direct, wheel;
  wheel.touch.SetScheme(ControlScheme::SteeringWheel);
  for (Rig* r : {&direct, &wheel}) {
    r->in.SetGamepadConnected(true);
    r->Frame([](input::InputState& in) { in.InjectGamepadAxis(GamepadAxis::LeftX, 1.0f); });
  }
  // The stick is already a gradual control, so the direct scheme passes it on in the same frame,
  // with none of the ramp a key gets.
  EXPECT_FLOAT_EQ(direct.touch.GetAxis(axis::kHorizontal), 1.0f);
  EXPECT_GT(wheel.touch.GetAxis(axis::kHorizontal), 0.0f);
  EXPECT_LT(wheel.touch.GetAxis(axis::kHorizontal), 0.3f);
  wheel.Frames(40);
  // Allows a small gap because smoothing closes in on the stick's value; after 41 frames it must
  // be within a thousandth.
  EXPECT_NEAR(wheel.touch.GetAxis(axis::kHorizontal), 1.0f, 1e-3f);
}

// ---- for players who cannot hold a key, or want a quicker or gentler hand

// A latching nitro or handbrake turns on at one press and off at the next, from the keyboard, the pad or
// the HUD's button alike; a race can let it go; the other keys still work while held.
TEST(Latching, APressTurnsTheKeyOnAndTheNextOneOff) {
  struct Source {
    const char* name;
    std::function<void(input::InputState&, bool)> press;
  };
  const Source sources[] = {
      {"keyboard", [](input::InputState& in, bool down) { in.InjectKey("Space", down); }},
      {"pad",
       [](input::InputState& in, bool down) {
         // Each source gets a new rig that starts without a pad, so the press connects one itself.
         // Doing so again on later presses changes nothing.
         in.SetGamepadConnected(true);
         in.InjectGamepadButton(GamepadButton::A, down);
       }},
  };
  for (const Source& source : sources) {
    Rig r;
    r.touch.SetLatching(key::kHandbrake, true);
    r.Frame([&](input::InputState& in) { source.press(in, true); });
    EXPECT_TRUE(r.touch.GetKeyDown(key::kHandbrake)) << source.name << ": the press turns it on";
    r.Frame([&](input::InputState& in) { source.press(in, false); });
    r.Frames(30);
    EXPECT_TRUE(r.touch.GetKey(key::kHandbrake)) << source.name << ": on without the key held";
    EXPECT_FALSE(r.touch.GetKeyDown(key::kHandbrake));
    EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kHandbrake), 1.0f) << source.name << ": the car reads it held";
    r.Frame([&](input::InputState& in) { source.press(in, true); });
    // The key is physically down in this frame and still reads as released: while latching, the
    // state follows the presses and not the key.
    EXPECT_FALSE(r.touch.GetKey(key::kHandbrake)) << source.name << ": the next press turns it off";
    EXPECT_FALSE(r.touch.GetKeyDown(key::kHandbrake));
    // Letting go after the second press must not switch it on again; only a press changes the
    // latch.
    r.Frame([&](input::InputState& in) { source.press(in, false); });
    EXPECT_FLOAT_EQ(r.touch.GetAxis(axis::kHandbrake), 0.0f);
  }

  Rig r;
  r.touch.SetLatching(key::kNitro, true);
  // The HUD's button goes through the same latch as a real key: released one frame later, it
  // leaves nitro on.
  r.touch.SetVirtualKey(key::kNitro, true);  // the HUD's nitro button, touched
  r.Frame();
  r.touch.SetVirtualKey(key::kNitro, false);
  r.Frames(3);
  EXPECT_TRUE(r.touch.GetKey(key::kNitro));
  EXPECT_FALSE(r.touch.GetKey(key::kHandbrake)) << "only the keys chosen latch";
  // Clears the state but leaves latching chosen, so the next press would turn nitro on again.
  r.touch.ReleaseLatch(key::kNitro);  // the bar ran dry
  r.Frame();
  EXPECT_FALSE(r.touch.GetKey(key::kNitro));
  r.touch.SetLatching(key::kNitro, false);
  r.Frame([](input::InputState& in) { in.InjectKey("N", true); });
  EXPECT_TRUE(r.touch.GetKey(key::kNitro));
  r.Frame([](input::InputState& in) { in.InjectKey("N", false); });
  EXPECT_FALSE(r.touch.GetKey(key::kNitro)) << "held again: off when let go";
}

// The steering feel per device: keys sweep to lock faster or slower; the stick reaches lock sooner or never
// beyond its share; at 100 % both are exactly what they were.
TEST(Sensitivity, KeysAndStickEachFollowTheirOwnFactor) {
  struct Case {
    float keyFactor, padFactor;
    float halfTiltSteer;  // a half-tilted stick, after the curve
  };
  // The defaults are read from the tuning itself, so the expected values follow when the rise rate
  // or the curve is changed.
  const Tuning t;
  // The curve raises the tilt to a power: with an exponent of 2, half tilt would steer 0.25. The
  // factor is applied after the curve, and the result is capped at full lock.
  const float plainHalf = std::pow(0.5f, t.stickSteerExponent);
  const Case cases[] = {
      {1.0f, 1.0f, plainHalf},
      {2.0f, 2.0f, std::min(1.0f, 2.0f * plainHalf)},
      {0.5f, 0.5f, 0.5f * plainHalf},
  };
  for (const Case& c : cases) {
    Rig r;
    r.touch.tuning.keySteerSensitivity = c.keyFactor;
    r.touch.tuning.padSteerSensitivity = c.padFactor;
    // With a dead zone the half tilt could arrive as something other than 0.5, and the expected
    // value would no longer match.
    r.in.SetDeadZone(0.0f);
    r.Frame([](input::InputState& in) { in.InjectKey("D", true); });
    int frames = 1;
    while (r.touch.GetAxis(axis::kHorizontal) < 1.0f && frames < 400) r.Frame(), ++frames;
    // Full lock after the sweep's time at this factor, to a frame.
    const int expected = static_cast<int>(std::ceil(1.0f / (t.steerRisePerSecond * c.keyFactor * kDt)));
    // A rise of 5 per second, for example, would need 12 frames at factor 1, 6 at factor 2 and 24
    // at factor 0.5. One frame either way allows for rounding as the small steps add up.
    EXPECT_GE(frames, expected - 1) << "key factor " << c.keyFactor;
    EXPECT_LE(frames, expected + 1) << "key factor " << c.keyFactor;
    r.Frame([](input::InputState& in) {
      in.InjectKey("D", false);
      in.SetGamepadConnected(true);
      in.InjectGamepadAxis(GamepadAxis::LeftX, 0.5f);
    });
    r.Frames(30);  // the key's steering has gone back to the middle
    EXPECT_NEAR(r.touch.GetAxis(axis::kHorizontal), c.halfTiltSteer, 1e-4f) << "pad factor " << c.padFactor;
  }
}

}  // namespace
}  // namespace mud::touch
