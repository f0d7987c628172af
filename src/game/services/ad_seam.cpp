/*
 * Forwards interstitial requests to one process-wide handler, or logs them when none is installed.
 */
#include "game/services/ad_seam.h"

#include <string>

#include "engine/core/log.h"

namespace game {

namespace {
// The function-local static is built on first use, whatever the order of static initialisation.
std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}
uint64_t requests = 0;
}  // namespace

void AdSeam::SetInterstitialHandler(std::function<void()> handler) { Handler() = std::move(handler); }

bool AdSeam::hasInterstitialHandler() { return static_cast<bool>(Handler()); }

void AdSeam::ShowInterstitial(std::string_view moment) {
  // Counted before the handler check, so skipped requests count too.
  ++requests;
  if (auto& handler = Handler()) return handler();
  mud::Log::Line("No ad service: interstitial for " + std::string(moment) + " skipped");
}

uint64_t AdSeam::interstitialRequests() { return requests; }

}  // namespace game
