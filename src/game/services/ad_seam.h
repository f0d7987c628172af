// The one place the game rules ask for ads. There is no ad service object yet: until one plugs itself in,
// every request writes one log line and returns, so the race and the menus never wait for an ad and never
// touch a missing service. Depends on the platform log only.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace game {

class AdSeam {
public:
  AdSeam() = delete;

  // What the ad service installs when it exists (its ShowInterstitial); an empty function removes it, which
  // the service does when it is destroyed.
  static void SetInterstitialHandler(std::function<void()> handler);
  static bool hasInterstitialHandler();

  // Asks for an interstitial at a moment of the game's flow; `moment` names it for the log line
  // ("GameManager.PauseButton"). Returns at once whether or not an ad shows.
  static void ShowInterstitial(std::string_view moment);

  // Requests that reached the seam since the process started (tests: "exactly one per leave button").
  static uint64_t interstitialRequests();
};

}  // namespace game
