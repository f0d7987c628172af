// Opening web links (privacy policy, terms, store pages) in the user's browser. Only absolute
// http/https URLs made of plain URL characters are opened, always as one argument to the system
// opener and never through a shell. Must not depend on SDL, the object core or game code.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mud {

// Starts a program: argv[0] is looked up on PATH, the rest are its arguments, passed as they are.
// Returns true when the program was started.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv)>;

// Empty when `url` may be opened, else why not (for the log line).
std::string WhyUrlIsRefused(std::string_view url);

// Opens `url` with `xdg-open` through the installed launcher. A refused URL opens nothing and
// writes one log line. True when the opener was started.
bool OpenUrl(std::string_view url);
bool OpenUrl(std::string_view url, const UrlLauncher& launcher);

// Replaces the process-wide launcher (tests, headless runs); an empty function restores the
// default. Returns the previous one.
UrlLauncher SetUrlLauncher(UrlLauncher launcher);

// The default launcher: posix_spawnp in its own session with stdin from /dev/null; the child is
// reaped in the background so no zombie is left.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace mud
