#include "packages/toast/open_link.h"

#include <algorithm>

#include "packages/toast/toast.h"

namespace mud::toast {

namespace {

// Shown whole: longer addresses are cut, so the toast stays one line on the screen.
constexpr size_t kShownUrlCharacters = 60;

void SayCouldNotOpen(Engine& engine, std::string_view url) { Toast::Show(engine, CouldNotOpenText(url), Duration::Long); }

}  // namespace

std::string CouldNotOpenText(std::string_view url) {
  std::string shown(url.substr(0, kShownUrlCharacters));
  if (url.size() > kShownUrlCharacters) shown += "...";
  if (shown.empty()) shown = "(no address)";
  return "Could not open " + shown + " in a web browser";
}

void OpenLink(Engine& engine, std::string_view url) {
  const UrlOpening opening = OpenUrl(url);
  if (opening.failed()) return SayCouldNotOpen(engine, url);
  if (opening.state() != UrlOpening::State::Pending) return;
  Object* watch = engine.survivingScene().Find(LinkWatch::kObjectName);
  if (!watch) watch = engine.survivingScene().CreateObject(LinkWatch::kObjectName);
  auto* watcher = watch->GetComponent<LinkWatch>();
  if (!watcher) watcher = watch->AddComponent<LinkWatch>();
  watcher->Watch(opening, std::string(url));
}

void LinkWatch::Watch(UrlOpening opening, std::string url) { waiting_.push_back({std::move(opening), std::move(url)}); }

void LinkWatch::Update() {
  // A copy of the ones that answered first: the toast may be made while this walks.
  std::vector<std::string> failed;
  std::erase_if(waiting_, [&failed](const Waiting& w) {
    const UrlOpening::State s = w.opening.state();
    if (s == UrlOpening::State::Pending) return false;
    if (s != UrlOpening::State::Opened) failed.push_back(w.url);
    return true;
  });
  for (const std::string& url : failed) SayCouldNotOpen(engine(), url);
}

}  // namespace mud::toast
