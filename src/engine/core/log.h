// The platform log: one line per call, to stderr and to a log file in the state directory.
// Lines are written whole under a lock so the ad client's thread can log too. Text from outside (file
// contents, script lines, names) reaches the log as printable text only: control bytes and broken UTF-8
// are written as \xNN, so a line can never drive the terminal; a '\n' starts a new log line.
// The file is rotated at kMaxFileBytes (one older generation kept as <file>.1).
// Must not depend on anything above the standard library and engine/core's file helpers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mud {

// `text` with every control byte (but tab), DEL, C1 control and byte of broken UTF-8 written as \xNN.
std::string PrintableText(std::string_view text);

class Log {
public:
  static constexpr size_t kMaxFileBytes = 4u << 20;
  // Opens (appending) the log file; before this, lines go to stderr only. Only a regular file is opened.
  static void OpenFile(const std::string& path);
  static void CloseFile();
  static void Line(std::string_view text);
  // Keeps the last lines in memory so automation can `expect log`.
  static std::vector<std::string> Recent();
  static bool Contains(std::string_view needle);
  // Silences stderr (tests with noisy fixtures); the file and memory copy still receive lines.
  static void SetQuiet(bool quiet);
  static void ClearRecent();
  // While one lives, lines from its thread go nowhere: a race re-run on a worker (a replay being checked or
  // shown) would otherwise fill the game's log with a second race's lines.
  class ThreadSilence {
  public:
    ThreadSilence();
    ~ThreadSilence();
    ThreadSilence(const ThreadSilence&) = delete;
    ThreadSilence& operator=(const ThreadSilence&) = delete;

  private:
    bool was_;
  };
  // Wall seconds since the program started (the log's static initialisation, before main), so lines that
  // time start-up and scene loads can be read from outside.
  static double SecondsSinceLaunch();
};

}  // namespace mud
