// Every web address the game can open (store page, website, terms, privacy policies), read from
// assets/links.json so a packager sets them in one place without touching code. The addresses are
// opened only through the safe URL opener; this module just reads them. Depends on the log only.
#pragma once
#include <string>

namespace game {

struct GameLinks {
  std::string website;
  std::string moreGames;
  std::string rateUs;          // the store page of the race's rating prompt
  std::string termsOfService;  // the terms dialog's terms link
  std::string privacyPolicy;   // the game's own privacy policy
  // The privacy dialog's policy list, besides the game's own: the house-ad network, the mediated
  // network's operator, a further ad network and the analytics service.
  std::string advertisingNetworkPrivacy;
  std::string mediatedNetworkPrivacy;
  std::string furtherAdNetworkPrivacy;
  std::string analyticsPrivacy;
};

// Reads `assetsDir`/links.json. A missing or broken file, or a field that is not a string, logs one
// line naming the file (and field) and leaves that address empty, which the URL opener refuses.
GameLinks LoadGameLinks(const std::string& assetsDir);

}  // namespace game
