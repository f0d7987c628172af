// Parses automation scripts (one command per line, `#` comments) into plain commands.
// Every syntax fault is found before anything runs, each reported as "FILE:LINE: message".
// Must not depend on the game or on engine modules other than core (file reading).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mud::automation {

enum class Op {
  Wait,             // wait SECONDS
  Load,             // load SCENE
  WaitUntilScene,   // wait-until scene NAME [timeout S]
  WaitUntilShown,   // wait-until shown OBJECT [timeout S]
  Click,            // click OBJECT
  Invoke,           // click Class.Operation[(arg)]
  KeyDown,          // key down KEY
  KeyUp,            // key up KEY
  Hold,             // hold KEY SECONDS
  Type,             // type TEXT
  Autopilot,        // autopilot on|off
  ExpectScene,      // expect scene NAME
  ExpectShown,      // expect shown OBJECT
  ExpectHidden,     // expect hidden OBJECT
  ExpectText,       // expect text OBJECT "TEXT"
  ExpectPrefInt,    // expect pref int KEY N | LO..HI
  ExpectPrefString, // expect pref str KEY "S"
  ExpectLog,        // expect log "SUBSTRING"
  ExpectEvent,      // expect event "DESIGN:EVENT:NAME"
  ExpectTimeScale,  // expect timescale X
  ExpectVolume,     // expect volume X
  SetPrefInt,       // set pref int KEY N
  SetPrefString,    // set pref str KEY "S"
  Screenshot,       // screenshot FILE.png
  Quit,             // quit
};

// Waits with no `timeout` give up after this much virtual time, so a stuck run still ends.
inline constexpr double kDefaultTimeoutSeconds = 30.0;

// One parsed line. Only the fields its op uses are set.
struct Command {
  Op op = Op::Quit;
  int line = 0;
  // Scene, object, key, pref key, class name (Invoke) or file (Screenshot).
  std::string name;
  // Expected text or string value, text to type, log substring or design event name.
  std::string text;
  std::string operation;                // Invoke
  std::optional<std::string> argument;  // Invoke; nullopt for `Class.Op` and `Class.Op()`
  double seconds = 0.0;                 // Wait, Hold; timeout of WaitUntil* and Load
  double value = 0.0;                   // ExpectTimeScale, ExpectVolume
  int32_t low = 0;                      // ExpectPrefInt range (low == high for a single N); SetPrefInt value
  int32_t high = 0;
  bool on = false;                      // Autopilot
  bool operator==(const Command&) const = default;
};

struct Script {
  std::string fileName;
  std::vector<Command> commands;
  std::vector<std::string> errors;  // "FILE:LINE: message", in line order
  bool ok() const { return errors.empty(); }
};

// `fileName` is only used in messages; pass it as the user gave it.
Script ParseScript(std::string_view source, const std::string& fileName);
// Far larger than any script a person writes; a bigger file is refused rather than read.
inline constexpr size_t kMaxScriptBytes = 4u << 20;
// Reads and parses a file; an unreadable file (or a directory, FIFO or device) is one error
// "FILE: cannot read script (why)".
Script LoadScriptFile(const std::string& path);

}  // namespace mud::automation
