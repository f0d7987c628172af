// The whole game in a real window (SDL's offscreen driver: the same window, GL and event path as on a
// desktop, with no display), played with a virtual game controller, the keyboard or the mouse the way a player
// would: the events go through SDL's queue, the input backend, the UI system and the touch controls exactly as in
// the shipped frame loop. Each test is a list of steps: an action, then a condition to wait for within
// a number of frames.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/race/game_manager.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/player_car.h"

namespace mud::app {
namespace {

// GoogleTest runs this SetUp once, before the first test. SDL and OpenAL Soft read these variables
// when they start up, so they have to be in place before any GameApp is made.
class HeadlessWindow : public ::testing::Environment {
public:
  void SetUp() override {
    // The last argument decides who wins: 1 replaces whatever the shell has set, 0 keeps it. The
    // window driver is therefore forced, while the two audio settings further down are only
    // defaults that a developer can override.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The offscreen window never has focus; without this SDL keeps the pad's changes to itself.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);  // a developer's real pads stay out of it
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
  }
};
// The initialiser is what matters, not the variable: it registers the environment during static
// initialisation, ahead of the test run. GoogleTest takes ownership of the object, so nothing here
// may delete it.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HeadlessWindow);

// A standard controller plugged in through SDL's virtual joystick API.
class VirtualPad {
public:
  // Needs SDL's joystick subsystem to be running, which is why Play calls it from the first frame
  // and not before the game starts. On false, joystick_ is still null and SDL_GetError tells the
  // cause.
  bool Attach() {
    // Zeroed first, so the fields not set below, the callbacks among them, are null and SDL does
    // without them.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "mudlark windowed test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    // The index is good only for opening the device, since indices shift as devices come and go.
    // The handle is what the later calls use.
    joystick_ = SDL_JoystickOpen(index);
    return joystick_ != nullptr;
  }
  // Does nothing when no pad is attached, so a second call has no effect. It has to run while SDL
  // is still up, hence from inside the frame hook.
  void Detach() {
    if (!joystick_) return;
    // The instance ID is read before the handle is closed, as it cannot be asked for afterwards.
    // It stays the same for the device's lifetime, unlike the index.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // SDL detaches a virtual device by its current index, so the index is looked up again from the
    // ID.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  // Needs an attached pad. SDL applies the new state at its next joystick update, not at once, so
  // a step has to wait for the game to see it.
  void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
  // Sticks -1..1; triggers 0 (let go) .. 1, which a controller reports over the axis's whole range.
  void Axis(SDL_GameControllerAxis a, float value) {
    const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // A trigger at 0 gives -32768, at 1 gives 32767 and at 0.5 a raw -0.5, rounded to -1. A stick
    // at -1 gives -32767, so left and right are equally strong. Without the clamp a stick value of
    // 1.5 would come to about 49150, which does not fit a Sint16.
    const float raw = trigger ? -32768.0f + std::clamp(value, 0.0f, 1.0f) * 65535.0f : std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(std::lround(raw)));
  }

private:
  // Null before Attach succeeds and after Detach; open in between.
  SDL_Joystick* joystick_ = nullptr;
};

// `act` may be empty, for a step that only waits, but `done` has to be set. `done` is already
// asked on the frame `act` ran, before the game has handled the new input, so a condition that
// holds beforehand passes at once and shows nothing about the action.
struct Step {
  std::string what;
  std::function<void(const FrameView&)> act;       // once, on the step's first frame
  std::function<bool(const FrameView&)> done;      // checked from that frame on
  // The step fails when its count goes past this number, so `done` is asked up to maxFrames + 1
  // times: 61 with the default.
  int maxFrames = 60;
};

// With no focus this gives "(none)", so a comparison with a widget's name is simply false and
// needs no null check.
std::string FocusedName(const FrameView& v) {
  const Object* f = v.ui.FocusedObject();
  return f ? f->name() : "(none)";
}
// An active object under a hidden parent counts as not shown. So does one that does not exist,
// which means a negated check also holds in a scene without that object.
bool Shown(const FrameView& v, const std::string& path) {
  const Object* o = v.engine.Find(path);
  return o && o->activeInHierarchy();
}
// A missing object, an object without a Text and an empty Text all give the empty string.
std::string TextOf(const FrameView& v, const std::string& path) {
  const Object* o = v.engine.Find(path);
  const auto* t = o ? o->GetComponent<ui::Text>() : nullptr;
  return t ? t->text : "";
}
bool InScene(const FrameView& v, const std::string& name) {
  return v.engine.activeScene() && v.engine.activeScene()->name() == name;
}

// Declared ahead because Describe needs both, while their definitions stay with the race tests
// further down.
const mud::vehicle::VehicleControls* WrittenOf(const FrameView&);
float SpeedOf(const FrameView&);

// What a failed step saw, for its message.
std::string Describe(const FrameView& v) {
  char text[400];
  const auto* c = WrittenOf(v);
  // Without a car or its driving input the control values print as 0, and the word "none" tells
  // that apart from a car whose controls really are at rest. Longer text is cut to fit the buffer.
  std::snprintf(text, sizeof text,
                "focus %s (ring %d), steer axis %.2f; car %s: steer %.2f throttle %.2f brake %.2f handbrake %.2f "
                "nitro %d, %.1f m/s; paused %d, time scale %.1f",
                FocusedName(v).c_str(), v.ui.ShowingFocusRing() ? 1 : 0, v.touch.GetAxis(touch::axis::kHorizontal),
                c ? "written" : "none", c ? c->steer : 0, c ? c->throttle : 0, c ? c->brake : 0, c ? c->handbrake : 0,
                c && c->nitro ? 1 : 0, SpeedOf(v), game::GameManager::instance && game::GameManager::instance->isGamePaused,
                v.engine.time().timeScale());
  return text;
}

// A test sets its options, queues its steps and calls Play last; nothing runs until then. Step
// lambdas may therefore capture the test's locals by reference, since those locals outlive the
// Play call.
class WindowedGame : public ::testing::Test {
protected:
  Options options;
  VirtualPad pad;
  std::vector<Step> steps;
  std::string failure;
  int framesRun = 0;

