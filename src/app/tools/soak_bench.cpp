/*
 * Plays race after race through the real menus and reports how memory and time per race develop.
 * RunSoakBench knows the game only through its hooks: it clicks a button, then runs frames until
 * the expected scene or panel shows or the time for that step is up. Step limits use the game's
 * virtual clock, while the reported race times use the wall clock. A missing button or a late step
 * ends the run with 1 and no summary; a lost race is only counted.
 */
#include "app/tools/soak_bench.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <numeric>
#include <vector>

namespace mud::app {

namespace {

// Sets both the cycle of levels and the length of a memory round, so every round covers the same
// levels.
constexpr int kLevels = 10;
// Virtual seconds a menu step may take (panel animations, loads) and a race to reach its result.
constexpr double kMenuStepSeconds = 60.0;
constexpr double kRaceSeconds = 600.0;

using WallClock = std::chrono::steady_clock;

struct Summary {
  double mean = 0, min = 0, max = 0;
};

Summary Summarise(const std::vector<double>& seconds) {
  Summary s;
  // An empty list gives all zeros, which avoids dividing by zero and reading through the end
  // iterator.
  if (seconds.empty()) return s;
  s.mean = std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(seconds.size());
  s.min = *std::min_element(seconds.begin(), seconds.end());
  s.max = *std::max_element(seconds.begin(), seconds.end());
  return s;
}

}  // namespace

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  // The first two fields of statm are the total and resident sizes in pages. For example, 25600
  // resident pages of 4096 bytes give 100 MiB.
  if (!(statm >> pages >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMiB() {
  rusage usage{};
  // This is a high-water mark for the whole life of the process, start-up included, and it never
  // falls.
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int RunSoakBench(const SoakHooks& hooks, int races, std::FILE* out) {
  // Runs frames until `done` holds; false (and the step named) when it does not within `limit` seconds.
  // An interstitial holds the game under it, so it is closed as soon as it can be, as a player would.
  std::string failedStep;
  // The condition is tested before any frame runs, so a step that already holds costs nothing. The
  // limit is in virtual seconds, so a slow machine does not fail a step, but hooks.frame must
  // advance that clock or the loop cannot time out.
  auto until = [&](const std::string& step, double limitSeconds, const std::function<bool()>& done) {
    const double start = hooks.virtualSeconds();
    while (!done()) {
      if (hooks.virtualSeconds() - start > limitSeconds) {
        failedStep = step;
        return false;
      }
      if (hooks.shown("InterstitialAd/CloseButton")) hooks.click("InterstitialAd/CloseButton");
      hooks.frame();
    }
    return true;
  };
  // The returned function outlives this call's argument, so the name is copied into it; hooks
  // outlives both and is held by reference.
  auto inScene = [&](const std::string& name) { return [&hooks, name] { return hooks.sceneName() == name; }; };
  auto shown = [&](const std::string& path) { return [&hooks, path] { return hooks.shown(path); }; };

  // The scene name alone is not enough: the first click needs the Play button to be shown as well.
  if (!until("the menu after the start", kMenuStepSeconds, [&] {
        return hooks.sceneName() == "Home" && hooks.shown("PlayButton");
      })) {
    std::fprintf(out, "soak: %s did not come within %.0f s\n", failedStep.c_str(), kMenuStepSeconds);
    return 1;
  }
  // Taken once the menu is up, so the cost of starting the game is not counted as growth.
  const double startMiB = ResidentMiB();
  std::fprintf(out, "soak: %d autopilot races through the menus (free mode, levels 1..%d in turn)\n", races, kLevels);
  std::vector<double> wallSeconds;
  double afterFirstMiB = 0;
  std::vector<double> roundsMiB;
  int completed = 0, failed = 0;
  for (int race = 0; race < races; ++race) {
    // Race 0 is level 1, race 9 is level 10 and race 10 is level 1 again.
    const int level = 1 + race % kLevels;
    const std::string levelScene = "Level " + std::to_string(level);
    const auto begin = WallClock::now();
    // The chain stops at the first step that fails. A failed wait fills failedStep and a failed
    // click leaves it empty, which is how the message below tells them apart.
    const bool ok =
        hooks.click("PlayButton") && until("the garage", kMenuStepSeconds, shown("CarSelectionPanel")) &&
        hooks.click("NextButton") && until("the mode list", kMenuStepSeconds, shown("ModeSelectionPanel")) &&
        hooks.click("LevelSelection/LevelButton" + std::to_string(level)) &&
        until(levelScene, kMenuStepSeconds, inScene(levelScene)) &&
        until("the result of " + levelScene, kRaceSeconds,
              [&] { return hooks.shown("levelCompletePanel") || hooks.shown("levelFailedPanel"); });
    if (!ok) {
      std::fprintf(out, "soak: race %d: %s did not come in time\n", race + 1,
                   failedStep.empty() ? "a button that was not there" : failedStep.c_str());
      return 1;
    }
    // Either panel ends the race, and the one shown also decides which Home button to press.
    const bool won = hooks.shown("levelCompletePanel");
    (won ? completed : failed) += 1;
    const std::string home = std::string(won ? "levelCompletePanel" : "levelFailedPanel") + "/Panel/HomeButton";
    if (!hooks.click(home) || !until("Home after " + levelScene, kMenuStepSeconds, [&] {
          return hooks.sceneName() == "Home" && hooks.shown("PlayButton");
        })) {
      std::fprintf(out, "soak: race %d: %s did not come in time\n", race + 1, failedStep.c_str());
      return 1;
    }
    // The time runs from the first Play click until Home is back, so menus and loading are
    // included.
    wallSeconds.push_back(std::chrono::duration<double>(WallClock::now() - begin).count());
    // Kept apart from the start figure because the first race also brings in what is loaded once.
    if (race == 0) afterFirstMiB = ResidentMiB();
    // After each round of ten the same levels have been raced: a figure that keeps climbing is a leak.
    if ((race + 1) % kLevels == 0) roundsMiB.push_back(ResidentMiB());
  }
  // With fewer than twenty races the two groups overlap: 15 races share five, and 4 races give the
  // same four twice. With none, both summaries are zero.
  const size_t tenth = std::min<size_t>(10, wallSeconds.size());
  const Summary first = Summarise({wallSeconds.begin(), wallSeconds.begin() + static_cast<long>(tenth)});
  const Summary last = Summarise({wallSeconds.end() - static_cast<long>(tenth), wallSeconds.end()});
  std::fprintf(out, "  RSS at start        %7.1f MiB\n", startMiB);
  std::fprintf(out, "  RSS after race 1    %7.1f MiB\n", afterFirstMiB);
  // Empty when fewer than ten races were run, and then the line is left out.
  if (!roundsMiB.empty()) {
    std::fprintf(out, "  RSS after each ten ");
    for (double mib : roundsMiB) std::fprintf(out, " %.1f", mib);
    std::fprintf(out, " MiB\n");
  }
  std::fprintf(out, "  RSS peak            %7.1f MiB\n", PeakResidentMiB());
  std::fprintf(out, "  RSS at end          %7.1f MiB\n", ResidentMiB());
  std::fprintf(out, "  first %2zu races      %6.2f s each (%.2f .. %.2f), menus and race, wall time\n", tenth,
               first.mean, first.min, first.max);
  std::fprintf(out, "  last %2zu races       %6.2f s each (%.2f .. %.2f)\n", tenth, last.mean, last.min, last.max);
  std::fprintf(out, "  outcomes            %d completed, %d failed\n", completed, failed);
  return 0;
}

}  // namespace mud::app
