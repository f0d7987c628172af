// The thin app that wires Mudlark's modules together: options → state directory, log, store, engine,
// services, scenes; then the frame loop (virtual clock when headless, the window's clock otherwise),
// with the automation runner ticked after each frame.
#pragma once
#include <memory>
#include <string>

#include "app/cli/command_line.h"

namespace mud::app {

class GameApp {
public:
  explicit GameApp(Options options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;
  // Runs until the game quits or the script ends; returns the process exit code.
  int Run();

private:
  bool OpenWindow();
  void Render();
  // Puts the autopilot on the player's car of the current race; false while there is none yet.
  bool TryAutopilot();
  // `--bench NAME`: scripted whole-game benchmarks, figures on stdout.
  int RunBench(const std::string& name);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mud::app