  // The data directory is named after the test and emptied first, so each test begins without
  // saved progress, and tests running side by side do not share one.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::temp_directory_path() / (std::string("mudlark_windowed_") + info->name());
    std::filesystem::remove_all(dir);
    options.dataDir = dir.string();
    options.window = {480, 270};  // small: every frame is drawn by a software rasteriser
    options.seed = 7;
    options.fps = 30;
  }

  // Passes on the frame that brings the count to 0, so 12 takes 12 frames; the limit of one more
  // is never reached. The counter is shared because std::function copies its lambda, and every
  // copy has to count the same number down.
  void WaitFrames(const std::string& what, int frames) {
    auto left = std::make_shared<int>(frames);
    steps.push_back({what, {}, [left](const FrameView&) { return --*left <= 0; }, frames + 1});
  }

  // A button held down until the game sees it, then let go until the game sees that too.
  void Tap(SDL_GameControllerButton button, input::GamepadButton ours, const std::string& what,
           std::function<bool(const FrameView&)> then) {
    // Waiting until the input state reports the button held makes sure the press is seen; letting
    // go in the same frame could hide it from the game altogether.
    steps.push_back({what + " (pressed)", [this, button](const FrameView&) { pad.Button(button, true); },
                     [ours](const FrameView& v) { return v.input.GamepadButtonHeld(ours); }, 10});
    // `then` is asked only once the button reads as released, and again each frame until it is
    // true, so it may also record what it saw. This is the later of the two steps, so a caller
    // that changes steps.back().maxFrames after Tap stretches this limit of 30 and not the press.
    steps.push_back({what, [this, button](const FrameView&) { pad.Button(button, false); },
                     [ours, then = std::move(then)](const FrameView& v) { return !v.input.GamepadButtonHeld(ours) && then(v); },
                     30});
  }

