// The SDL backend end to end: a virtual game controller (hot-plug, buttons, axes, rumble) and
// pushed keyboard, text, touch and window events, all read back through InputState.
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/sdl_input_backend.h"

namespace mud::input {
namespace {

// The variables have to be in place before SDL starts up, and GoogleTest runs an Environment's
// SetUp before the first test, and so before any backend is built.
class HeadlessSdl : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // With no focused window SDL drops controller updates unless told otherwise.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    // Keep a developer's real pads out of the test.
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
  }
};
// Registered from a static initialiser so that it happens before the tests run; the variable only
// exists to hold that call's result. GoogleTest owns the object and deletes it, so nothing here
// may.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HeadlessSdl);

class SdlBackend : public ::testing::Test {
protected:
  void SetUp() override {
    backend_ = std::make_unique<SdlInputBackend>();
    ASSERT_TRUE(backend_->Ok());
    // Drops whatever starting SDL has queued, so each test polls only the events it causes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // Pads go first, while the backend still exists. Detaching index 0 moves the remaining devices
  // down, so the loop always looks at the front. A test that closes a pad itself must also take it
  // out of opened_, or it would be closed twice here.
  void TearDown() override {
    for (SDL_Joystick* j : opened_) SDL_JoystickClose(j);
    while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0)) SDL_JoystickDetachVirtual(0);
    backend_.reset();
  }
  // BeginFrame clears the last frame's edges and Poll then fills in the new ones; the other way
  // round, each press would be gone before a test could read it.
  void Frame() {
    state_.BeginFrame();
    backend_->Poll(state_);
  }
  // Takes a copy because SDL_PushEvent wants a non-const pointer. SDL copies the event into its
  // queue, so callers may change and push the same one again. A result of 0 means an event filter
  // dropped it, which fails here as well.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  // A virtual pad that SDL maps as a standard controller; returns its joystick for driving.
  SDL_Joystick* AttachPad(bool canRumble) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With a slot for every controller axis and button, the tests can drive the raw joystick with
    // SDL_CONTROLLER_* values as indices.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = canRumble ? "mudlark test pad (rumble)" : "mudlark test pad";
    if (canRumble) {
      // SDL hands userdata back as the callback's first argument, which is how a lambda without
      // captures reaches rumbles_. A pad without this callback makes SDL refuse rumble.
      desc.userdata = this;
      desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
        static_cast<SdlBackend*>(self)->rumbles_.push_back({low, high});
        return 0;
      };
    }
    // The index only names the device's current place in the list and can shift when another goes,
    // so it is opened at once and the returned handle is kept.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
    opened_.push_back(joystick);
    return joystick;
  }

  std::unique_ptr<SdlInputBackend> backend_;
  InputState state_;
  std::vector<SDL_Joystick*> opened_;
  std::vector<std::pair<Uint16, Uint16>> rumbles_;
};

SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint16 mod = 0, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  return e;
}

TEST_F(SdlBackend, VirtualControllerButtonsAndAxesArriveAndUnplugReleasesThem) {
  SDL_Joystick* pad = AttachPad(false);
  // Attaching only queues the device event; this poll is what opens the pad as a controller.
  Frame();
  ASSERT_TRUE(state_.GamepadConnected()) << "the hot-plugged pad was not opened as a controller";
  EXPECT_EQ(backend_->GamepadName(), "mudlark test pad");

  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Frame();
  EXPECT_TRUE(state_.GamepadButtonDown(GamepadButton::A));
  EXPECT_FALSE(state_.GamepadButtonHeld(GamepadButton::B));
  EXPECT_FLOAT_EQ(state_.GamepadAxisValue(GamepadAxis::LeftX), -1.0f);
  EXPECT_FLOAT_EQ(state_.GamepadAxisValue(GamepadAxis::RightTrigger), 1.0f);

  Frame();
  EXPECT_TRUE(state_.GamepadButtonHeld(GamepadButton::A));
  EXPECT_FALSE(state_.GamepadButtonDown(GamepadButton::A));

  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
  // 3000 of 32767 is about 0.09.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
  Frame();
  EXPECT_TRUE(state_.GamepadButtonDown(GamepadButton::DpadLeft));
  EXPECT_FLOAT_EQ(state_.GamepadAxisValue(GamepadAxis::LeftX), 0.0f);

  SDL_JoystickClose(pad);
  opened_.clear();
  SDL_JoystickDetachVirtual(0);
  Frame();
  EXPECT_FALSE(state_.GamepadConnected());
  EXPECT_FALSE(backend_->GamepadConnected());
  // A was pressed on an earlier frame and never let go by the test, so this edge comes from the
  // unplugging.
  EXPECT_TRUE(state_.GamepadButtonUp(GamepadButton::A));
  EXPECT_FLOAT_EQ(state_.GamepadAxisValue(GamepadAxis::RightTrigger), 0.0f);
}

