// SDL2 input backend.
//
//   1. Mappings between SDL codes and ours
//   2. Start-up and controller mappings
//   3. Controllers: hot-plug and the active pad
//   4. The event pump
//   5. Rumble, text input
#include "engine/input/sdl_input_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/core/log.h"

namespace mud::input {
namespace {

// ---- 1. Mappings ------------------------------------------------------------------------------

bool ToGamepadButton(Uint8 sdl, GamepadButton* out) {
  // Writes to out only when it returns true, so callers must check the result before using the
  // button.
  switch (sdl) {
    case SDL_CONTROLLER_BUTTON_A: *out = GamepadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: *out = GamepadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: *out = GamepadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: *out = GamepadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: *out = GamepadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: *out = GamepadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: *out = GamepadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: *out = GamepadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: *out = GamepadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: *out = GamepadButton::DpadRight; return true;
    case SDL_CONTROLLER_BUTTON_START: *out = GamepadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_BACK: *out = GamepadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: *out = GamepadButton::LeftStick; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: *out = GamepadButton::RightStick; return true;
    default: return false;  // guide, paddles, touchpad: not used by the game
  }
}

bool ToGamepadAxis(Uint8 sdl, GamepadAxis* out) {
  switch (sdl) {
    case SDL_CONTROLLER_AXIS_LEFTX: *out = GamepadAxis::LeftX; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: *out = GamepadAxis::LeftY; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: *out = GamepadAxis::RightX; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: *out = GamepadAxis::RightY; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: *out = GamepadAxis::LeftTrigger; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: *out = GamepadAxis::RightTrigger; return true;
    default: return false;
  }
}

bool ToMouseButton(Uint8 sdl, MouseButton* out) {
  switch (sdl) {
    case SDL_BUTTON_LEFT: *out = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: *out = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: *out = MouseButton::Middle; return true;
    default: return false;
  }
}

// Scancode names follow the key's position, so WASD stays WASD on any keyboard layout.
std::string KeyName(const SDL_Keysym& key) {
  const char* name = SDL_GetScancodeName(key.scancode);
  // SDL gives an empty string, not null, for a scancode without a name, so both are tested before
  // falling back to the key's own name.
  if (name && *name) return name;
  name = SDL_GetKeyName(key.sym);
  return name ? name : "";
}

}  // namespace

bool IsKeyName(std::string_view name) {
  if (name.empty()) return false;
  // SDL's look-ups need a terminated string, which a string_view does not promise.
  const std::string wanted(name);
  // Case aside (InputState ignores it, as SDL's look-ups do), the names KeyName gives: the scancode's, or
  // the key's for a scancode that has none.
  if (SDL_GetScancodeFromName(wanted.c_str()) != SDL_SCANCODE_UNKNOWN) return true;
  const SDL_Keycode keycode = SDL_GetKeyFromName(wanted.c_str());
  if (keycode == SDLK_UNKNOWN) return false;
  const char* scancodeName = SDL_GetScancodeName(SDL_GetScancodeFromKey(keycode));
  // A key's name counts only if its scancode has none, since KeyName would otherwise report the
  // scancode's name. On a layout where "é" sits on the key whose scancode is called "2", "é" is
  // refused because a press arrives as "2".
  return !scancodeName || !*scancodeName;
}

namespace {

// Start and quit use the same mask, so SDL's count of users for each subsystem stays balanced.
constexpr Uint32 kSubsystems = SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;

}  // namespace

// The backend's state. Open controllers are keyed by SDL's instance id, which stays with a device
// while it is connected; active is one of those ids, or -1 when no pad drives the game. When ok is
// false, Poll and the destructor leave SDL alone.
struct SdlInputBackend::Impl {
  bool ok = false;
  WindowFlags flags;
  std::map<SDL_JoystickID, SDL_GameController*> controllers;
  SDL_JoystickID active = -1;
  // The last known view size, which TouchPixels falls back on when an event names no window.
  int viewWidth = 0, viewHeight = 0;
  std::string mappingFile;
  int mappingsAdded = 0;