  // Plugs the pad in, then runs the real game until every step is done or one times out.
  void Play(std::function<void(const FrameView&)> everyFrame = {}) {
    // Run blocks for the whole game and calls the hook each frame; the hook plays the steps and
    // returns false to end the game. Failures inside it are kept in `failure` and reported after
    // Run has returned, so the game can shut down normally.
    GameApp app(options);
    size_t current = 0;
    int stepFrame = 0;
    bool attached = false;
    app.SetFrameHook([&](const FrameView& v) {
      ++framesRun;
      // The first frame is the earliest point where SDL is known to be up, so the pad is plugged
      // in here, as if during play.
      if (!attached) {
        attached = true;
        if (!pad.Attach()) {
          failure = std::string("no virtual pad: ") + SDL_GetError();
          return false;
        }
        // Goes in front of the test's own steps, so in a failure message step 0 is this one and
        // the test's first step is number 1. It is inserted before any reference into the vector
        // is taken.
        steps.insert(steps.begin(), Step{"the pad is connected", {}, [](const FrameView& f) {
                                           return f.input.GamepadConnected();
                                         }, 30});
      }
      if (everyFrame) everyFrame(v);
      // Reached on the frame after the last step passed, so the game runs one more full frame with
      // that step's result before it ends.
      if (current >= steps.size()) {
        pad.Detach();
        return false;
      }
      Step& step = steps[current];
      // stepFrame is 0 only on a step's first frame, which keeps a press or a pushed event from
      // being repeated while the step waits.
      if (stepFrame == 0 && step.act) step.act(v);
      if (step.done(v)) {
        // At most one step passes per frame. The next action waits for the next frame, so the game
        // gets to handle each action before another follows.
        ++current;
        stepFrame = 0;
        return true;
      }
      if (++stepFrame > step.maxFrames) {
        failure = "step " + std::to_string(current) + " '" + step.what + "' not done after " +
                  std::to_string(step.maxFrames) + " frames; " + Describe(v);
        pad.Detach();
        return false;
      }
      return true;
    });
    const int code = app.Run();
    // These two checks come first because an empty `failure` says nothing if the hook was never
    // called.
    ASSERT_EQ(code, 0) << "the game did not run (no window or GL?)";
    ASSERT_GT(framesRun, 0) << "no frame ran";
    EXPECT_TRUE(failure.empty()) << failure;
  }
};

// ---- Home by pad alone, as a new player: the name typed on the on-screen keys, the quit question asked
// and declined, the garage browsed with the D-pad, the first car chosen, and the first free-ride level started.

TEST_F(WindowedGame, PadTakesANewPlayerFromTheNameToARace) {
  options.scene = "Home";
  using B = input::GamepadButton;
  // The fallback text is ten characters long, so a missing field cannot pass for the one or two
  // letters the steps below wait for.
  auto typed = [](const FrameView& v) {
    const Object* o = v.engine.Find("playerNameInputField");
    const auto* f = o ? o->GetComponent<ui::InputField>() : nullptr;
    return f ? f->text : std::string("(no field)");
  };
  // Taps `button` (down four frames, up four) until the focus is on `target`, at most `taps` times.
  auto focusTo = [this](SDL_GameControllerButton button, B, const std::string& target, int taps) {
    // Each tap takes eight frames: down in phases 0 to 3, up in 4 to 7. The focus is compared only
    // at phase 0, when the button has been up for four frames and the last move has settled. With
    // 5 taps the checks fall on frames 0, 8, 16, 24, 32 and 40, which the limit of 41 covers. If
    // the target has the focus already, no tap is made.
    auto frame = std::make_shared<int>(0);
    steps.push_back({"the D-pad takes the focus to " + target, {}, [this, button, target, frame](const FrameView& v) {
                       const int phase = (*frame)++ % 8;
                       if (phase == 0 && FocusedName(v) == target) return true;
                       pad.Button(button, phase < 4);
                       return false;
                     }, taps * 8 + 1});
  };
  // Both signs are needed: the dialog being shown does not yet mean that its field is taking text.
  steps.push_back({"Home asks a new player's name, typing straight into the field", {}, [](const FrameView& v) {
                     return InScene(v, "Home") && Shown(v, "playerNameInputDialogue") && v.ui.EditingObject() &&
                            v.ui.EditingObject()->name() == "playerNameInputField";
                   }, 300});
  // The rfind from position 0 is a starts-with test, so any of the on-screen keys will do. The
  // field must also have stopped editing, so that A presses a key next.
  Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN, B::DpadDown, "the D-pad leaves the field for the keys",
      [](const FrameView& v) { return FocusedName(v).rfind("Key_", 0) == 0 && !v.ui.EditingObject(); });
  std::string first;
  // Exactly one letter has to arrive; a press handled twice would leave two and the step would
  // time out.
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "A types the key's letter, a capital to begin with", [typed, &first](const FrameView& v) {
    first = typed(v);
    return first.size() == 1;
  });
  // Which key comes next does not matter, so the only wait is for the button's release; the second
  // letter below shows that the keys still respond.
  Tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, B::DpadRight, "right to the next key", [](const FrameView&) { return true; });
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "and a second letter", [typed](const FrameView& v) { return typed(v).size() == 2; });
  focusTo(SDL_CONTROLLER_BUTTON_DPAD_DOWN, B::DpadDown, "OkButton", 5);
  std::string name;
  // The greeting is compared exactly, with no space after Hello and one at the end: the name "Ab"
  // has to read "HelloAb ". The name is read from the field at the moment of the check, as the
  // letters typed depend on the keyboard layout.
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "A on OK keeps the name and greets the player", [typed, &name](const FrameView& v) {
    name = typed(v);
    return !Shown(v, "playerNameInputDialogue") && TextOf(v, "greetingText") == "Hello" + name + " ";
  });
  // The focus has to start on the button that stays, so the A pressed next declines to quit.
  Tap(SDL_CONTROLLER_BUTTON_B, B::B, "B asks before quitting, on the safe answer",
      [](const FrameView& v) { return Shown(v, "exitDialogue") && FocusedName(v) == "NoButton"; });
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "A on STAY closes the question and puts the focus on PLAY",
      [](const FrameView& v) { return !Shown(v, "exitDialogue") && FocusedName(v) == "PlayButton"; });
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "A on PLAY opens the garage with the focus on SELECT", [](const FrameView& v) {
    return Shown(v, "CarSelectionPanel") && !Shown(v, "MainMenuPanel") && FocusedName(v) == "NextButton";
  });
  // Changes the release half of the Tap above, giving the garage 120 frames to open instead of 30.
  steps.back().maxFrames = 120;
  // In the garage the D-pad's left and right change the car; the focus stays on SELECT.
  Tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, B::DpadRight, "right shows the next car", [](const FrameView& v) {
    return TextOf(v, "carName") == "Haybale" && Shown(v, "lockedImage") && FocusedName(v) == "NextButton";
  });
  // Going back to the first car also has to clear the lock picture, which would otherwise stay
  // from the locked car before it.
  Tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT, B::DpadLeft, "and left the first car again", [](const FrameView& v) {
    return TextOf(v, "carName") == "Mud Bug" && !Shown(v, "lockedImage") && FocusedName(v) == "NextButton";
  });
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "A on SELECT leads on to the modes, free ride chosen",
      [](const FrameView& v) { return Shown(v, "ModeSelectionPanel") && Shown(v, "LevelSelection") && FocusedName(v) == "FreeModeButton"; });
  steps.back().maxFrames = 120;
  // One tap has to be enough: the focus is checked once before it and once eight frames later.
  focusTo(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, B::DpadRight, "LevelButton1", 1);
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "A on level 1 loads it",
      [](const FrameView& v) { return InScene(v, "Level 1") && game::GameManager::instance; });
  // The scene build is the slow part of this test; give it room on a loaded machine.
  steps.back().maxFrames = 900;
  Play();
}

