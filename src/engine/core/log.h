// The platform log: one line per call, to stderr and to a log file in the state directory.
// Lines are written whole under a lock so the ad client's thread can log too.
// Must not depend on anything above the standard library.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace mud {

class Log {
public:
  // Opens (appending) the log file; before this, lines go to stderr only.
  static void OpenFile(const std::string& path);
  static void CloseFile();
  static void Line(std::string_view text);
  // Keeps the last lines in memory so automation can `expect log`.
  static std::vector<std::string> Recent();
  static bool Contains(std::string_view needle);
  // Silences stderr (tests with noisy fixtures); the file and memory copy still receive lines.
  static void SetQuiet(bool quiet);
  static void ClearRecent();
  // Wall seconds since the program started (the log's static initialisation, before main), so lines that
  // time start-up and scene loads can be read from outside.
  static double SecondsSinceLaunch();
};

}  // namespace mud
