/*
 * Turns messages into printable lines and sends each to stderr, a size-capped file and an
 * in-memory list. Line splits its text at newlines, escapes each piece through PrintableText,
 * writes it out and stores the copy that Recent and Contains read. The file, the list and the
 * quiet flag share one LogState, and the functions that touch it hold its mutex; the silence flag
 * is per thread and is checked before locking. AssertFailed logs by the same route, then aborts.
 */
#include "engine/core/log.h"
#include "engine/core/assert.h"

#include <cstdlib>
#include <string>

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

#include "engine/core/file_io.h"

namespace mud {
namespace {
struct LogState {
  std::mutex mutex;
  RotatingFile file;
  std::deque<std::string> recent;
  bool quiet = false;
};
// The log is process-wide by nature: stderr is too.
LogState& State() {
  // Built on first use, so a static initialiser in another source file can log before this file's
  // own statics are ready.
  static LogState state;
  return state;
}
constexpr size_t kRecentLines = 4000;
// Taken during static initialisation, once the shared libraries are loaded and before main runs.
const std::chrono::steady_clock::time_point kLaunch = std::chrono::steady_clock::now();

// Length of the well-formed UTF-8 sequence at text[i] that is not a control character, or 0.
size_t PrintableSequence(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead >= 0x20 && lead < 0x7f) return 1;
  if (lead == '\t') return 1;
  size_t length = 0;
  unsigned min = 0, cp = 0;
  // The lead byte fixes the length and the top bits, and min is the smallest code point that needs
  // that length. For E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, cp = lead & 0x1f, min = 0x80;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3, cp = lead & 0x0f, min = 0x800;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4, cp = lead & 0x07, min = 0x10000;
  else return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  const bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
  const bool c1Control = cp >= 0x80 && cp <= 0x9f;
  // The min test rejects overlong forms: E0 80 AF decodes to 0x2F, below 0x800, so its bytes are
  // escaped rather than passed as a slash.
  if (cp < min || cp > 0x10ffff || surrogate || c1Control) return 0;
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (const size_t n = PrintableSequence(text, i)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(text[i++]);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

void Log::OpenFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::string error;
  // Reported straight to stderr because the mutex is already held and is not recursive; calling
  // Line here would lock it a second time.
  if (!s.file.Open(path, kMaxFileBytes, error))
    std::fprintf(stderr, "log: cannot open %s (%s); logging to stderr only\n", PrintableText(path).c_str(),
                 error.c_str());
}

void Log::CloseFile() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.file.Close();
}

namespace {
thread_local bool silencedThread = false;
}

// Saving the earlier value lets silences nest: when an inner one ends, the thread stays silent
// until the outer one ends too.
Log::ThreadSilence::ThreadSilence() : was_(silencedThread) { silencedThread = true; }
Log::ThreadSilence::~ThreadSilence() { silencedThread = was_; }

void Log::Line(std::string_view text) {
  if (silencedThread) return;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  for (;;) {
    const size_t newline = text.find('\n');
    // Without a newline the position is npos, so substr takes all the remaining text. An empty
    // message still logs one empty line.
    std::string line = PrintableText(text.substr(0, newline));
    if (!s.quiet) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
    }
    line += '\n';
    s.file.Write(line);
    // Only the file copy carries the newline; stored lines go without it.
    line.pop_back();
    // The log's own file problems (a rotation that could not be done) go in the log, once each.
    if (std::string problem = s.file.TakeProblem(); !problem.empty()) {
      problem = "log: " + PrintableText(problem);
      if (!s.quiet) std::fprintf(stderr, "%s\n", problem.c_str());
      s.file.Write(problem + "\n");
      s.recent.push_back(std::move(problem));
    }
    s.recent.push_back(std::move(line));
    if (s.recent.size() > kRecentLines) s.recent.pop_front();
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
    if (text.empty()) break;  // a message ending in '\n' is not followed by an empty line
  }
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

namespace mud {

// The line is handed to the kernel before abort, which runs no destructors.
void AssertFailed(const char* condition, const char* what, const char* file, int line) {
  Log::Line(std::string(file) + ":" + std::to_string(line) + ": broken wiring: " + what + " (" + condition + ")");
  std::abort();
}

}  // namespace mud