// ---- A race: triggers drive, the stick steers both ways, A handbrakes, X boosts, Y rights the car,
// Start pauses, D-pad and A work the pause panel, B resumes.

mud::vehicle::PlayerCar* PlayerCarOf(const FrameView&) {
  // The manager, its active car and the component may each be missing, for instance while the
  // level is still being built, so every link is tested and null means no player car yet.
  game::GameManager* gm = game::GameManager::instance;
  Object* car = gm ? gm->activeCar.Get() : nullptr;
  return car ? car->GetComponent<mud::vehicle::PlayerCar>() : nullptr;
}
// Points into the car's own component, so use it within the frame and ask again on the next one.
const mud::vehicle::VehicleControls* WrittenOf(const FrameView&) {
  game::GameManager* gm = game::GameManager::instance;
  Object* car = gm ? gm->activeCar.Get() : nullptr;
  const auto* input = car ? car->GetComponent<mud::vehicle::DrivingInput>() : nullptr;
  return input ? &input->lastWritten() : nullptr;
}
float SpeedOf(const FrameView& v) {
  const auto* car = PlayerCarOf(v);
  return car ? car->SpeedMps() : 0.0f;
}
// Heading about the world's up axis, degrees; the car faces its local -Z.
float HeadingDegrees(const FrameView& v) {
  const auto* car = PlayerCarOf(v);
  if (!car) return 0.0f;
  const glm::vec3 f = car->object().transform().Forward();
  // Straight ahead along -Z gives atan2(0, 1), 0 degrees; facing +X, to the right, gives 90. A
  // right turn thus raises the heading and a left turn lowers it.
  return glm::degrees(std::atan2(f.x, -f.z));
}

