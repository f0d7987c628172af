// InputState edges and derived values: what the game rules read every frame.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input_state.h"

namespace mud::input {
namespace {

// One frame of a key's life: what happens to it, then what the rules must see.
struct KeyFrame {
  std::vector<bool> events;  // downs (true) and ups (false) arriving this frame, in order
  // held is the state after the frame's last event, while pressed and released record that an edge
  // happened at some point in it, so a tap sets both with held false.
  bool held, pressed, released;
};

// The frames run in order on one InputState, so what a frame expects depends on those before it.
// The name becomes part of the test's name, so it must be unique.
struct KeyStory {
  const char* name;
  std::vector<KeyFrame> frames;
};

class KeyEdges : public ::testing::TestWithParam<KeyStory> {};

TEST_P(KeyEdges, HoldPressAndReleaseAreTrueOnlyInTheirFrames) {
  InputState state;
  int frame = 0;
  for (const KeyFrame& f : GetParam().frames) {
    // Edges last until the next BeginFrame, so it has to come before the frame's events; called
    // after them, it would wipe the presses and releases about to be checked.
    state.BeginFrame();
    for (bool down : f.events) state.InjectKey("Space", down);
    EXPECT_EQ(state.Key("Space"), f.held) << "frame " << frame;
    EXPECT_EQ(state.KeyDown("Space"), f.pressed) << "frame " << frame;
    EXPECT_EQ(state.KeyUp("Space"), f.released) << "frame " << frame;
    EXPECT_EQ(state.AnyKeyDown(), f.pressed) << "frame " << frame;
    ++frame;
  }
}

// In the last story the key is held from frame 0, and frame 1 brings up then down: released is
// true from the up, pressed from the down, and held is true because the down came last. Frame 2
// has no events and keeps only the hold.
INSTANTIATE_TEST_SUITE_P(
    Stories, KeyEdges,
    ::testing::Values(
        KeyStory{"HeldAcrossFrames",
                 {{{true}, true, true, false}, {{}, true, false, false}, {{}, true, false, false},
                  {{false}, false, false, true}, {{}, false, false, false}}},
        // A tap shorter than a frame must still count as a press.
        KeyStory{"TapWithinOneFrame", {{{true, false}, false, true, true}, {{}, false, false, false}}},
        KeyStory{"RepeatedDownIsNotANewPress", {{{true}, true, true, false}, {{true, true}, true, false, false}}},
        KeyStory{"UpWithoutDownIsNothing", {{{false}, false, false, false}}},
        KeyStory{"ReleaseThenPressAgainInOneFrame",
                 {{{true}, true, true, false}, {{false, true}, true, true, true}, {{}, true, false, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputState, KeyNamesIgnoreCaseAndStayApart) {
  InputState state;
  state.InjectKey("Left Shift", true);
  state.InjectKey("w", true);
  EXPECT_TRUE(state.Key("left shift"));
  EXPECT_TRUE(state.Key("W"));
  EXPECT_FALSE(state.Key("Right Shift"));
  EXPECT_FALSE(state.Key("Left"));
  EXPECT_FALSE(state.Key(""));
}

TEST(InputState, KeysDownThisFrameKeepTheirSpellingAndLastOneFrame) {
  InputState state;
  state.InjectKey("Left Shift", true);
  state.InjectKey("Left Shift", true);  // a repeat while held is not a new press
  state.InjectKey("C", true);
  EXPECT_EQ(state.KeysDownThisFrame(), (std::vector<std::string>{"Left Shift", "C"}));
  state.BeginFrame();
  EXPECT_TRUE(state.KeysDownThisFrame().empty()) << "held keys are not pressed again";
  // Letting go first makes the second down a true press, so C is listed again although it was
  // already held when the frame began.
  state.InjectKey("C", false);
  state.InjectKey("C", true);
  EXPECT_EQ(state.KeysDownThisFrame(), (std::vector<std::string>{"C"}));
}

TEST(InputState, FocusLossReleasesEverythingWithEdges) {
  InputState state;
  state.InjectKey("W", true);
  state.InjectMouseButton(MouseButton::Left, true);
  state.SetGamepadConnected(true);
  state.InjectGamepadButton(GamepadButton::A, true);
  state.InjectTouch(7, TouchPhase::Down, {10, 10});
  // Moves the presses into an earlier frame, so the up edges checked below can only come from
  // ReleaseAll.
  state.BeginFrame();
  state.ReleaseAll();
  EXPECT_FALSE(state.Key("W"));
  EXPECT_TRUE(state.KeyUp("W"));
  EXPECT_TRUE(state.MouseButtonUp(MouseButton::Left));
  EXPECT_TRUE(state.GamepadButtonUp(GamepadButton::A));
  EXPECT_FALSE(state.PointerHeld());
  // The finger never sent its own Up; dropping it must still give the pointer a release edge.
  EXPECT_TRUE(state.PointerUp());
  EXPECT_TRUE(state.Touches().empty());
}

TEST(InputState, TextAndMouseDeltasLastOneFrame) {
  InputState state;
  // Sets a known starting point. After the next BeginFrame the delta is counted from (100, 100),
  // so the two later moves add up to (115 - 100, 80 - 100) = (15, -20).
  state.InjectMouseMove({100, 100});
  state.BeginFrame();
  state.InjectText("Ma");
  state.InjectText("ré");
  state.InjectMouseMove({110, 90});
  state.InjectMouseMove({115, 80});
  state.InjectWheel(1.0f);
  state.InjectWheel(0.5f);
  EXPECT_EQ(state.Text(), "Maré");
  EXPECT_EQ(state.MouseDelta(), glm::vec2(15, -20));
  EXPECT_FLOAT_EQ(state.Axis("Mouse X"), 15.0f);
  // Screen y grows downwards, so the axis flips the sign of the delta: -20 becomes 20.
  EXPECT_FLOAT_EQ(state.Axis("Mouse Y"), 20.0f) << "moving up the screen is positive";
  EXPECT_FLOAT_EQ(state.Axis("Mouse ScrollWheel"), 1.5f);
  EXPECT_FLOAT_EQ(state.Axis("Horizontal"), 0.0f);
  state.BeginFrame();
  EXPECT_EQ(state.Text(), "");
  EXPECT_EQ(state.MouseDelta(), glm::vec2(0));
  EXPECT_FLOAT_EQ(state.Wheel(), 0.0f);
  EXPECT_EQ(state.MousePosition(), glm::vec2(115, 80));
}

TEST(InputState, PrimaryPointerIsTheOldestFingerThenTheMouse) {
  InputState state;
  state.InjectMouseMove({5, 5});
  state.InjectMouseButton(MouseButton::Left, true);
  EXPECT_TRUE(state.PointerDown());
  EXPECT_EQ(state.PointerPosition(), glm::vec2(5, 5));
  state.InjectMouseButton(MouseButton::Left, false);

  state.BeginFrame();
  state.InjectTouch(1, TouchPhase::Down, {100, 200});
  state.InjectTouch(2, TouchPhase::Down, {300, 400});
  EXPECT_TRUE(state.PointerDown());
  EXPECT_EQ(state.PointerPosition(), glm::vec2(100, 200));
  state.InjectMouseMove({9, 9});
  EXPECT_EQ(state.PointerPosition(), glm::vec2(100, 200)) << "the mouse does not steal a touch";

  state.BeginFrame();
  // Finger 1 was the older, so its lift hands the pointer to finger 2 at (300, 400). PointerUp
  // waits for the last finger, otherwise the hand-over would look like a release.
  state.InjectTouch(1, TouchPhase::Up, {110, 210});
  EXPECT_TRUE(state.PointerHeld());
  EXPECT_FALSE(state.PointerUp()) << "another finger is still down";
  EXPECT_EQ(state.PointerPosition(), glm::vec2(300, 400));

  state.BeginFrame();
  state.InjectTouch(2, TouchPhase::Move, {320, 420});
  state.InjectTouch(2, TouchPhase::Up, {330, 430});
  EXPECT_FALSE(state.PointerHeld());
  EXPECT_TRUE(state.PointerUp());
  EXPECT_EQ(state.PointerPosition(), glm::vec2(330, 430)) << "a tap's release point stays readable";
  state.InjectTouch(99, TouchPhase::Up, {0, 0});
  EXPECT_EQ(state.PointerPosition(), glm::vec2(330, 430)) << "an unknown finger's lift is ignored";
}

struct StickCase {
  float x, y;
  float expectX, expectY;
};

TEST(InputState, StickDeadZoneIsRadialAndRescaled) {
  const StickCase cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},
      {0.19f, 0.0f, 0.0f, 0.0f},   // resting drift
      {0.12f, 0.12f, 0.0f, 0.0f},  // drift on both axes, still inside the circle
      {0.6f, 0.0f, 0.5f, 0.0f},
      {-0.6f, 0.0f, -0.5f, 0.0f},
      {1.0f, 0.0f, 1.0f, 0.0f},
      {0.5f, 0.5f, 0.4482f, 0.4482f},  // diagonal keeps its direction
      {0.0f, -1.0f, 0.0f, -1.0f},
      {3.0f, 0.0f, 1.0f, 0.0f},  // out-of-range input is clamped
      {NAN, 0.0f, 0.0f, 0.0f},
  };
  for (const StickCase& c : cases) {
    InputState state;
    state.InjectGamepadAxis(GamepadAxis::LeftX, c.x);
    state.InjectGamepadAxis(GamepadAxis::LeftY, c.y);
    EXPECT_NEAR(state.GamepadAxisValue(GamepadAxis::LeftX), c.expectX, 1e-3f) << c.x << "," << c.y;
    EXPECT_NEAR(state.GamepadAxisValue(GamepadAxis::LeftY), c.expectY, 1e-3f) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(state.GamepadAxisValue(GamepadAxis::RightX), 0.0f) << "sticks are independent";
  }
}

// The same stretch on a single axis: (value - zone) / (1 - zone). With a zone of 0.5, 0.75 gives
// 0.25 / 0.5 = 0.5; with 2.0 cut to 0.95, 0.99 gives 0.04 / 0.05 = 0.8. The cap keeps the divisor
// above zero. Negative values read as zero.
TEST(InputState, TriggerDeadZoneAndSetting) {
  const struct {
    float deadZone, value, expect;
  } cases[] = {{0.2f, 0.1f, 0.0f}, {0.2f, 0.6f, 0.5f}, {0.2f, 1.0f, 1.0f}, {0.2f, -0.5f, 0.0f},
               {0.0f, 0.1f, 0.1f}, {0.5f, 0.75f, 0.5f}, {2.0f, 0.99f, 0.8f}};  // 2.0 is clamped to 0.95
  for (const auto& c : cases) {
    InputState state;
    state.SetDeadZone(c.deadZone);
    state.InjectGamepadAxis(GamepadAxis::RightTrigger, c.value);
    EXPECT_NEAR(state.GamepadAxisValue(GamepadAxis::RightTrigger), c.expect, 1e-4f)
        << "dead zone " << c.deadZone << ", value " << c.value;
  }
}

// A player who widens the stick's dead zone for a drifting stick keeps the triggers' travel as it was.
TEST(InputState, TheSticksDeadZoneAloneLeavesTheTriggers) {
  // At 0.45 a stick is inside its widened zone of 0.5 and reads zero, while a trigger still uses
  // 0.2 and reads (0.45 - 0.2) / 0.8 = 0.3125.
  const struct {
    GamepadAxis axis;
    float value, expect;
  } cases[] = {{GamepadAxis::LeftX, 0.45f, 0.0f},         {GamepadAxis::LeftX, 0.75f, 0.5f},
               {GamepadAxis::RightX, 0.45f, 0.0f},        {GamepadAxis::RightTrigger, 0.45f, 0.3125f},
               {GamepadAxis::LeftTrigger, 0.6f, 0.5f}};  // the triggers' 0.2 still
  for (const auto& c : cases) {
    InputState state;
    state.SetStickDeadZone(0.5f);
    state.SetStickDeadZone(NAN);  // refused
    state.InjectGamepadAxis(c.axis, c.value);
    EXPECT_NEAR(state.GamepadAxisValue(c.axis), c.expect, 1e-4f) << static_cast<int>(c.axis) << " at " << c.value;
  }
}

TEST(InputState, DisconnectingThePadReleasesItsButtonsAndCentresItsAxes) {
  InputState state;
  state.SetGamepadConnected(true);
  state.InjectGamepadButton(GamepadButton::RightShoulder, true);
  state.InjectGamepadAxis(GamepadAxis::LeftX, 0.9f);
  state.BeginFrame();
  // Disconnecting stands in for the up events the pad can no longer send: the held button gets its
  // up edge and the axis, last at 0.9, goes back to zero.
  state.SetGamepadConnected(false);
  EXPECT_FALSE(state.GamepadConnected());
  EXPECT_TRUE(state.GamepadButtonUp(GamepadButton::RightShoulder));
  EXPECT_FLOAT_EQ(state.GamepadAxisValue(GamepadAxis::LeftX), 0.0f);
}

}  // namespace
}  // namespace mud::input
