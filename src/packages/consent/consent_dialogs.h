// The consent-dialog package as the game sees it: the terms-of-service dialog (terms and privacy links,
// an accept button that closes it), the consent dialog (sections with a toggle each, a list of
// privacy-policy links, and a wait object a timed routine suspends on until the player closes it), and
// the stored answer of a section (Yes, No, none yet, or unreadable), kept across runs under the package's
// own store keys. The UI version (ui_consent_dialogs.h) and the test double (fake_consent_dialogs.h) implement it.
// Main thread only. Depends on the engine core (routine waits) and the standard library.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"

namespace mud::consent {

// Unreadable: something is stored but it is neither exactly "Yes" nor exactly "No" (a damaged or
// hand-edited store). It is never consent, and never "no answer yet" either.
enum class ConsentAnswer { None, Yes, No, Unreadable };

// Store keys of the package, apart from the game's own: "consent." + section id holds "Yes" or "No".
inline constexpr std::string_view kAnswerKeyPrefix = "consent.";
// int; 1 once the player accepted the terms of service on this device.
inline constexpr std::string_view kTermsAcceptedKey = "consent.termsAccepted";
inline std::string AnswerKey(std::string_view sectionId) { return std::string(kAnswerKeyPrefix) + std::string(sectionId); }

// Object names automation and tests address.
inline constexpr const char* kTermsDialogName = "TermsOfServiceDialog";
inline constexpr const char* kAcceptButtonName = "AcceptButton";
inline constexpr const char* kConsentDialogName = "ConsentDialog";
inline constexpr const char* kCloseButtonName = "CloseButton";

class TermsOfServiceDialog {
public:
  virtual ~TermsOfServiceDialog() = default;
  virtual void SetTermsOfServiceLink(std::string url) = 0;
  virtual void SetPrivacyPolicyLink(std::string url) = 0;
  // Puts the dialog up; onClosed runs once, on the game loop, when the player has accepted and it is gone.
  virtual void Show(std::function<void()> onClosed) = 0;
};

class ConsentDialog {
public:
  virtual ~ConsentDialog() = default;
  // A section with a toggle, shown on the stored answer where there is one (off for an unreadable one),
  // else on `initialToggle`.
  virtual void AddSection(std::string id, std::string title, std::string description, bool initialToggle) = 0;
  virtual void AddPrivacyPolicies(std::vector<std::string> urls) = 0;
  // Puts the dialog up; the wait completes once the player has closed it, by then with every section's
  // answer stored.
  virtual WaitUntil ShowAndWait() = 0;
};

class ConsentDialogs {
public:
  virtual ~ConsentDialogs() = default;
  virtual std::shared_ptr<TermsOfServiceDialog> CreateTermsOfServiceDialog() = 0;
  virtual std::shared_ptr<ConsentDialog> CreateConsentDialog() = 0;
  virtual ConsentAnswer GetConsent(std::string_view sectionId) const = 0;
};

}  // namespace mud::consent