// One continuous drive: a trigger, stick or button stays as a step leaves it until a later step
// changes it, so moving or removing a step alters what the following ones start from.
TEST_F(WindowedGame, PadDrivesSteersAndPausesTheRace) {
  options.scene = "Level 1";
  using B = input::GamepadButton;
  float headingAtStart = 0;
  steps.push_back({"the race starts", {}, [](const FrameView& v) {
                     const game::GameManager* gm = game::GameManager::instance;
                     return InScene(v, "Level 1") && gm && gm->isGameStarted && PlayerCarOf(v);
                   }, 900});
  // The trigger stays down through the steering steps, as the car has to keep rolling for its
  // heading to change.
  steps.push_back({"the right trigger drives off",
                   [this](const FrameView&) { pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f); },
                   [](const FrameView& v) { return SpeedOf(v) > 8.0f; }, 180});
  steps.push_back({"the left stick pushed right steers right",
                   [this, &headingAtStart](const FrameView& v) {
                     // Taken before the stick moves, so only the turn made by this step is
                     // counted.
                     headingAtStart = HeadingDegrees(v);
                     pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
                   },
                   [&headingAtStart](const FrameView& v) {
                     const auto* c = WrittenOf(v);
                     // The remainder brings the difference into -180 to 180, so crossing the seam
                     // does no harm: from 170 to -170 is -340, which becomes a right turn of 20
                     // degrees.
                     const float turned = std::remainder(HeadingDegrees(v) - headingAtStart, 360.0f);
                     // Follows the stick the whole way: the axis the touch controls report, the
                     // steering written to the car, and the car actually turning.
                     return c && v.touch.GetAxis(touch::axis::kHorizontal) > 0.99f && c->steer > 0.05f && turned > 15.0f;
                   }, 120});
  steps.push_back({"pushed left it steers left",
                   [this, &headingAtStart](const FrameView& v) {
                     // The start is taken afresh; measured from the earlier one, the right turn
                     // just made would cancel part of this left turn.
                     headingAtStart = HeadingDegrees(v);
                     pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -1.0f);
                   },
                   [&headingAtStart](const FrameView& v) {
                     const auto* c = WrittenOf(v);
                     const float turned = std::remainder(HeadingDegrees(v) - headingAtStart, 360.0f);
                     return c && v.touch.GetAxis(touch::axis::kHorizontal) < -0.99f && c->steer < -0.05f && turned < -15.0f;
                   }, 120});
  steps.push_back({"A holds the handbrake and X the nitro",
                   [this](const FrameView&) {
                     // The stick is centred in the same step, and the check on steer shows that
                     // the last lock does not linger.
                     pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f);
                     pad.Button(SDL_CONTROLLER_BUTTON_A, true);
                     pad.Button(SDL_CONTROLLER_BUTTON_X, true);
                   },
                   [](const FrameView& v) {
                     const auto* c = WrittenOf(v);
                     return c && c->handbrake > 0.99f && c->nitro && std::abs(c->steer) < 0.01f;
                   }, 30});
  steps.push_back({"the left trigger brakes",
                   [this](const FrameView&) {
                     // Everything held so far is let go as the brake goes on, so the check also
                     // shows that throttle, handbrake and nitro drop back.
                     pad.Button(SDL_CONTROLLER_BUTTON_A, false);
                     pad.Button(SDL_CONTROLLER_BUTTON_X, false);
                     pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
                     pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f);
                   },
                   [](const FrameView& v) {
                     const auto* c = WrittenOf(v);
                     return c && c->brake > 0.99f && c->throttle < 0.01f && c->handbrake < 0.01f && !c->nitro;
                   }, 30});
  // The car must be moving again, or the stop expected from Y in the next step would already hold
  // after the braking.
  steps.push_back({"driving again", [this](const FrameView&) {
                     pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0f);
                     pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
                   },
                   [](const FrameView& v) { return SpeedOf(v) > 5.0f; }, 180});
  // The right trigger is still fully pressed here, so a speed below 1 comes from the car being put
  // back and not from coasting to a stop.
  Tap(SDL_CONTROLLER_BUTTON_Y, B::Y, "Y rights the car where it is, at rest",
      [](const FrameView& v) { return std::abs(SpeedOf(v)) < 1.0f; });
  steps.push_back({"Start pauses", [this](const FrameView&) {
                     pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
                     pad.Button(SDL_CONTROLLER_BUTTON_START, true);
                   },
                   [](const FrameView& v) {
                     const game::GameManager* gm = game::GameManager::instance;
                     // The flag, the panel and the stopped clock are checked together, since each
                     // could change without the others.
                     return gm && gm->isGamePaused && Shown(v, "pausePanel") && v.engine.time().timeScale() == 0.0f;
                   }, 30});
  // Start has to be seen as released before it is tapped again further down; a button still held
  // would give no new press.
  steps.push_back({"Start let go", [this](const FrameView&) { pad.Button(SDL_CONTROLLER_BUTTON_START, false); },
                   [](const FrameView& v) { return !v.input.GamepadButtonHeld(B::Start); }, 10});
  // The first press only makes the ring visible on RESUME; it must not move on to the row below.
  Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN, B::DpadDown, "the D-pad shows the focus on the pause panel",
      [](const FrameView& v) { return v.ui.ShowingFocusRing() && FocusedName(v) == "ResumeButton"; });
  Tap(SDL_CONTROLLER_BUTTON_A, B::A, "A on RESUME resumes",
      [](const FrameView& v) { return !game::GameManager::instance->isGamePaused && !Shown(v, "pausePanel"); });
  Tap(SDL_CONTROLLER_BUTTON_START, B::Start, "Start pauses again",
      [](const FrameView&) { return game::GameManager::instance->isGamePaused; });
  Tap(SDL_CONTROLLER_BUTTON_B, B::B, "B resumes",
      [](const FrameView& v) { return !game::GameManager::instance->isGamePaused && v.engine.time().timeScale() == 1.0f; });
  // While driving, the D-pad steers and never puts a focus ring over the race.
  steps.push_back({"the D-pad steers the race", [this](const FrameView&) { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); },
                   [](const FrameView& v) { return v.touch.GetAxis(touch::axis::kHorizontal) < -0.99f; }, 10});
  // Checked after the release, so a ring that came up late, on the press just made, would be
  // caught too.
  steps.push_back({"with no focus ring", [this](const FrameView&) { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); },
                   [](const FrameView& v) { return !v.input.GamepadButtonHeld(B::DpadLeft) && !v.ui.ShowingFocusRing(); }, 10});
  Play();
}