  void LoadMappings(const std::string& requested);
  void Added(int deviceIndex, InputState& state);
  void Removed(SDL_JoystickID id, InputState& state);
  bool MakeActive(SDL_JoystickID id, InputState& state);
  glm::vec2 TouchPixels(const SDL_TouchFingerEvent& e) const;
  void Handle(const SDL_Event& e, InputState& state);
};

// ---- 2. Start-up and controller mappings ------------------------------------------------------

SdlInputBackend::SdlInputBackend() : SdlInputBackend(Options{}) {}

SdlInputBackend::SdlInputBackend(const Options& options) : impl_(std::make_unique<Impl>()) {
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    Log::Line(std::string("input: SDL input did not start: ") + SDL_GetError());
    return;
  }
  impl_->ok = true;
  SDL_GameControllerEventState(SDL_ENABLE);
  // Mappings must be loaded before the first Poll, since Added turns away a device SDL has no
  // mapping for.
  impl_->LoadMappings(options.mappingFile);
  // Controllers already plugged in also arrive as "added" events in the first Poll.
}

SdlInputBackend::~SdlInputBackend() {
  if (!impl_->ok) return;
  // The controllers are closed while their subsystem is still running; after the quit below their
  // handles would no longer be valid.
  for (auto& [id, controller] : impl_->controllers) SDL_GameControllerClose(controller);
  SDL_QuitSubSystem(kSubsystems);
}

void SdlInputBackend::Impl::LoadMappings(const std::string& requested) {
  // Tried in order: the caller's file, the environment's, then the system-wide ones. The first
  // that SDL can read ends the search, so files are not merged.
  std::vector<std::string> candidates;
  if (!requested.empty()) candidates.push_back(requested);
  if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG_FILE"); env && *env) candidates.emplace_back(env);
  candidates.emplace_back("/usr/share/sdl2/gamecontrollerdb.txt");
  candidates.emplace_back("/usr/local/share/sdl2/gamecontrollerdb.txt");
  for (const std::string& path : candidates) {
    std::error_code ec;
    // The error_code form makes a missing or unreachable path a plain false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    const int added = SDL_GameControllerAddMappingsFromFile(path.c_str());
    if (added < 0) {
      Log::Line("input: could not read controller mappings from " + path + ": " + SDL_GetError());
      continue;
    }
    mappingFile = path;
    mappingsAdded = added;
    Log::Line("input: " + std::to_string(added) + " controller mappings from " + path);
    return;
  }
}

bool SdlInputBackend::Ok() const { return impl_->ok; }
const WindowFlags& SdlInputBackend::Window() const { return impl_->flags; }
const std::string& SdlInputBackend::MappingFile() const { return impl_->mappingFile; }
int SdlInputBackend::MappingsAdded() const { return impl_->mappingsAdded; }

void SdlInputBackend::SetViewSizePixels(int widthPixels, int heightPixels) {
  impl_->viewWidth = std::max(0, widthPixels);
  impl_->viewHeight = std::max(0, heightPixels);
}

// ---- 3. Controllers ---------------------------------------------------------------------------

void SdlInputBackend::Impl::Added(int deviceIndex, InputState& state) {
  if (!SDL_IsGameController(deviceIndex)) return;  // a joystick without a mapping
  // The added event carries a device index, which can shift as devices come and go; later events
  // carry the instance id, so that is the key.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // Opening a pad twice would raise SDL's reference count, and the single close in Removed would
  // then not free it.
  if (controllers.contains(id)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) {
    Log::Line(std::string("input: could not open a controller: ") + SDL_GetError());
    return;
  }
  controllers[id] = controller;
  const char* name = SDL_GameControllerName(controller);
  Log::Line(std::string("input: controller connected: ") + (name ? name : "unnamed"));
  MakeActive(id, state);
}

