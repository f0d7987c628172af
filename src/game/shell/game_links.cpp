#include "game/shell/game_links.h"

#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace game {

GameLinks LoadGameLinks(const std::string& assetsDir) {
  GameLinks links;
  const std::string path = assetsDir + "/links.json";
  nlohmann::json doc;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      mud::Log::Line(path + ": cannot be read; the game's web links are off");
      return links;
    }
    doc = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    mud::Log::Line(path + ": not valid JSON (" + e.what() + "); the game's web links are off");
    return links;
  }
  if (!doc.is_object()) {
    mud::Log::Line(path + ": expected an object of named links; the game's web links are off");
    return links;
  }
  const std::pair<const char*, std::string*> fields[] = {
      {"website", &links.website},
      {"moreGames", &links.moreGames},
      {"rateUs", &links.rateUs},
      {"termsOfService", &links.termsOfService},
      {"privacyPolicy", &links.privacyPolicy},
      {"advertisingNetworkPrivacy", &links.advertisingNetworkPrivacy},
      {"mediatedNetworkPrivacy", &links.mediatedNetworkPrivacy},
      {"furtherAdNetworkPrivacy", &links.furtherAdNetworkPrivacy},
      {"analyticsPrivacy", &links.analyticsPrivacy},
  };
  for (const auto& [name, target] : fields) {
    const auto it = doc.find(name);
    if (it == doc.end()) {
      mud::Log::Line(path + ": " + name + " is missing; that link is off");
    } else if (!it->is_string()) {
      mud::Log::Line(path + ": " + name + " must be a string; that link is off");
    } else {
      *target = it->get<std::string>();
    }
  }
  return links;
}

}  // namespace game