// ---- The keyboard in the same window: Escape pauses and resumes, arrows steer without a focus ring.

void PushKey(SDL_Scancode code, bool down) {
  // SDL_PushEvent copies the event, so a local is enough. It only queues the event and leaves
  // SDL's own keyboard state alone, so the game learns of the key from the event and from nothing
  // else.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}

TEST_F(WindowedGame, KeyboardDrivesSteersSmoothlyAndPausesWithEscape) {
  options.scene = "Level 1";
  float firstSteer = 0;
  // Copes with a missing manager, so it is simply false where there is no race.
  auto paused = [] { return game::GameManager::instance && game::GameManager::instance->isGamePaused; };
  steps.push_back({"the race starts", {}, [](const FrameView& v) {
                     const game::GameManager* gm = game::GameManager::instance;
                     return InScene(v, "Level 1") && gm && gm->isGameStarted && PlayerCarOf(v);
                   }, 900});
  steps.push_back({"Up accelerates", [](const FrameView&) { PushKey(SDL_SCANCODE_UP, true); },
                   [](const FrameView& v) { return SpeedOf(v) > 5.0f; }, 180});
  steps.push_back({"Left starts to steer", [](const FrameView&) { PushKey(SDL_SCANCODE_LEFT, true); },
                   [&firstSteer](const FrameView& v) {
                     // Overwritten each frame until it turns negative, so it ends up holding the
                     // first steering value the key produced.
                     firstSteer = v.touch.GetAxis(touch::axis::kHorizontal);
                     return firstSteer < 0.0f;
                   }, 10});
  // No action here: Left is still down from the step before. The expectations inside are checked
  // on every frame of the wait, so a ring that shows only briefly is caught; a failed one is
  // recorded without stopping the step.
  steps.push_back({"and ramps to full lock, with no focus ring over the race", {},
                   [&firstSteer](const FrameView& v) {
                     EXPECT_GT(firstSteer, -0.5f) << "a key ramps in; it does not snap to full lock";
                     EXPECT_FALSE(v.ui.ShowingFocusRing());
                     return v.touch.GetAxis(touch::axis::kHorizontal) < -0.99f;
                   }, 30});
  steps.push_back({"Escape pauses", [](const FrameView&) {
                     // The driving keys are let go ahead of Escape in the queue, so no arrow is
                     // still held when the pause panel starts to use arrows for its focus.
                     PushKey(SDL_SCANCODE_LEFT, false);
                     PushKey(SDL_SCANCODE_UP, false);
                     PushKey(SDL_SCANCODE_ESCAPE, true);
                   },
                   [paused](const FrameView& v) { return paused() && Shown(v, "pausePanel"); }, 30});
  steps.push_back({"Escape let go", [](const FrameView&) { PushKey(SDL_SCANCODE_ESCAPE, false); },
                   [](const FrameView& v) { return !v.input.Key("Escape"); }, 10});
  WaitFrames("the pause panel pops in", 12);
  steps.push_back({"Down shows the focus on RESUME", [](const FrameView&) { PushKey(SDL_SCANCODE_DOWN, true); },
                   [](const FrameView& v) { return FocusedName(v) == "ResumeButton" && v.ui.ShowingFocusRing(); }, 30});
  // The release and the new press are queued in the same frame. The release has to come first, or
  // the second key-down would belong to the press already held.
  steps.push_back({"Down again moves to the next row", [](const FrameView&) {
                     PushKey(SDL_SCANCODE_DOWN, false);
                     PushKey(SDL_SCANCODE_DOWN, true);
                   },
                   [](const FrameView& v) { return FocusedName(v) == "RestartButton"; }, 10});
  // Up goes down and up again before the game's next frame, so this also shows that a tap shorter
  // than a frame still moves the focus.
  steps.push_back({"Up back to RESUME", [](const FrameView&) {
                     PushKey(SDL_SCANCODE_DOWN, false);
                     PushKey(SDL_SCANCODE_UP, true);
                     PushKey(SDL_SCANCODE_UP, false);
                   },
                   [](const FrameView& v) { return FocusedName(v) == "ResumeButton"; }, 10});
  steps.push_back({"Enter on RESUME resumes", [](const FrameView&) {
                     PushKey(SDL_SCANCODE_RETURN, true);
                     PushKey(SDL_SCANCODE_RETURN, false);
                   },
                   [paused](const FrameView& v) { return !paused() && !Shown(v, "pausePanel"); }, 10});
  steps.push_back({"Escape pauses again", [](const FrameView&) { PushKey(SDL_SCANCODE_ESCAPE, true); },
                   [paused](const FrameView&) { return paused(); }, 10});
  // The first release ends the press that paused the game; only then does the next key-down count
  // as a new one. The last event leaves Escape up.
  steps.push_back({"and Escape resumes", [](const FrameView&) {
                     PushKey(SDL_SCANCODE_ESCAPE, false);
                     PushKey(SDL_SCANCODE_ESCAPE, true);
                     PushKey(SDL_SCANCODE_ESCAPE, false);
                   },
                   [paused](const FrameView& v) { return !paused() && v.engine.time().timeScale() == 1.0f; }, 10});
  Play();
}

// ---- The mouse alone: a press and a release where the widget is drawn, through SDL's queue.

void PushMouse(glm::vec2 at, std::optional<bool> down) {
  SDL_Event e{};
  // An empty `down` moves the pointer, true presses the left button and false lets it go.
  // Positions are cut to whole pixels, so 99.7 becomes 99.
  if (!down) {
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(at.x);
    e.motion.y = static_cast<int>(at.y);
  } else {
    e.type = *down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = *down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
  }
  SDL_PushEvent(&e);
}

// A new player by the mouse from the name to the mode screen. With the MODE LOCKED notice up, a press where the
// CUSTOM tab is drawn goes to the notice's backdrop: the page under it stays as it was, until OK closes it.
TEST_F(WindowedGame, TheMouseReachesNothingUnderAModeNotice) {
  options.scene = "Home";
  options.ads = "none";
  // Presses the pointer where the object is drawn now, and lets go there a frame later.
  auto clickOn = [this](const std::string& path, std::function<bool(const FrameView&)> then, int maxFrames = 60) {
    // Press and release share this point, so the button is let go where it went down even if the
    // widget has since moved or closed. The negative start marks that no position has been found
    // yet.
    auto at = std::make_shared<glm::vec2>(-1, -1);
    // The position is looked up once, on the step's first frame. An object that cannot be found
    // then is not retried: nothing is pressed, and the step runs out after its 10 frames.
    steps.push_back({"press on " + path, [path, at](const FrameView& v) {
                       const Object* o = v.engine.Find(path);
                       const auto centre = o ? v.ui.ScreenCenterOf(*o) : std::nullopt;
                       if (!centre) return;
                       *at = *centre;
                       // The pointer is moved there before the press, as a real mouse would be, so
                       // the press does not arrive with the pointer still elsewhere.
                       PushMouse(*at, std::nullopt);
                       PushMouse(*at, true);
                     },
                     [at](const FrameView& v) { return at->x >= 0 && v.input.PointerHeld(); }, 10});
    // maxFrames applies to this half, where the click takes effect; the press keeps its own limit
    // of 10.
    steps.push_back({"release on " + path, [at](const FrameView&) { PushMouse(*at, false); }, std::move(then), maxFrames});
  };
  steps.push_back({"Home asks for the name", {}, [](const FrameView& v) {
                     return InScene(v, "Home") && Shown(v, "playerNameInputDialogue");
                   }, 600});
  // The press aims at a centre read just once, so the dialog is given time to settle before the
  // first click.
  WaitFrames("the dialog pops in", 15);
  clickOn("playerNameInputField", [](const FrameView& v) { return v.ui.EditingObject() != nullptr; });
  // Text reaches SDL programs as its own event, separate from key presses, so one event brings the
  // whole name. The bounded print keeps it within the event's fixed array.
  steps.push_back({"a name typed", [](const FrameView&) {
                     SDL_Event e{};
                     e.type = SDL_TEXTINPUT;
                     std::snprintf(e.text.text, sizeof e.text.text, "%s", "Moe");
                     SDL_PushEvent(&e);
                   },
                   [](const FrameView& v) {
                     const Object* field = v.engine.Find("playerNameInputField");
                     return field && field->GetComponent<ui::InputField>()->text == "Moe";
                   }, 10});
  // The path is spelled out because the mode notice has an OkButton too, and the bare name would
  // not say which is meant.
  clickOn("playerNameInputDialogue/Panel/OkButton", [](const FrameView& v) { return !Shown(v, "playerNameInputDialogue"); });
  // Waits for the loading panel to go as well, so that it does not lie over the button clicked
  // next.
  clickOn("PlayButton", [](const FrameView& v) { return Shown(v, "CarSelectionPanel") && !Shown(v, "loadingPanel"); }, 300);
  clickOn("NextButton", [](const FrameView& v) { return Shown(v, "ModeSelectionPanel") && !Shown(v, "loadingPanel"); }, 300);
  clickOn("MultiPlayerModeButton", [](const FrameView& v) { return Shown(v, "modeLockPanel"); });
  WaitFrames("the notice pops in", 15);
  // Nothing is meant to happen, and that cannot be waited for, so this ends with the release and
  // leaves the judging to the next step.
  clickOn("CustomTab", [](const FrameView&) { return true; });
  // Looks once, on the frame after the release was seen through, and always passes as a step; a
  // wrong page is reported by the expectations while the test goes on.
  steps.push_back({"the page under the notice stays", {}, [](const FrameView& v) {
                     EXPECT_FALSE(Shown(v, "CustomLevels")) << "the press went under the notice";
                     EXPECT_TRUE(Shown(v, "modeLockPanel"));
                     return true;
                   }, 2});
  clickOn("modeLockPanel/Panel/OkButton", [](const FrameView& v) { return !Shown(v, "modeLockPanel"); });
  // The same click works once the notice is gone, which shows that the notice stopped it before
  // and not a tab that never responds.
  clickOn("CustomTab", [](const FrameView& v) { return Shown(v, "CustomLevels"); });
  Play();
}

}  // namespace
}  // namespace mud::app
