// The consent dialogs drawn with the game's UI: modal layers in the surviving scene, above the game and
// the banners, that take the back key while they show. The terms dialog ("TermsOfServiceDialog" with
// "AcceptButton", "TermsLink", "PrivacyLink") and the privacy dialog ("ConsentDialog" with one toggle per
// section named by its id, policy links "PolicyLink0".., and "CloseButton"). Links open through the opener the
// app gives (one that says when no browser took the page), else the safe URL opener. Answers go to the store
// under the package's keys.
// Depends on the engine core, the store, the UI widgets and the URL opener.
#pragma once
#include <functional>
#include <string>

#include "packages/consent/consent_dialogs.h"

namespace mud {
class Engine;
class Store;
}  // namespace mud

namespace mud::consent {

class UiConsentDialogs : public ConsentDialogs {
public:
  // Above the banners (30000) and full-screen ads (30500), under the toast.
  static constexpr int kSortOrder = 31000;

  // Both must outlive the dialogs. Without a store answers last for the run only.
  UiConsentDialogs(Engine& engine, Store* store);

  // How the dialogs' links open (the app's says when one cannot); unset, they go to the safe URL opener.
  void SetLinkOpener(std::function<void(const std::string& url)> open);

  std::shared_ptr<TermsOfServiceDialog> CreateTermsOfServiceDialog() override;
  std::shared_ptr<ConsentDialog> CreateConsentDialog() override;
  ConsentAnswer GetConsent(std::string_view sectionId) const override;

  struct Context;

private:
  std::shared_ptr<Context> context_;
};

}  // namespace mud::consent
