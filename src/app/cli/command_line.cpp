#include "app/cli/command_line.h"

#include <charconv>
#include <vector>

#ifndef MUDLARK_VERSION
#define MUDLARK_VERSION "0.0.0"
#endif

namespace mud::app {
namespace {

// Thrown only inside this file, to unwind to the usage error.
struct UsageError {
  std::string message;
};

template <typename T>
std::optional<T> ToNumber(std::string_view s) {
  T v{};
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

WindowSize ParseWindow(std::string_view s) {
  size_t x = s.find_first_of("xX");
  if (x != std::string_view::npos) {
    auto w = ToNumber<int32_t>(s.substr(0, x));
    auto h = ToNumber<int32_t>(s.substr(x + 1));
    if (w && h && *w > 0 && *h > 0) return {*w, *h};
  }
  throw UsageError{"--window needs WIDTHxHEIGHT in pixels, e.g. 1280x720; got '" + std::string(s) + "'"};
}

}  // namespace

std::string UsageText() {
  return "usage: mudlark [options]\n"
         "  --headless            run with no window, no GL, silent audio and a virtual clock\n"
         "  --scene NAME          start in this scene instead of build index 0\n"
         "  --script FILE         drive the game with an automation script; exit 1 if it fails\n"
         "  --seed N              fix randomness (a non-negative integer)\n"
         "  --autopilot           an AI driver steers the player's car\n"
         "  --data-dir DIR        keep the store and logs in DIR instead of $XDG_DATA_HOME/mudlark\n"
         "  --window WxH          window size in pixels (default 1280x720)\n"
         "  --fullscreen          fill the screen instead of opening a window\n"
         "  --fps N               virtual frames per second when headless (default 60)\n"
         "  --bench NAME          run a scripted whole-game benchmark\n"
         "  --validate-levels     check every level file and exit\n"
         "  --demo                play one autopilot race and print a summary (what ./run shows with no display)\n"
         "  --ads FILE.json       the offline house-ad client's profile (fill rate, load latency, failure\n"
         "                        message, video length, close delay); --ads none: no ad ever fills\n"
         "  --help                show this text\n"
         "  --version             show the version\n"
         "Values may follow as --flag VALUE or --flag=VALUE.\n";
}

std::string VersionText() { return std::string("mudlark ") + MUDLARK_VERSION + "\n"; }

CommandLineResult ParseCommandLine(std::span<const std::string_view> args) {
  CommandLineResult result;
  Options& o = result.options;
  bool windowGiven = false;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      std::string_view arg = args[i];
      std::string_view flag = arg;
      std::optional<std::string_view> inlineValue;
      if (arg.starts_with("--")) {
        if (size_t eq = arg.find('='); eq != std::string_view::npos) {
          flag = arg.substr(0, eq);
          inlineValue = arg.substr(eq + 1);
        }
      }
      // The value of a flag that takes one: inline, or the next argument unless that is a flag.
      auto value = [&]() -> std::string_view {
        std::string_view v;
        if (inlineValue) {
          v = *inlineValue;
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
          v = args[++i];
        }
        if (v.empty()) throw UsageError{std::string(flag) + " needs a value"};
        return v;
      };
      auto noValue = [&] {
        if (inlineValue) throw UsageError{std::string(flag) + " takes no value"};
      };

      if (flag == "--help" || flag == "-h") {
        noValue();
        result.run = false;
        result.stdoutText = UsageText();
        return result;
      } else if (flag == "--version") {
        noValue();
        result.run = false;
        result.stdoutText = VersionText();
        return result;
      } else if (flag == "--headless") {
        noValue();
        o.headless = true;
      } else if (flag == "--autopilot") {
        noValue();
        o.autopilot = true;
      } else if (flag == "--fullscreen") {
        noValue();
        o.fullscreen = true;
      } else if (flag == "--validate-levels") {
        noValue();
        o.validateLevels = true;
      } else if (flag == "--demo") {
        noValue();
        o.demo = true;
      } else if (flag == "--scene") {
        o.scene = std::string(value());
      } else if (flag == "--script") {
        o.scriptPath = std::string(value());
      } else if (flag == "--data-dir") {
        o.dataDir = std::string(value());
      } else if (flag == "--ads") {
        o.ads = std::string(value());
      } else if (flag == "--bench") {
        o.bench = std::string(value());
      } else if (flag == "--seed") {
        std::string_view v = value();
        auto seed = ToNumber<uint64_t>(v);
        if (!seed) throw UsageError{"--seed needs a non-negative integer, got '" + std::string(v) + "'"};
        o.seed = *seed;
      } else if (flag == "--fps") {
        std::string_view v = value();
        auto fps = ToNumber<int32_t>(v);
        if (!fps || *fps <= 0) throw UsageError{"--fps needs a whole number above 0, got '" + std::string(v) + "'"};
        o.fps = *fps;
      } else if (flag == "--window") {
        o.window = ParseWindow(value());
        windowGiven = true;
        o.windowGiven = true;
      } else {
        throw UsageError{"unknown option '" + std::string(arg) + "'"};
      }
    }
    if (windowGiven && o.fullscreen) throw UsageError{"--window and --fullscreen exclude each other"};
  } catch (const UsageError& e) {
    result = CommandLineResult{};
    result.run = false;
    result.exitCode = 2;
    result.stderrText = "mudlark: " + e.message + "\n" + UsageText();
  }
  return result;
}

CommandLineResult ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(std::span<const std::string_view>(args));
}

}  // namespace mud::app
