// mudlark: the game's entry point. Parses the command line and hands over to the app.
#include <cstdio>

#include "app/cli/command_line.h"
#include "app/game_app.h"
#include "engine/platform/child_process.h"

int main(int argc, char** argv) {
  auto parsed = mud::app::ParseCommandLine(argc, argv);
  if (!parsed.stdoutText.empty()) std::fputs(parsed.stdoutText.c_str(), stdout);
  if (!parsed.stderrText.empty()) std::fputs(parsed.stderrText.c_str(), stderr);
  if (!parsed.run) return parsed.exitCode;
  mud::app::GameApp app(parsed.options);
  // The game checks and makes levels with copies of itself; only the game's own program can be one.
  app.SetLevelToolProgram(mud::OwnExecutablePath());
  return app.Run();
}
