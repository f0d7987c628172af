// The automation script parser on any bytes: it must report errors, never crash, hang or read out of bounds;
// and what it accepts must hold together (every command has its line, arguments it promised are there).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/automation/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const mud::automation::Script script = mud::automation::ParseScript(text, "fuzz.mud");
  int lastLine = 0;
  for (const auto& cmd : script.commands) {
    // Lines are numbered from 1 and commands come in file order.
    if (cmd.line <= lastLine) std::abort();
    lastLine = cmd.line;
    if (cmd.seconds < 0.0) std::abort();
    if (cmd.op == mud::automation::Op::ExpectPrefInt && cmd.low > cmd.high) std::abort();
  }
  for (const auto& error : script.errors)
    if (!std::string_view(error).starts_with("fuzz.mud:")) std::abort();
  return 0;
}
