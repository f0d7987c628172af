// Opening a web link for the player: the page opens in their browser, or a toast names the address and says
// it could not be opened (no browser took it, or the address is not one the game opens), so a press on a
// link is never met with nothing. An opener that answers later is watched from the surviving scene.
// Depends on the engine core, the platform's URL opener and the toast.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/url_opener.h"

namespace mud::toast {

void OpenLink(Engine& engine, std::string_view url);
// What the player reads when a link cannot be opened.
std::string CouldNotOpenText(std::string_view url);

// Watches the opens still waiting for their opener's answer; made in the surviving scene by OpenLink.
class LinkWatch : public Component {
public:
  std::string_view TypeName() const override { return "LinkWatch"; }
  static constexpr const char* kObjectName = "LinkWatch";

  void Watch(UrlOpening opening, std::string url);
  size_t waiting() const { return waiting_.size(); }

protected:
  void Update() override;

private:
  struct Waiting {
    UrlOpening opening;
    std::string url;
  };
  std::vector<Waiting> waiting_;
};

}  // namespace mud::toast