TEST_F(SdlBackend, RumbleReachesAPadThatCanAndFailsOtherwise) {
  EXPECT_FALSE(backend_->Rumble(0.5f, 0.2f)) << "no controller at all";
  AttachPad(false);
  Frame();
  EXPECT_FALSE(backend_->Rumble(0.5f, 0.2f)) << "this pad has no motors";

  SDL_Joystick* rumbler = AttachPad(true);
  Frame();
  EXPECT_EQ(backend_->GamepadName(), "mudlark test pad (rumble)") << "the newest pad becomes active";
  ASSERT_TRUE(backend_->Rumble(0.5f, 0.2f));
  ASSERT_FALSE(rumbles_.empty());
  // Half of 0xFFFF is 32767.5, so a tolerance of 2 accepts either rounding. Both motors get the
  // same strength.
  EXPECT_NEAR(rumbles_.back().first, 0x7FFF, 2);
  EXPECT_NEAR(rumbles_.back().second, 0x7FFF, 2);
  EXPECT_TRUE(backend_->Rumble(7.0f, 0.1f));
  EXPECT_EQ(rumbles_.back().first, 0xFFFF) << "strength is clamped to 1";
  (void)rumbler;
}

TEST_F(SdlBackend, OnlyTheActivePadSteers) {
  SDL_Joystick* first = AttachPad(false);
  SDL_Joystick* second = AttachPad(false);
  Frame();
  SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, 32767);  // the newer pad is active
  Frame();
  EXPECT_FLOAT_EQ(state_.GamepadAxisValue(GamepadAxis::LeftX), 0.0f);
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_X, SDL_PRESSED);  // a press takes over
  Frame();
  EXPECT_TRUE(state_.GamepadButtonDown(GamepadButton::X));
  SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  // The two sticks are pushed opposite ways, so -1 can only have come from the first pad, and the
  // second, active until the press, no longer counts.
  SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Frame();
  EXPECT_FLOAT_EQ(state_.GamepadAxisValue(GamepadAxis::LeftX), -1.0f);
}

TEST_F(SdlBackend, PushedKeysTextAndShortcutsArrive) {
  backend_->StartTextInput();
  Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
  Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "é", sizeof text.text.text);
  Push(text);
  Frame();
  EXPECT_TRUE(state_.KeyDown("W"));
  EXPECT_TRUE(state_.Key("Left Shift"));
  EXPECT_EQ(state_.Text(), "é");
  EXPECT_FALSE(backend_->Window().toggleFullscreen);

  Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W, 0, 1));  // auto-repeat
  Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
  Frame();
  EXPECT_TRUE(state_.Key("W"));
  EXPECT_FALSE(state_.KeyDown("W")) << "auto-repeat is not a new press";
  EXPECT_TRUE(state_.KeyUp("Left Shift"));

  Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT));
  Frame();
  EXPECT_TRUE(backend_->Window().toggleFullscreen);
  EXPECT_FALSE(state_.KeyDown("Return")) << "Alt+Enter must not also press the focused button";

  // No key-up was pushed after Alt+Enter, so this counts as a new press only because that earlier
  // down never reached the state; had it been recorded, this one would be a repeat.
  Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
  Frame();
  EXPECT_FALSE(backend_->Window().toggleFullscreen) << "flags last one poll";
  EXPECT_TRUE(state_.KeyDown("Return"));

  Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11));
  Frame();
  EXPECT_TRUE(backend_->Window().toggleFullscreen);
  EXPECT_TRUE(state_.KeyDown("F11"));
}

// The names a script may press are the names keys arrive under; near misses are not names.
TEST_F(SdlBackend, KeyNamesAreTheNamesKeysArriveUnder) {
  for (SDL_Scancode code : {SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_SPACE, SDL_SCANCODE_UP, SDL_SCANCODE_W,
                            SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F11, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_KP_ENTER}) {
    Push(KeyEvent(SDL_KEYDOWN, code));
    Frame();
    const std::string name = SDL_GetScancodeName(code);
    EXPECT_TRUE(state_.KeyDown(name)) << name;
    EXPECT_TRUE(IsKeyName(name)) << name;
    Push(KeyEvent(SDL_KEYUP, code));
    Frame();
  }
  EXPECT_TRUE(IsKeyName("escape")) << "case aside, as the game reads keys";
  // SDL calls these keys "Return", "Left Shift" and "Escape"; a name has to match in full.
  for (const char* miss : {"Enter", "Shift", "Esc", "Bogus", ""}) EXPECT_FALSE(IsKeyName(miss)) << "'" << miss << "'";
}