void SdlInputBackend::Impl::Removed(SDL_JoystickID id, InputState& state) {
  auto it = controllers.find(id);
  if (it == controllers.end()) return;
  SDL_GameControllerClose(it->second);
  controllers.erase(it);
  Log::Line("input: controller disconnected");
  if (id != active) return;
  active = -1;
  state.SetGamepadConnected(false);
  // The map is ordered, so the remaining pad with the lowest instance id takes over.
  if (!controllers.empty()) MakeActive(controllers.begin()->first, state);
}

// The pad that last came in or pressed a button drives the car; the others are ignored so two
// pads never fight over the steering. Switching releases whatever the old pad held.
bool SdlInputBackend::Impl::MakeActive(SDL_JoystickID id, InputState& state) {
  // Without this return, a call for the pad already in use would release every button it holds.
  if (id == active) return true;
  if (!controllers.contains(id)) return false;
  // Disconnecting first gives the old pad's held buttons their released edges and zeroes the axes,
  // so the new pad's sticks read 0 until it reports a movement.
  state.SetGamepadConnected(false);
  active = id;
  state.SetGamepadConnected(true);
  return true;
}

bool SdlInputBackend::GamepadConnected() const { return impl_->active >= 0; }

std::string SdlInputBackend::GamepadName() const {
  auto it = impl_->controllers.find(impl_->active);
  if (it == impl_->controllers.end()) return "";
  const char* name = SDL_GameControllerName(it->second);
  return name ? name : "";
}

// ---- 4. The event pump ------------------------------------------------------------------------

glm::vec2 SdlInputBackend::Impl::TouchPixels(const SDL_TouchFingerEvent& e) const {
  int w = viewWidth, h = viewHeight;
  // Finger positions come as fractions of the window: (0.5, 0.25) in a 1280 by 720 window is (640,
  // 180). The event's own window wins over the stored view size.
  if (SDL_Window* window = e.windowID ? SDL_GetWindowFromID(e.windowID) : nullptr) SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) w = h = 1;  // nothing known: leave them normalised
  return {e.x * static_cast<float>(w), e.y * static_cast<float>(h)};
}

void SdlInputBackend::Poll(InputState& state) {
  // The flags describe one Poll only and are cleared even when SDL did not start, so a caller
  // never sees an old quit or resize.
  impl_->flags = WindowFlags{};
  if (!impl_->ok) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) impl_->Handle(e, state);
}

