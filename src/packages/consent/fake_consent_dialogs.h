// A test double of the consent-dialog package: keeps the answers in memory, records every dialog with its
// links and sections, and lets a test close them (after flipping toggles) when it chooses.
// Depends on the consent interface only.
#pragma once
#include <map>

#include "packages/consent/consent_dialogs.h"

namespace mud::consent {

// Stands in for the real dialogs in tests by recording calls instead of drawing anything. Each
// created dialog goes to the caller and is also kept in a list, so a test can reach it later, read
// what was set and close it. Consent dialogs start their toggles from the shared answers map and
// write back to it on closing, so a later dialog opens on the earlier one's answers. They refer
// back to their owner, which must outlive them.
class FakeConsentDialogs : public ConsentDialogs {
public:
  class Terms : public TermsOfServiceDialog {
  public:
    void SetTermsOfServiceLink(std::string url) override { termsLink = std::move(url); }
    void SetPrivacyPolicyLink(std::string url) override { privacyLink = std::move(url); }
    void Show(std::function<void()> closed) override {
      ++shows;
      onClosed = std::move(closed);
    }
    // The player accepts.
    void Close() {
      // Emptying the callback before calling it makes a second Close do nothing, and leaves the
      // slot free for a Show made from inside the callback.
      if (auto closed = std::exchange(onClosed, nullptr)) closed();
    }
    std::string termsLink, privacyLink;
    int shows = 0;
    std::function<void()> onClosed;
  };

  class Consent : public ConsentDialog {
  public:
    explicit Consent(FakeConsentDialogs& owner) : owner_(owner) {}
    struct Section {
      std::string id, title, description;
      bool toggle = false;
    };
    void AddSection(std::string id, std::string title, std::string description, bool initialToggle) override;
    void AddPrivacyPolicies(std::vector<std::string> urls) override { policies = std::move(urls); }
    WaitUntil ShowAndWait() override {
      ++shows;
      // The wait holds a bare pointer to this dialog; the owner's list keeps the dialog alive.
      return WaitUntil{[this] { return closed; }};
    }
    void SetToggle(std::string_view id, bool on);
    // The player closes it: each section's toggle becomes its stored answer.
    void Close();
    std::vector<Section> sections;
    std::vector<std::string> policies;
    int shows = 0;
    bool closed = false;

  private:
    FakeConsentDialogs& owner_;
  };

  std::shared_ptr<TermsOfServiceDialog> CreateTermsOfServiceDialog() override {
    terms.push_back(std::make_shared<Terms>());
    return terms.back();
  }
  std::shared_ptr<ConsentDialog> CreateConsentDialog() override {
    consents.push_back(std::make_shared<Consent>(*this));
    return consents.back();
  }
  ConsentAnswer GetConsent(std::string_view sectionId) const override {
    auto it = answers.find(std::string(sectionId));
    return it == answers.end() ? ConsentAnswer::None : it->second;
  }

  std::map<std::string, ConsentAnswer> answers;
  std::vector<std::shared_ptr<Terms>> terms;
  std::vector<std::shared_ptr<Consent>> consents;
};

inline void FakeConsentDialogs::Consent::AddSection(std::string id, std::string title, std::string description,
                                                    bool initialToggle) {
  const ConsentAnswer stored = owner_.GetConsent(id);
  // With a stored No and initialToggle true the section still starts off, because the initial
  // value counts only while nothing is stored.
  const bool on = stored == ConsentAnswer::None ? initialToggle : stored == ConsentAnswer::Yes;  // unreadable: off
  sections.push_back({std::move(id), std::move(title), std::move(description), on});
}

// Sections are matched by exact id; an unknown id changes nothing.
inline void FakeConsentDialogs::Consent::SetToggle(std::string_view id, bool on) {
  for (auto& s : sections)
    if (s.id == id) s.toggle = on;
}

inline void FakeConsentDialogs::Consent::Close() {
  for (const auto& s : sections) owner_.answers[s.id] = s.toggle ? ConsentAnswer::Yes : ConsentAnswer::No;
  // Set last, so a routine released by the wait finds the answers in place.
  closed = true;
}

}  // namespace mud::consent
