/*
 * Checks a web address character by character and part by part, then hands it as a single argument
 * to a replaceable launcher. Both OpenUrl overloads meet in the one that takes a launcher, where
 * the check comes first, so a refused address never reaches a launcher. The checks report by
 * string: empty means accepted, anything else is the reason that goes into the log. The installed
 * launcher is process-wide state behind one mutex, and starts out as SpawnDetached. That function
 * starts the process and returns a pending result, which a detached thread settles once the child
 * has ended.
 */
#include "engine/platform/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

// POSIX leaves this declaration to the program; passing it to the spawn call gives the child this
// process's environment.
extern char** environ;

namespace mud {
namespace {

constexpr size_t kMaxUrlLength = 2048;  // what browsers reliably accept

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// RFC 3986 characters minus the single quote (a sub-delimiter, but a quoting hazard for any
// opener that ends up in a shell further down).
bool IsUrlChar(char c) {
  if (IsAlpha(c) || IsDigit(c)) return true;
  // strchr also finds the terminating null of its list, so without the second test a null
  // character would count as allowed.
  return std::strchr("-._~:/?#[]@!$&()*+,;=%", c) != nullptr && c != '\0';
}

// Only `s` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Takes what stands between the scheme and the path, a host with an optional port, and returns an
// empty string when both are acceptable.
std::string WhyHostIsRefused(std::string_view authority) {
  if (authority.empty()) return "no host";
  if (authority.find('@') != std::string_view::npos) return "user info before the host";
  std::string_view host = authority, port;
  if (host.front() == '[') {
    const size_t close = host.find(']');
    // A closing bracket at index 1 means "[]", which holds no address.
    if (close == std::string_view::npos || close == 1) return "bad IPv6 host";
    for (char c : host.substr(1, close - 1))
      if (!IsHex(c) && c != ':' && c != '.') return "bad IPv6 host";
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!port.empty() && port.front() != ':') return "bad host";
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      // The port keeps its colon here: "host:8080" splits into "host" and ":8080". That way a bare
      // "host:" stays distinct from no port at all and is refused below.
      port = host.substr(colon);
      host = host.substr(0, colon);
    }
    if (host.empty()) return "no host";
    if (host.front() == '-' || host.front() == '.') return "bad host";
    for (char c : host)
      if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.') return "bad host";
  }
  if (!port.empty()) {
    port.remove_prefix(1);
    // Five digits at most keep the value at or below 99999, so the sum below cannot overflow
    // before the range test.
    if (port.empty() || port.size() > 5) return "bad port";
    unsigned value = 0;
    for (char c : port) {
      if (!IsDigit(c)) return "bad port";
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return "bad port";
  }
  return "";
}

// The URL as it may appear in a log line: printable, one line, bounded.
std::string ForLog(std::string_view url) {
  std::string out;
  for (char c : url.substr(0, 200)) {
    // Where char is signed, bytes from 0x80 up are negative; the cast makes them compare and print
    // as 0x80 to 0xFF. A newline comes out as \x0A.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  // The cut counts input bytes. Each can grow to four characters, so the result may reach 803 with
  // the dots.
  if (url.size() > 200) out += "...";
  return out;
}

std::mutex& LauncherMutex() {
  static std::mutex mutex;
  return mutex;
}
// Hold LauncherMutex while using the returned reference; it is the shared object itself, not a
// copy.
UrlLauncher& InstalledLauncher() {
  static UrlLauncher launcher = SpawnDetached;
  return launcher;
}

}  // namespace

std::string WhyUrlIsRefused(std::string_view url) {
  if (url.empty()) return "empty";
  if (url.size() > kMaxUrlLength) return "longer than " + std::to_string(kMaxUrlLength) + " characters";
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return "whitespace or a control character";
    if (u >= 0x80) return "a non-ASCII character (it must be percent-encoded)";
    if (c == '"' || c == '\'' || c == '`') return "a quote";
    if (!IsUrlChar(c)) return std::string("the character '") + c + "'";
  }
  // Both digits must lie inside the string: in "a%4" the index is 1 and 1 + 2 reaches the size 3,
  // so it is refused, while "a%41" passes.
  for (size_t i = 0; i < url.size(); ++i)
    if (url[i] == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])))
      return "a bad percent escape";
  size_t schemeLength;
  if (StartsWithNoCase(url, "https://")) schemeLength = 8;
  else if (StartsWithNoCase(url, "http://")) schemeLength = 7;
  else return "not an absolute http or https URL";
  const std::string_view rest = url.substr(schemeLength);
  // The authority ends at the first slash, question mark or hash: "host:80/a?b" gives "host:80".
  // With none of them the search yields npos and the whole rest is taken.
  return WhyHostIsRefused(rest.substr(0, rest.find_first_of("/?#")));
}

UrlOpening OpenUrl(std::string_view url, const UrlLauncher& launcher) {
  if (const std::string why = WhyUrlIsRefused(url); !why.empty()) {
    Log::Line("url: refused to open \"" + ForLog(url) + "\": " + why);
    return UrlOpening::Refused();
  }
  if (!launcher) return UrlOpening(false);
  // The address can be logged unescaped here because the check has already limited it to printable
  // ASCII without quotes.
  Log::Line("url: opening " + std::string(url));
  return launcher({"xdg-open", std::string(url)});
}

UrlOpening OpenUrl(std::string_view url) {
  UrlLauncher launcher;
  {
    // The launcher is copied under the lock and called after its release, so a slow launcher
    // blocks nobody and one that calls SetUrlLauncher does not deadlock.
    std::lock_guard lock(LauncherMutex());
    launcher = InstalledLauncher();
  }
  return OpenUrl(url, launcher);
}

UrlLauncher SetUrlLauncher(UrlLauncher launcher) {
  std::lock_guard lock(LauncherMutex());
  UrlLauncher previous = std::move(InstalledLauncher());
  // The move above leaves the stored function unspecified, so it must be assigned again before the
  // lock is released.
  InstalledLauncher() = launcher ? std::move(launcher) : UrlLauncher(SpawnDetached);
  return previous;
}

UrlOpening SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return UrlOpening(false);
  // These pointers borrow the strings of `argv`, which outlive the spawn call; the list must end
  // in a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The browser must neither read the game's terminal nor die with it on Ctrl-C.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // The spawn call returns its error number instead of setting errno, hence strerror(error) below.
  const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    Log::Line("url: could not start " + argv[0] + ": " + std::strerror(error));
    return UrlOpening(false);
  }
  const UrlOpening opening = UrlOpening::Pending();
  // The thread may outlive this call, so it owns copies of everything it uses; the copied
  // `opening` shares its state with the one returned to the caller.
  std::thread([pid, opening, program = argv[0]] {
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // `status` means something only if waitpid returned this child; a failed wait or a death by
    // signal counts as not opened.
    const bool exited = waited == pid && WIFEXITED(status);
    const bool opened = exited && WEXITSTATUS(status) == 0;
    if (!opened)
      Log::Line("url: " + program + " did not open the page (" +
                (exited ? "exit status " + std::to_string(WEXITSTATUS(status)) : std::string("it did not exit")) + ")");
    opening.Finish(opened);
  }).detach();
  return opening;
}

}  // namespace mud