TEST_F(SdlBackend, PushedTouchBecomesThePrimaryPointerInPixels) {
  // SDL gives finger positions as fractions of the window, so the backend needs the view size to
  // turn them into pixels: (0.25 * 800, 0.5 * 600) = (200, 300), and at the lift (0.5 * 800, 0.5 *
  // 600) = (400, 300).
  backend_->SetViewSizePixels(800, 600);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.touchId = 1;
  finger.tfinger.fingerId = 42;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.5f;
  Push(finger);
  // SDL's synthetic mouse copy of the touch must not count twice.
  SDL_Event mouse{};
  mouse.type = SDL_MOUSEBUTTONDOWN;
  mouse.button.which = SDL_TOUCH_MOUSEID;
  mouse.button.button = SDL_BUTTON_LEFT;
  Push(mouse);
  Frame();
  EXPECT_TRUE(state_.PointerDown());
  EXPECT_EQ(state_.PointerPosition(), glm::vec2(200, 300));
  EXPECT_FALSE(state_.MouseButtonHeld(MouseButton::Left));

  // Only the type and x change; the same touch and finger ids tie the lift to the finger that went
  // down.
  finger.type = SDL_FINGERUP;
  finger.tfinger.x = 0.5f;
  Push(finger);
  Frame();
  EXPECT_TRUE(state_.PointerUp());
  EXPECT_EQ(state_.PointerPosition(), glm::vec2(400, 300));
}

TEST_F(SdlBackend, WindowEventsBecomeFlagsAndFocusLossReleasesKeys) {
  Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP));
  Frame();
  ASSERT_TRUE(state_.Key("Up"));

  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 1024;
  e.window.data2 = 576;
  Push(e);
  // The same event with only its subtype changed. Both arrive in one poll, so one flag must not
  // overwrite the other.
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(e);
  Frame();
  const WindowFlags& flags = backend_->Window();
  EXPECT_TRUE(flags.resized);
  EXPECT_EQ(flags.widthPixels, 1024);
  EXPECT_EQ(flags.heightPixels, 576);
  EXPECT_TRUE(flags.focusLost);
  EXPECT_FALSE(flags.quitRequested);
  EXPECT_FALSE(state_.Key("Up"));
  EXPECT_TRUE(state_.KeyUp("Up"));

  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(e);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  Frame();
  EXPECT_TRUE(backend_->Window().focusGained);
  EXPECT_TRUE(backend_->Window().quitRequested);
  EXPECT_FALSE(backend_->Window().resized);
}

TEST_F(SdlBackend, TheWindowIsUnfocusedFromFocusLossOrMinimisingUntilFocusReturns) {
  ASSERT_TRUE(state_.WindowFocused()) << "a window counts as focused until told otherwise";
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  for (const Uint8 away : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
    e.window.event = away;
    Push(e);
    Frame();
    EXPECT_FALSE(state_.WindowFocused()) << int(away);
    // Nothing is pushed for this frame. Unlike the flags from Window(), which last one poll, the
    // focus state must hold until a gain arrives.
    Frame();
    EXPECT_FALSE(state_.WindowFocused()) << "still away a frame later";
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    Frame();
    EXPECT_TRUE(state_.WindowFocused());
  }
}

TEST(SdlMappings, ACommunityMappingFileIsLoadedWhenPresent) {
  const std::string path = ::testing::TempDir() + "mudlark_gamecontrollerdb.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("# test mapping\n"
             "03000000aaaa0000bbbb000000000000,Mudlark Bench Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,\n",
             f);
  std::fclose(f);
  SdlInputBackend::Options options;
  options.mappingFile = path;
  SdlInputBackend backend(options);
  EXPECT_EQ(backend.MappingFile(), path);
  EXPECT_EQ(backend.MappingsAdded(), 1);
  std::remove(path.c_str());

  options.mappingFile = "/nonexistent/gamecontrollerdb.txt";
  // Both places a mapping path can come from now name files that do not exist.
  setenv("SDL_GAMECONTROLLERCONFIG_FILE", "/nonexistent/either.txt", 1);
  SdlInputBackend without(options);
  EXPECT_TRUE(without.Ok()) << "missing mapping files are not an error";
  // The variable belongs to the whole process, so left set it would reach backends built by later
  // tests.
  unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
}

}  // namespace
}  // namespace mud::input
