// Where the game keeps what it remembers between runs: $XDG_DATA_HOME/mudlark, else ~/.local/share/mudlark.
// The command line's --data-dir overrides this in the app; nothing here reads the command line.
// Depends on engine/core only.
#pragma once
#include <string>

namespace mud {

// The directory from these environment values (either may be null). A relative XDG_DATA_HOME is ignored,
// as the XDG base-directory rules ask. Empty when neither gives a place.
std::string ResolveDataDir(const char* xdgDataHome, const char* home);

// ResolveDataDir from the environment (the password database stands in for a missing $HOME), with the
// directory created (0700 when it is new). A directory that cannot be created is reported by whoever
// opens files in it (Store::Open logs and runs in memory).
std::string DefaultDataDir();

}  // namespace mud
