// The thin app that wires Mudlark's modules together: options → state directory, log, store, engine,
// services, scenes; then the frame loop (virtual clock when headless, the window's clock otherwise),
// with the automation runner ticked after each frame.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/command_line.h"

namespace mud {
class Engine;
class Window;
namespace input {
class InputState;
}
namespace touch {
class TouchControls;
}
namespace ui {
class UiSystem;
}
}  // namespace mud

namespace mud::app {

// What a frame hook sees once a frame has run, drawn and been shown.
struct FrameView {
  Engine& engine;
  ui::UiSystem& ui;
  touch::TouchControls& touch;
  const input::InputState& input;  // this frame's input, edges included
  Window* window;                  // null when headless
};

class GameApp {
public:
  explicit GameApp(Options options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;
  // Runs until the game quits or the script ends; returns the process exit code.
  int Run();
  // For tests that drive the real window: called after every frame until it returns false, which ends
  // the run with exit code 0. With a hook the clock is virtual (--fps), as under a script, so a test's
  // frames mean the same on a fast machine and a slow one.
  void SetFrameHook(std::function<bool(const FrameView&)> hook);
  // The program that checks and makes custom levels (this game's own binary, run headless with
  // --validate-levels or --new-level). Unset, as in a test that runs the app in its own process, custom
  // levels are listed but none can be checked or made.
  void SetLevelToolProgram(std::string path);

private:
  // The start-up wiring, in the order Run calls it; a step that returns an exit code stops the start.
  std::optional<int> OpenSaves();  // data and state directories, the log, the lock, the store
  std::optional<int> ReadAdProfile();
  void CreateEngine();               // with the session's seed
  std::optional<int> OpenOutputs();  // the window (or none), the audio device
  void RegisterServices();
  void RegisterGameScenes();
  std::optional<int> StartScript();
  // The player's own levels and the day's track, checked and made by helper copies of the game.
  void OpenCustomLevels();
  std::optional<int> LoadFirstScene();
  // The frame loop: the window's events and clock, then one frame of the game.
  int RunFrames();
  bool PollWindow(double& dt, std::chrono::steady_clock::time_point& last);  // false when the window closes
  bool RunFrame(double dt);  // false when the frame hook ends the run
  int RunValidation();
  int RunNewLevel();  // `--new-level SEED`: see app/tools/new_level.h
  int RunVerifyReplay();  // --verify-replay FILE
  int RunDemo();
  bool OpenWindow();
  void Render();
  // The stored window mode and vsync, applied to the window when they differ from it.
  void ApplyDisplaySettings();
  // Waits out the rest of a frame under the player's frame-rate cap; `now` is moved on past the wait.
  void SleepForFrameCap(std::chrono::steady_clock::time_point& now, std::chrono::steady_clock::time_point last);
  // Puts the autopilot on the player's car of the current race; false while there is none yet.
  bool TryAutopilot();
  // `--bench NAME`: scripted whole-game benchmarks, figures on stdout.
  int RunBench(const std::string& name);
  // `--bench soak N`: races through the menus in one process (see app/tools/soak_bench.h).
  int RunSoak(int races);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mud::app