void SdlInputBackend::Impl::Handle(const SDL_Event& e, InputState& state) {
  switch (e.type) {
    case SDL_QUIT: flags.quitRequested = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          flags.resized = true;
          flags.widthPixels = viewWidth = e.window.data1;
          flags.heightPixels = viewHeight = e.window.data2;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          flags.focusGained = true;
          state.SetWindowFocused(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        // Minimising may bring both events; the second ReleaseAll finds nothing held and adds no
        // edges.
        case SDL_WINDOWEVENT_MINIMIZED:
          flags.focusLost = true;
          state.SetWindowFocused(false);
          state.ReleaseAll();  // key-up events for keys let go elsewhere never reach us
          break;
        case SDL_WINDOWEVENT_CLOSE: flags.quitRequested = true; break;
        default: break;
      }
      break;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const SDL_Scancode code = e.key.keysym.scancode;
      const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
      // Skipping repeats keeps a held F11 from flipping fullscreen back and forth. F11 still goes
      // on to InputState as a key, unlike Alt+Enter.
      if (down && !e.key.repeat) {
        if (code == SDL_SCANCODE_F11) flags.toggleFullscreen = true;
        // Alt+Enter belongs to the window; letting Return through would also press the
        // focused menu button.
        if (enter && (e.key.keysym.mod & KMOD_ALT)) {
          // Only the down is swallowed. The matching up still reaches InjectKey, which ignores it
          // because Return was never held there.
          flags.toggleFullscreen = true;
          break;
        }
      }
      // InputState ignores repeats only for keys it knows are held. After a swallowed Alt+Enter,
      // or a ReleaseAll with the key still down, a repeat would count as a fresh press.
      if (down && e.key.repeat) break;
      state.InjectKey(KeyName(e.key.keysym), down);
      break;
    }
    case SDL_TEXTINPUT: state.InjectText(e.text.text); break;

    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touch is handled as touch
      state.InjectMouseMove({float(e.motion.x), float(e.motion.y)}, {float(e.motion.xrel), float(e.motion.yrel)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseButton button;
      // SDL can also make mouse events out of touches; letting them in would count each finger
      // twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || !ToMouseButton(e.button.button, &button)) break;
      // Moves first, so the press is seen where the click happened. If a motion event already
      // brought the mouse there, the added delta is zero.
      state.InjectMouseMove({float(e.button.x), float(e.button.y)});
      state.InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      const float notches = e.wheel.preciseY;
      // A flipped wheel reports the opposite sign, so it is turned back to keep positive as away
      // from the player.
      state.InjectWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
      break;
    }

    case SDL_FINGERDOWN: state.InjectTouch(e.tfinger.fingerId, TouchPhase::Down, TouchPixels(e.tfinger)); break;
    case SDL_FINGERMOTION: state.InjectTouch(e.tfinger.fingerId, TouchPhase::Move, TouchPixels(e.tfinger)); break;
    case SDL_FINGERUP: state.InjectTouch(e.tfinger.fingerId, TouchPhase::Up, TouchPixels(e.tfinger)); break;

    // The two events use the same field differently: a device index here, an instance id on
    // removal.
    case SDL_CONTROLLERDEVICEADDED: Added(e.cdevice.which, state); break;
    case SDL_CONTROLLERDEVICEREMOVED: Removed(e.cdevice.which, state); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      // A press on another pad makes it the active one and then counts as a press itself; a
      // release from an inactive pad is dropped. The switch comes before the button is mapped, so
      // even a button the game does not use can claim control.
      if (e.cbutton.which != active && !(down && MakeActive(e.cbutton.which, state))) break;
      GamepadButton button;
      if (ToGamepadButton(e.cbutton.button, &button)) state.InjectGamepadButton(button, down);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      GamepadAxis axis;
      // Movement never switches pads, so a drifting stick on an idle pad cannot take over.
      if (e.caxis.which != active || !ToGamepadAxis(e.caxis.axis, &axis)) break;
      // SDL's range is -32768 to 32767, so full negative comes out just below -1 and is clamped.
      state.InjectGamepadAxis(axis, std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f));
      break;
    }
    default: break;
  }
}

// ---- 5. Rumble, text input --------------------------------------------------------------------

bool SdlInputBackend::Rumble(float strength, float seconds) {
  auto it = impl_->controllers.find(impl_->active);
  if (it == impl_->controllers.end()) return false;
  // This has to come before the clamps, which let a NaN through to lround, where the result is
  // unspecified.
  if (!std::isfinite(strength) || !std::isfinite(seconds)) return false;
  SDL_GameController* controller = it->second;
  if (!SDL_GameControllerHasRumble(controller)) return false;
  // Maps 0..1 onto SDL's 16-bit motor range: 0.5 gives 32767.5, rounded to 32768. Both motors get
  // the same strength.
  const auto motor = static_cast<Uint16>(std::lround(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF));
  // SDL stops a rumble by itself after the duration; long ones are capped so a lost stop
  // cannot leave the pad shaking.
  const auto ms = static_cast<Uint32>(std::lround(std::clamp(seconds, 0.0f, 5.0f) * 1000.0f));
  return SDL_GameControllerRumble(controller, motor, motor, ms) == 0;
}

// Typed text reaches InputState only through SDL_TEXTINPUT events, which SDL sends while text
// input is on; key presses arrive either way.
void SdlInputBackend::StartTextInput() { SDL_StartTextInput(); }
void SdlInputBackend::StopTextInput() { SDL_StopTextInput(); }

}  // namespace mud::input
