/*
 * Reads the web addresses from links.json into a GameLinks whose fields start out empty. Trouble
 * is handled at two levels: a file that fails to load or is not an object returns with every
 * address empty, while a bad field costs only its own link and the loop goes on.
 */
#include "game/shell/game_links.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/json_reader.h"

namespace game {

namespace {
// A few hundred bytes of addresses; anything near this is not our file.
constexpr size_t kMaxFileBytes = 64u << 10;
// The limit itself is accepted: 2048 bytes pass, 2049 do not.
constexpr size_t kMaxUrlLength = 2048;
}  // namespace

GameLinks LoadGameLinks(const std::string& assetsDir) {
  GameLinks links;
  const std::string path = assetsDir + "/links.json";
  nlohmann::json doc;
  if (mud::data::ParseFailure failure; !mud::data::LoadJsonFile(path, kMaxFileBytes, doc, failure)) {
    // A failure of the file as a whole carries "(file)" as its field; that is dropped because the
    // path already starts the line.
    const std::string where = failure.field == "(file)" ? "" : failure.field + ": ";
    mud::Log::Line(path + ": " + where + failure.problem + "; the game's web links are off");
    return links;
  }
  if (!doc.is_object()) {
    mud::Log::Line(path + ": expected an object of named links; the game's web links are off");
    return links;
  }
  // The pointers aim into the local links, so each assignment in the loop fills the object
  // returned below.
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
    // The order of these checks matters: end() must not be dereferenced, and get_ref throws on a
    // value that is not a string, so presence and type come before length.
    if (it == doc.end()) {
      mud::Log::Line(path + ": " + name + " is missing; that link is off");
    } else if (!it->is_string()) {
      mud::Log::Line(path + ": " + name + " must be a string; that link is off");
    } else if (it->get_ref<const std::string&>().size() > kMaxUrlLength) {
      mud::Log::Line(path + ": " + name + " is longer than " + std::to_string(kMaxUrlLength) + " bytes; that link is off");
    } else {
      *target = it->get<std::string>();
    }
  }
  return links;
}

}  // namespace game
