#include "engine/core/log.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

namespace mud {
namespace {
struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::deque<std::string> recent;
  bool quiet = false;
};
// The log is process-wide by nature: stderr is too.
LogState& State() {
  static LogState state;
  return state;
}
constexpr size_t kRecentLines = 4000;
// Taken during static initialisation, once the shared libraries are loaded and before main runs.
const std::chrono::steady_clock::time_point kLaunch = std::chrono::steady_clock::now();
}  // namespace

void Log::OpenFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = std::fopen(path.c_str(), "a");
  if (!s.file) std::fprintf(stderr, "log: cannot open %s; logging to stderr only\n", path.c_str());
}

void Log::CloseFile() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

void Log::Line(std::string_view text) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.quiet) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file) {
    std::fwrite(text.data(), 1, text.size(), s.file);
    std::fputc('\n', s.file);
    std::fflush(s.file);
  }
  s.recent.emplace_back(text);
  if (s.recent.size() > kRecentLines) s.recent.pop_front();
}

std::vector<std::string> Log::Recent() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return {s.recent.begin(), s.recent.end()};
}

bool Log::Contains(std::string_view needle) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  for (const auto& line : s.recent)
    if (line.find(needle) != std::string::npos) return true;
  return false;
}

void Log::SetQuiet(bool quiet) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.quiet = quiet;
}

void Log::ClearRecent() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.recent.clear();
}

double Log::SecondsSinceLaunch() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kLaunch).count();
}

}  // namespace mud
